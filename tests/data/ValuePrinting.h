/*
 * Gives googletest PrintTo overloads so a failure shows a value as its kind name and at most 80
 * characters of its display text, and a row as its id followed by each column's name and value.
 */
#pragma once

// Readable failure messages for the data browser's values.

#include "data/DatabaseValue.h"

#include <ostream>

namespace ketterly {

inline void PrintTo(const DatabaseValue& value, std::ostream* out) {
    // Indexed by the kind's enum value, so the names must stay in the enum's order.
    static const char* const kinds[] = {"integer", "real", "text", "blob", "null"};
    *out << kinds[static_cast<int>(value.kind())] << "(" << displayText(value).substr(0, 80) << ")";
}

inline void PrintTo(const TableRow& row, std::ostream* out) {
    *out << "row " << row.id << " {";
    for (const auto& [name, value] : row.values) {
        *out << " " << name << ": ";
        PrintTo(value, out);
    }
    *out << " }";
}

} // namespace ketterly
