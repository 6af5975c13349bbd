/*
 * Places tables as diagram nodes and measures them. nodeSize turns a table's shown columns into a
 * node size, which diagramBounds, assignCoordinates and resolveOverlaps all reuse. layoutTables
 * runs the whole path: layers are assigned and ordered, assignCoordinates stacks them along the
 * layout axis and centres each across it, resolveOverlaps nudges apart nodes whose grown
 * rectangles still meet, and normalizePositions shifts everything so the smallest centre
 * coordinates land at the origin. These last three steps share centres indexed like the tables,
 * and normalizing comes last so its shift covers the pushes.
 */
#include "layout/DiagramLayout.h"

#include "layout/LayerAssignment.h"
#include "layout/LayerOrdering.h"
#include "layout/NodeGeometry.h"
#include "model/Utf8.h"

#include <algorithm>
#include <limits>

namespace ketterly {

namespace {
// Each node grows by this much on every side for the overlap tests, so two nodes count as
// overlapping while their borders are closer than 40.
constexpr double overlapMargin = 20;
// Each overlapping pair moves apart by twice this per pass, 15 for each node.
constexpr double overlapPush = 15;
// A cap on the passes: overlaps still left after the last pass stay.
constexpr int overlapPasses = 30;
constexpr double origin = 100;
} // namespace

Size nodeSize(const TableSchema& table, TableDetail detail) {
    // Character counts are code points; a node without a shown row is as wide as ten of them,
    // unless it shows the header alone, which then has room for the table's name.
    std::size_t longest = 0, rows = 0;
    for (const auto& column : table.columns) {
        if (!isColumnShown(table, column, detail))
            continue;
        ++rows;
        longest = std::max(longest, codePointCount(column.name));
    }
    // With the header alone, the width follows the table name whatever the loop found. A node with
    // details but no shown row gets the width of ten code points.
    if (detail == TableDetail::none)
        longest = codePointCount(table.name);
    else if (rows == 0)
        longest = 10;
    // The width never falls below minimumWidth. Example: longest 12 gives 12 × characterWidth +
    // widthPadding, unless minimumWidth is larger.
    const double width =
        std::max(nodeGeometry::characterWidth * static_cast<double>(longest) + nodeGeometry::widthPadding,
                 nodeGeometry::minimumWidth);
    const double height = nodeGeometry::rowHeight * static_cast<double>(rows) + nodeGeometry::headerHeight +
                          nodeGeometry::bottomMargin;
    return {width, height};
}

Rect diagramBounds(const std::vector<TableSchema>& tables, TableDetail detail) {
    return diagramBounds(tables, detail, [](const TableSchema& table) { return table.position; });
}

Rect diagramBounds(const std::vector<TableSchema>& tables, TableDetail detail,
                   const std::function<Point(const TableSchema&)>& positionOf) {
    if (tables.empty())
        return {};
    // The infinities make the first table set all four edges.
    double left = std::numeric_limits<double>::infinity(), top = left;
    double right = -left, bottom = -left;
    for (const auto& table : tables) {
        const Size size = nodeSize(table, detail);
        const Point position = positionOf(table);
        left = std::min(left, position.x - size.width / 2);
        top = std::min(top, position.y - size.height / 2);
        right = std::max(right, position.x + size.width / 2);
        bottom = std::max(bottom, position.y + size.height / 2);
    }
    // Example: nodes spanning x from 0 to 300 give left −50 and width 400.
    return {left - diagramBoundsMargin, top - diagramBoundsMargin, right - left + 2 * diagramBoundsMargin,
            bottom - top + 2 * diagramBoundsMargin};
}

std::vector<Point> assignCoordinates(const std::vector<std::vector<int>>& layers,
                                     const std::vector<TableSchema>& tables, LayoutDirection direction,
                                     TableDetail detail, double layerSeparation, double nodeSeparation) {
    const bool topToBottom = direction == LayoutDirection::topToBottom;
    std::vector<Size> sizes;
    sizes.reserve(tables.size());
    for (const auto& table : tables)
        sizes.push_back(nodeSize(table, detail));
    // Top to bottom, layers stack vertically, so a node's extent along the layout axis is its
    // height and across it is its width; left to right swaps them.
    const auto along = [&](int node) {
        return topToBottom ? sizes[std::size_t(node)].height : sizes[std::size_t(node)].width;
    };
    const auto across = [&](int node) {
        return topToBottom ? sizes[std::size_t(node)].width : sizes[std::size_t(node)].height;
    };

    // A layer is as thick as its thickest node. Its breadth is its nodes' across extents plus a
    // separation between each two: 100 and 60 with separation 20 make 180.
    std::vector<double> thickness, breadth;
    for (const auto& layer : layers) {
        double thick = 0, broad = 0;
        for (std::size_t i = 0; i < layer.size(); ++i) {
            thick = std::max(thick, along(layer[i]));
            broad += across(layer[i]) + (i > 0 ? nodeSeparation : 0);
        }
        thickness.push_back(thick);
        breadth.push_back(broad);
    }
    const double widest = breadth.empty() ? 0 : *std::max_element(breadth.begin(), breadth.end());

    std::vector<Point> centres(tables.size());
    double alongOffset = 0;
    for (std::size_t k = 0; k < layers.size(); ++k) {
        // Each layer is centred on the widest one: breadth 180 in a widest of 300 starts at 60.
        double acrossOffset = (widest - breadth[k]) * 0.5;
        for (int node : layers[k]) {
            // Every node of a layer shares the layer's midline, whatever its own thickness.
            const double centreAlong = alongOffset + thickness[k] * 0.5;
            const double centreAcross = acrossOffset + across(node) * 0.5;
            centres[std::size_t(node)] =
                topToBottom ? Point{centreAcross, centreAlong} : Point{centreAlong, centreAcross};
            acrossOffset += across(node) + nodeSeparation;
        }
        alongOffset += thickness[k] + layerSeparation;
    }
    return centres;
}

namespace {

struct Box {
    double left, top, right, bottom;
};

// Whether any two grown node rectangles overlap, by a sweep over their left edges; most layouts
// have none, and this spares them the pairwise passes.
bool anyOverlap(const std::vector<Point>& centres, const std::vector<Size>& grown) {
    std::vector<Box> boxes;
    boxes.reserve(centres.size());
    for (std::size_t i = 0; i < centres.size(); ++i)
        boxes.push_back({centres[i].x - grown[i].width / 2, centres[i].y - grown[i].height / 2,
                         centres[i].x + grown[i].width / 2, centres[i].y + grown[i].height / 2});
    std::sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.left < b.left; });
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size() && boxes[j].left < boxes[i].right; ++j)
            if (boxes[j].top < boxes[i].bottom && boxes[i].top < boxes[j].bottom)
                return true;
    return false;
}

} // namespace

