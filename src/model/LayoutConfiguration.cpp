/*
 * Gives the texts of the layout-direction and table-detail enumerations, reads them back exactly
 * through caseForText, and decides which columns a diagram node shows for a given detail level.
 */
#include "model/LayoutConfiguration.h"

#include "model/EnumText.h"

namespace ketterly {

std::string_view toText(LayoutDirection direction) {
    return direction == LayoutDirection::topToBottom ? "Top to Bottom" : "Left to Right";
}

std::string_view toText(TableDetail detail) {
    switch (detail) {
    case TableDetail::all:
        return "all";
    case TableDetail::keys:
        return "keys";
    case TableDetail::none:
        return "none";
    }
    // This is reached only for a value outside the listed cases.
    return "all";
}

template <> std::optional<TableDetail> fromText<TableDetail>(std::string_view text) {
    return caseForText(allTableDetails, text);
}

bool isColumnShown(const TableSchema& table, const ColumnSchema& column, TableDetail detail) {
    switch (detail) {
    case TableDetail::all:
        return true;
    case TableDetail::keys:
        // Foreign-key columns are found by exact name match against the table's keys, so a key
        // whose fromColumn differs in case does not show the column.
        return column.isPrimaryKey || isForeignKeyColumn(table, column.name);
    case TableDetail::none:
        return false;
    }
    return true;
}

template <> std::optional<LayoutDirection> fromText<LayoutDirection>(std::string_view text) {
    return caseForText(allLayoutDirections, text);
}

} // namespace ketterly
