#pragma once

#include "layout/LayoutRandom.h"
#include "model/DatabaseSchema.h"
#include "model/LayoutConfiguration.h"

#include <functional>
#include <vector>

namespace ketterly {

// The size of a table's node as `detail` shows it, by the measures in layout/NodeGeometry.h: as
// wide as its longest shown column name needs (with the header alone, its table name), a header, a
// row per shown column and a margin below them.
Size nodeSize(const TableSchema& table, TableDetail detail);

// The room diagramBounds leaves around the nodes, on each side.
inline constexpr double diagramBoundsMargin = 50;

// The smallest rectangle holding every node, grown by diagramBoundsMargin on each side; zero when
// empty.
Rect diagramBounds(const std::vector<TableSchema>& tables, TableDetail detail);
// The same with each table at `positionOf(table)` instead of its own position.
Rect diagramBounds(const std::vector<TableSchema>& tables, TableDetail detail,
                   const std::function<Point(const TableSchema&)>& positionOf);

// Places every table: layers along the foreign keys, crossing reduction within layers, fixed
// separations, overlaps pushed apart, the top-left-most centre at (100, 100); nodes are sized as
// `detail` shows them. Returns the tables in input order with only their positions changed.
// `stopRequested` (see OrderingSearch) may cut the ordering short, for a layout to be thrown away.
std::vector<TableSchema> layoutTables(std::vector<TableSchema> tables, LayoutDirection direction,
                                      TableDetail detail, double layerSeparation, double nodeSeparation,
                                      LayoutRandom& random, const std::function<bool()>& stopRequested = {});

// The steps after the ordering, each over centres indexed like `tables`.
std::vector<Point> assignCoordinates(const std::vector<std::vector<int>>& layers,
                                     const std::vector<TableSchema>& tables, LayoutDirection direction,
                                     TableDetail detail, double layerSeparation, double nodeSeparation);
void resolveOverlaps(std::vector<Point>& centres, const std::vector<TableSchema>& tables,
                     LayoutDirection direction, TableDetail detail);
void normalizePositions(std::vector<Point>& centres);

} // namespace ketterly
