#pragma once

#include "model/DatabaseSchema.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ketterly {

// How much of each table the diagram shows: every column, only the primary- and foreign-key
// columns, or the header alone. Node sizes, and so the layout and the routes, follow it.
enum class TableDetail { all, keys, none };

inline constexpr TableDetail allTableDetails[] = {TableDetail::all, TableDetail::keys, TableDetail::none};

// "all", "keys", "none": the command line's words for them.
std::string_view toText(TableDetail detail);
template <> std::optional<TableDetail> fromText<TableDetail>(std::string_view text);

// Whether a node drawn with `detail` has a row for `column`: with keys, the columns of the primary
// key and those a foreign key of the table starts at (declared or inferred alike), in column order.
bool isColumnShown(const TableSchema& table, const ColumnSchema& column, TableDetail detail);

struct LayoutConfiguration {
    enum class Direction { topToBottom, leftToRight };

    static constexpr double defaultLayerSeparation = 180;
    static constexpr double defaultNodeSeparation = 60;
    static constexpr double defaultEdgeCornerRadius = 8;

    Direction direction = Direction::topToBottom;
    double layerSeparation = defaultLayerSeparation;
    double nodeSeparation = defaultNodeSeparation;
    double edgeCornerRadius = defaultEdgeCornerRadius;
    TableDetail tableDetail = TableDetail::all; // the node sizes laid out and routed by
    auto operator<=>(const LayoutConfiguration&) const = default;
};

using LayoutDirection = LayoutConfiguration::Direction;

inline constexpr LayoutDirection allLayoutDirections[] = {LayoutDirection::topToBottom,
                                                          LayoutDirection::leftToRight};

// "Top to Bottom" / "Left to Right", as the direction control shows them.
std::string_view toText(LayoutDirection direction);
template <> std::optional<LayoutDirection> fromText<LayoutDirection>(std::string_view text);

struct RoutedEdge {
    std::string id;
    ForeignKeyInfo relationship;
    std::vector<Point> waypoints;
    double cornerRadius = LayoutConfiguration::defaultEdgeCornerRadius;
    auto operator<=>(const RoutedEdge&) const = default;
};

} // namespace ketterly
