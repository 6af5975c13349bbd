#pragma once

// The focus on one table: the table and those within a few steps of it along the relationships,
// laid out and routed on their own.

#include "layout/LayoutRandom.h"
#include "model/DatabaseSchema.h"
#include "model/LayoutConfiguration.h"

#include <array>
#include <string_view>
#include <vector>

namespace ketterly {

inline constexpr int minimumFocusDepth = 1;
inline constexpr int maximumFocusDepth = 5;

// The index of the table named exactly `name`, else of the first whose name equals it ignoring
// ASCII letter case; -1 when there is none.
int findFocusTable(const std::vector<TableSchema>& tables, std::string_view name);

// Per table of `schema`, how many steps it lies from the table at `centre` along the relationships
// taken either way, or -1 when it lies more than `depth` steps away. A relationship joins the table
// named by its fromTable (found as findFocusTable finds it) and the table its toTable names (letter
// case ignored, the first of equal names winning, as the layout finds it); self references and
// relationships to no table of the schema join nothing.
std::vector<int> focusDistances(const DatabaseSchema& schema, int centre, int depth);

// How many tables the focus on `centre` holds at each depth from 1 to maximumFocusDepth.
std::array<int, maximumFocusDepth> focusSizes(const DatabaseSchema& schema, int centre);

// The focused document and its routes.
struct FocusedDiagram {
    DatabaseSchema schema;
    std::vector<RoutedEdge> edges;
};

// The focus on the table at `centre` at `depth`: the schema's tables within `depth` steps, as they
// are and in the schema's order, laid out by layoutTables over them alone; the schema's
// relationships whose two ends are among them, in order; their edges routed over those tables.
FocusedDiagram focusDiagram(const DatabaseSchema& schema, int centre, int depth,
                            const LayoutConfiguration& configuration, LayoutRandom& random);

} // namespace ketterly