void resolveOverlaps(std::vector<Point>& centres, const std::vector<TableSchema>& tables,
                     LayoutDirection direction, TableDetail detail) {
    std::vector<Size> grown;
    grown.reserve(tables.size());
    for (const auto& table : tables) {
        const Size size = nodeSize(table, detail);
        grown.push_back({size.width + 2 * overlapMargin, size.height + 2 * overlapMargin});
    }
    if (!anyOverlap(centres, grown))
        return;
    const bool topToBottom = direction == LayoutDirection::topToBottom;
    for (int pass = 0; pass < overlapPasses; ++pass) {
        bool changed = false;
        for (std::size_t j = 0; j < centres.size(); ++j) {
            for (std::size_t k = j + 1; k < centres.size(); ++k) {
                Point& a = centres[j];
                Point& b = centres[k];
                // A pair overlaps only when both amounts are positive, the same strict test
                // anyOverlap uses.
                const double overlapX = (grown[j].width + grown[k].width) * 0.5 - std::abs(a.x - b.x);
                const double overlapY = (grown[j].height + grown[k].height) * 0.5 - std::abs(a.y - b.y);
                if (overlapX <= 0 || overlapY <= 0)
                    continue;
                // The axis across the layers is preferred: it is pushed unless its overlap is at
                // least 1.5 times the other axis's. Top to bottom, with overlapX 30 and overlapY
                // 25, 30 < 37.5 pushes x.
                const bool pushX = topToBottom ? overlapX < 1.5 * overlapY : !(overlapY < 1.5 * overlapX);
                if (pushX) {
                    // Equal coordinates move a toward smaller values and b toward larger.
                    const double d = a.x > b.x ? overlapPush : -overlapPush;
                    a.x += d;
                    b.x -= d;
                } else {
                    const double d = a.y > b.y ? overlapPush : -overlapPush;
                    a.y += d;
                    b.y -= d;
                }
                changed = true;
            }
        }
        // A pass that moved nothing ends the loop before the cap.
        if (!changed)
            break;
    }
}

void normalizePositions(std::vector<Point>& centres) {
    if (centres.empty())
        return;
    double minX = centres[0].x, minY = centres[0].y;
    for (const auto& c : centres) {
        minX = std::min(minX, c.x);
        minY = std::min(minY, c.y);
    }
    // Example: the smallest x of 40 gives dx 60, so that node's centre lands at x = 100.
    const double dx = origin - minX, dy = origin - minY;
    for (auto& c : centres) {
        c.x += dx;
        c.y += dy;
    }
}

std::vector<TableSchema> layoutTables(std::vector<TableSchema> tables, LayoutDirection direction,
                                      TableDetail detail, double layerSeparation, double nodeSeparation,
                                      LayoutRandom& random, const std::function<bool()>& stopRequested) {
    if (tables.empty())
        return tables;
    const auto nameIndex = buildNameIndex(tables);
    OrderingSearch search;
    search.stopRequested = stopRequested;
    // When stopRequested cuts the ordering short, it still returns layers, and the rest of the
    // steps run on them.
    const auto layers = orderLayers(assignLayers(tables, nameIndex), tables, nameIndex, random, search);
    auto centres = assignCoordinates(layers, tables, direction, detail, layerSeparation, nodeSeparation);
    resolveOverlaps(centres, tables, direction, detail);
    normalizePositions(centres);
    // Centres are indexed like tables, so each table takes its own centre and keeps every other
    // field.
    for (std::size_t i = 0; i < tables.size(); ++i)
        tables[i].position = centres[i];
    return tables;
}

} // namespace ketterly
