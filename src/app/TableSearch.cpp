/*
 * Lower-cases every table and column name once when built; each find then trims and lower-cases
 * only the text and runs substring searches over the kept names.
 */
#include "app/TableSearch.h"

#include "data/UnicodeLowerCase.h"
#include "schema/SwiftModelParser.h"

namespace ketterly {

TableSearch::TableSearch(const std::vector<TableSchema>& tables) {
    tableNames_.reserve(tables.size());
    columnNames_.reserve(tables.size());
    for (const TableSchema& table : tables) {
        tableNames_.push_back(toLowerCase(table.name));
        // One column list per table, pushed in step with tableNames_, so index i names the same
        // table in both.
        auto& columns = columnNames_.emplace_back();
        columns.reserve(table.columns.size());
        for (const ColumnSchema& column : table.columns)
            columns.push_back(toLowerCase(column.name));
    }
}

std::vector<TableMatch> TableSearch::find(std::string_view text) const {
    const std::string needle = toLowerCase(trimHorizontalSpace(text));
    std::vector<TableMatch> matches;
    for (std::size_t i = 0; i < tableNames_.size(); ++i) {
        // An empty needle is found in every name, so blank text matches each table by name alone,
        // with no columns listed.
        TableMatch match{i, tableNames_[i].find(needle) != std::string::npos, {}};
        if (!needle.empty()) {
            const auto& columns = columnNames_[i];
            for (std::size_t c = 0; c < columns.size(); ++c)
                if (columns[c].find(needle) != std::string::npos)
                    match.columns.push_back(c);
        }
        if (match.byName || !match.columns.empty())
            matches.push_back(std::move(match));
    }
    return matches;
}

} // namespace ketterly
