/*
 * Resolves each relationship's two ends to table indices, joins the resolved tables into an
 * undirected neighbour list, and walks it breadth first from the centre table up to a given depth.
 * focusSizes turns those distances into a count of tables per depth. focusDiagram keeps the tables
 * within reach and the relationships whose ends both lie within reach, then lays out and routes
 * that smaller schema.
 */
#include "layout/SchemaFocus.h"

#include "layout/DiagramLayout.h"
#include "layout/EdgeRouter.h"
#include "layout/LayerAssignment.h"
#include "model/Utf8.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>

namespace ketterly {

namespace {

// The tables at the two ends of each relationship, -1 where a name finds no table.
std::vector<std::pair<int, int>> relationshipEnds(const DatabaseSchema& schema) {
    // fromTable is looked up by exact name first and only then through resolveTable; toTable
    // always goes through resolveTable.
    const auto nameIndex = buildNameIndex(schema.tables);
    std::unordered_map<std::string, int> exact;
    exact.reserve(schema.tables.size() * 2);
    // emplace leaves an existing key alone, so of two tables with the same name, the first keeps
    // the entry.
    for (std::size_t i = 0; i < schema.tables.size(); ++i)
        exact.emplace(schema.tables[i].name, static_cast<int>(i));
    std::vector<std::pair<int, int>> ends;
    ends.reserve(schema.relationships.size());
    for (const auto& relationship : schema.relationships) {
        const auto found = exact.find(relationship.fromTable);
        const int from =
            found != exact.end() ? found->second : resolveTable(nameIndex, relationship.fromTable);
        ends.emplace_back(from, resolveTable(nameIndex, relationship.toTable));
    }
    return ends;
}

std::vector<int> distancesFrom(const DatabaseSchema& schema, const std::vector<std::pair<int, int>>& ends,
                               int centre, int depth) {
    const std::size_t n = schema.tables.size();
    std::vector<int> distance(n, -1);
    // A centre outside the table list leaves every distance at -1.
    if (centre < 0 || static_cast<std::size_t>(centre) >= n)
        return distance;
    std::vector<std::vector<int>> neighbours(n);
    for (const auto& [from, to] : ends) {
        // Unresolved ends and self references add no neighbour.
        if (from < 0 || to < 0 || from == to)
            continue;
        neighbours[static_cast<std::size_t>(from)].push_back(to);
        neighbours[static_cast<std::size_t>(to)].push_back(from);
    }
    // The vector serves as the queue, with head reading forward. The first time a table is reached
    // is at its smallest distance, and later visits skip it.
    std::vector<int> queue{centre};
    distance[static_cast<std::size_t>(centre)] = 0;
    for (std::size_t head = 0; head < queue.size(); ++head) {
        const int current = queue[head];
        const int next = distance[static_cast<std::size_t>(current)] + 1;
        // Tables at the depth limit are still reached but not expanded. With depth 1, the centre's
        // neighbours get 1, and their next of 2 is skipped.
        if (next > depth)
            continue;
        for (int neighbour : neighbours[static_cast<std::size_t>(current)]) {
            if (distance[static_cast<std::size_t>(neighbour)] >= 0)
                continue;
            distance[static_cast<std::size_t>(neighbour)] = next;
            queue.push_back(neighbour);
        }
    }
    return distance;
}

} // namespace

// The whole exact pass runs first, so an exact match later in the list beats an earlier match that
// differs only by case.
int findFocusTable(const std::vector<TableSchema>& tables, std::string_view name) {
    for (std::size_t i = 0; i < tables.size(); ++i)
        if (tables[i].name == name)
            return static_cast<int>(i);
    for (std::size_t i = 0; i < tables.size(); ++i)
        if (equalIgnoringAsciiCase(tables[i].name, name))
            return static_cast<int>(i);
    return -1;
}

std::vector<int> focusDistances(const DatabaseSchema& schema, int centre, int depth) {
    return distancesFrom(schema, relationshipEnds(schema), centre, depth);
}

std::array<int, maximumFocusDepth> focusSizes(const DatabaseSchema& schema, int centre) {
    std::array<int, maximumFocusDepth> sizes{};
    for (int distance : focusDistances(schema, centre, maximumFocusDepth)) {
        if (distance < 0)
            continue;
        // A table `distance` steps away belongs to the focus at that depth and every greater one.
        for (int depth = std::max(distance, minimumFocusDepth); depth <= maximumFocusDepth; ++depth)
            ++sizes[static_cast<std::size_t>(depth - 1)];
    }
    return sizes;
}

FocusedDiagram focusDiagram(const DatabaseSchema& schema, int centre, int depth,
                            const LayoutConfiguration& configuration, LayoutRandom& random) {
    const auto ends = relationshipEnds(schema);
    const auto distance = distancesFrom(schema, ends, centre, depth);
    FocusedDiagram focused;
    focused.schema.fileName = schema.fileName;
    for (std::size_t i = 0; i < schema.tables.size(); ++i)
        if (distance[i] >= 0)
            focused.schema.tables.push_back(schema.tables[i]);
    for (std::size_t k = 0; k < schema.relationships.size(); ++k) {
        // ends holds one entry per relationship, in the same order, so k indexes both.
        const auto [from, to] = ends[k];
        if (from >= 0 && to >= 0 && distance[static_cast<std::size_t>(from)] >= 0 &&
            distance[static_cast<std::size_t>(to)] >= 0)
            focused.schema.relationships.push_back(schema.relationships[k]);
    }
    // Layout runs over the kept tables alone. Routing must follow it, as it reads the positions
    // layout gives.
    focused.schema.tables =
        layoutTables(std::move(focused.schema.tables), configuration.direction, configuration.tableDetail,
                     configuration.layerSeparation, configuration.nodeSeparation, random);
    focused.edges = routeEdges(focused.schema.relationships, focused.schema.tables, configuration.direction,
                               configuration.tableDetail, configuration.edgeCornerRadius);
    return focused;
}

} // namespace ketterly
