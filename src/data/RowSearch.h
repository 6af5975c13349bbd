#pragma once

// The data browser's search over the rows already loaded: it never asks the database.

#include "data/DatabaseValue.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ketterly {

// A search text made ready for many rows: lower-cased once, not once per row.
class RowSearch {
  public:
    explicit RowSearch(std::string_view searchText);

    // True when the display text of one of the row's values, lower-cased, contains the lower-cased
    // search text, or else when the decimal row id contains the search text as typed.
    bool matches(const TableRow& row) const;

    // The positions in `rows` of the rows that match, in order; all of them for an empty search.
    std::vector<std::size_t> filter(const std::vector<TableRow>& rows) const;

  private:
    bool matches(const TableRow& row, std::string& scratch) const;
    bool valueMatches(const DatabaseValue& value, std::string& scratch) const;

    std::string searchText_;
    std::string query_; // searchText_ lower-cased
    // Whether the query could occur at all in how each kind is written; when not, that kind's
    // values need not be written out to be ruled out.
    bool mayMatchInteger_ = true;
    bool mayMatchReal_ = true;
    bool mayMatchBlob_ = true;
    bool mayMatchNull_ = true;
};

bool rowMatchesSearch(const TableRow& row, std::string_view searchText);

} // namespace ketterly
