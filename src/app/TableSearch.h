#pragma once

// Finding tables by name or by the names of their columns, as the sidebar's filter does: the
// text, without the spaces around it, is looked for anywhere in a name, letter case ignored. The
// names are lower-cased once per document, so that a keystroke over ten thousand tables only
// compares.

#include "model/DatabaseSchema.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ketterly {

struct TableMatch {
    std::size_t table = 0;            // its index in the schema's tables
    bool byName = false;              // the table's own name holds the text
    std::vector<std::size_t> columns; // the columns whose names hold it, in column order
    bool operator==(const TableMatch&) const = default;
};

class TableSearch {
  public:
    TableSearch() = default;
    explicit TableSearch(const std::vector<TableSchema>& tables);

    // The tables that match, in schema order: by name, by columns, or both. Spaces around the
    // text do not count (any Unicode blank); a text of nothing but spaces matches every table, by
    // name.
    std::vector<TableMatch> find(std::string_view text) const;

  private:
    std::vector<std::string> tableNames_;               // lower-cased
    std::vector<std::vector<std::string>> columnNames_; // lower-cased, per table
};

} // namespace ketterly
