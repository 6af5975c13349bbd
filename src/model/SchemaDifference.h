#pragma once

// How two versions of a schema differ, as `ketterly --diff OLD NEW` prints it: tables added,
// removed and changed, and for a changed table its columns, primary key, foreign keys and indexes.
// Both sides are compared as `--json` shows them (after inference); colours, positions, sizes and
// routes are not compared.

#include "model/DatabaseSchema.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ketterly {

struct ColumnChange {
    std::string name;
    // Those of "type", "isNotNull", "defaultValue", "isPrimaryKey", "primaryKeyIndex" that differ,
    // in this order.
    std::vector<std::string> fields;
    bool operator==(const ColumnChange&) const = default;
};

struct TableDifference {
    std::string name;
    std::vector<std::string> columnsAdded;    // NEW's column order
    std::vector<std::string> columnsRemoved;  // OLD's
    std::vector<ColumnChange> columnsChanged; // NEW's
    bool primaryKeyChanged = false;           // the primaryKeyColumns lists differ
    std::vector<std::string> foreignKeysAdded, foreignKeysRemoved, foreignKeysChanged; // by id
    std::vector<std::string> indexesAdded, indexesRemoved, indexesChanged;             // by name
    bool operator==(const TableDifference&) const = default;
    // Whether nothing above differs.
    bool isEmpty() const;
};

struct SchemaDifference {
    std::vector<std::string> tablesAdded;       // NEW's order
    std::vector<std::string> tablesRemoved;     // OLD's order
    std::vector<TableDifference> tablesChanged; // NEW's order
    bool operator==(const SchemaDifference&) const = default;
    bool isEmpty() const { return tablesAdded.empty() && tablesRemoved.empty() && tablesChanged.empty(); }
};

// Tables match by exact name, columns by name, foreign keys by id, indexes by name; where a side
// has two items with one name, the first stands for them. A column that only moved is no change.
SchemaDifference diffSchemas(const DatabaseSchema& oldSchema, const DatabaseSchema& newSchema);

// What a difference marks on the new side's tables: a table added, or changed with the indices (in
// its columns) of the columns added and changed.
struct TableChangeMarks {
    bool added = false;
    std::vector<std::size_t> addedColumns, changedColumns;
    bool operator==(const TableChangeMarks&) const = default;
};
// By table name, for the first table of each name in `newSchema` that the difference names.
std::unordered_map<std::string, TableChangeMarks> changeMarks(const SchemaDifference& difference,
                                                              const DatabaseSchema& newSchema);

// The one way two lists of named items are matched: by `keyOf`, `onAdded(after item)` for each key
// only in `after` (in its order), `onBoth(before item, after item)` for each key in both (in
// `after`'s order), `onRemoved(before item)` for each key only in `before` (in its order). The first
// item of a key stands for its repeats on either side; with `repeatsCount`, a repeat in `after` is
// another item added, and each repeat in `before` of a key only there another item removed.
template <typename Item, typename KeyOf, typename OnAdded, typename OnBoth, typename OnRemoved>
void matchByKey(const std::vector<Item>& before, const std::vector<Item>& after, KeyOf keyOf, OnAdded onAdded,
                OnBoth onBoth, OnRemoved onRemoved, bool repeatsCount = false) {
    // Per key of `before`: its first item, and whether `after` has matched it.
    struct Earlier {
        const Item* item;
        bool matched;
    };
    std::unordered_map<std::string_view, Earlier> earlier;
    earlier.reserve(before.size());
    for (const Item& item : before)
        earlier.emplace(std::string_view(keyOf(item)), Earlier{&item, false});
    std::unordered_set<std::string_view> seenAfter; // keys of `after` met so far
    seenAfter.reserve(after.size());
    for (const Item& item : after) {
        const std::string_view key = keyOf(item);
        if (!seenAfter.insert(key).second) {
            if (repeatsCount)
                onAdded(item);
            continue;
        }
        const auto found = earlier.find(key);
        if (found == earlier.end()) {
            onAdded(item);
        } else {
            found->second.matched = true;
            onBoth(*found->second.item, item);
        }
    }
    for (const Item& item : before) {
        const auto found = earlier.find(std::string_view(keyOf(item)));
        if (!found->second.matched && (repeatsCount || found->second.item == &item))
            onRemoved(item);
    }
}

} // namespace ketterly
