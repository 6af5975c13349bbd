#include "drawing/EdgePainter.h"

#include "drawing/ThinLines.h"
#include "model/Utf8.h"
#include "ui/Palette.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ketterly::canvas {

namespace {

constexpr double lineWidth = 2;
constexpr double highlightedLineWidth = 3;
constexpr double arrowSide = 10;
constexpr double highlightedArrowSide = 12;
constexpr double dotDiameter = 8;
constexpr double highlightedDotDiameter = 10;

QPointF toQ(Point point) {
    return {point.x, point.y};
}

double distance(Point a, Point b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

// The point `length` from `from` towards `to`.
QPointF towards(Point from, Point to, double length) {
    const double whole = distance(from, to);
    return {from.x + (to.x - from.x) * length / whole, from.y + (to.y - from.y) * length / whole};
}

// Everything an edge paints lies within its waypoints' box grown by this: the arrow reaches one
// side back from the tip, the dot and the line less.
constexpr double paintedReach = highlightedArrowSide + 1;

QRectF waypointBounds(const std::vector<Point>& waypoints) {
    double left = waypoints.front().x, right = left, top = waypoints.front().y, bottom = top;
    for (const Point& p : waypoints) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom))
        .adjusted(-paintedReach, -paintedReach, paintedReach, paintedReach);
}

} // namespace

QPainterPath orthogonalPath(const std::vector<Point>& waypoints, double cornerRadius) {
    QPainterPath path;
    if (waypoints.size() < 2)
        return path;
    path.moveTo(toQ(waypoints.front()));
    for (std::size_t i = 1; i + 1 < waypoints.size(); ++i) {
        const Point a = waypoints[i - 1], b = waypoints[i], n = waypoints[i + 1];
        const double in = distance(a, b), out = distance(b, n);
        if (in == 0 || out == 0) {
            path.lineTo(toQ(b));
            continue;
        }
        const double radius = std::min({cornerRadius, in / 2, out / 2});
        path.lineTo(towards(b, a, radius));
        path.quadTo(toQ(b), towards(b, n, radius));
    }
    path.lineTo(toQ(waypoints.back()));
    return path;
}

QPainterPath arrowHead(QPointF tip, QPointF from, bool highlighted) {
    const double side = highlighted ? highlightedArrowSide : arrowSide;
    const double angle = std::atan2(tip.y() - from.y(), tip.x() - from.x());
    const double spread = std::numbers::pi / 6;
    QPainterPath path;
    path.moveTo(tip);
    path.lineTo(tip - side * QPointF(std::cos(angle - spread), std::sin(angle - spread)));
    path.lineTo(tip - side * QPointF(std::cos(angle + spread), std::sin(angle + spread)));
    path.closeSubpath();
    return path;
}

bool isHighlighted(const RoutedEdge& edge, const std::optional<TableSchema>& selectedTable) {
    // The same ASCII-only case folding as the router's table matching, so that an edge lights up
    // for exactly the tables it was routed between.
    return selectedTable && (equalIgnoringAsciiCase(selectedTable->name, edge.relationship.fromTable) ||
                             equalIgnoringAsciiCase(selectedTable->name, edge.relationship.toTable));
}

QColor edgeColor(bool highlighted, Appearance appearance) {
    if (highlighted)
        return ui::accentColor(appearance);
    return ui::withOpacity(ui::namedColor(ui::NamedColor::gray, appearance),
                           ui::isDark(appearance) ? 0.8 : 0.7);
}

namespace {

QRectF segmentBounds(Point a, Point b) {
    return QRectF(QPointF(std::min(a.x, b.x), std::min(a.y, b.y)),
                  QPointF(std::max(a.x, b.x), std::max(a.y, b.y)))
        .adjusted(-paintedReach, -paintedReach, paintedReach, paintedReach);
}

// The parts of an edge's line that can show in `visible`: each run of segments that come near it,
// with a stub of the segment on either side long enough to round the run's end corners exactly as
// the whole line does. A long edge that crosses the view adds a few short lines instead of all of
// its length; what lies in `visible` is the same to the pixel.
void addVisibleLine(QPainterPath& lines, const RoutedEdge& edge, const QRectF& visible) {
    const std::vector<Point>& points = edge.waypoints;
    const std::size_t segments = points.size() - 1;
    // A corner's rounding reaches at most cornerRadius along each of its segments.
    const double stub = 2 * edge.cornerRadius + paintedReach;
    const auto stubTowards = [&](Point corner, Point far) {
        const double length = distance(corner, far);
        if (length <= stub)
            return far;
        const QPointF end = towards(corner, far, stub);
        return Point{end.x(), end.y()};
    };
    std::size_t segment = 0;
    while (segment < segments) {
        if (!visible.intersects(segmentBounds(points[segment], points[segment + 1]))) {
            ++segment;
            continue;
        }
        const std::size_t first = segment;
        while (segment < segments && visible.intersects(segmentBounds(points[segment], points[segment + 1])))
            ++segment;
        // Segments [first, segment) come near the view.
        std::vector<Point> run;
        if (first > 0)
            run.push_back(stubTowards(points[first], points[first - 1]));
        run.insert(run.end(), points.begin() + static_cast<std::ptrdiff_t>(first),
                   points.begin() + static_cast<std::ptrdiff_t>(segment) + 1);
        if (segment < segments)
            run.push_back(stubTowards(points[segment], points[segment + 1]));
        lines.addPath(orthogonalPath(run, edge.cornerRadius));
    }
}

// An edge's arrow head and end dot into `heads`, unless they lie wholly outside a `visible` area.
void addHeads(QPainterPath& heads, const RoutedEdge& edge, bool highlighted, const QRectF& visible = {}) {
    const QPointF tip = toQ(edge.waypoints.back());
    if (!visible.isEmpty() && !visible.intersects(QRectF(tip - QPointF(paintedReach, paintedReach),
                                                         QSizeF(2 * paintedReach, 2 * paintedReach))))
        return;
    const QPointF from = toQ(edge.waypoints[edge.waypoints.size() - 2]);
    heads.addPath(arrowHead(tip, from, highlighted));
    const double radius = (highlighted ? highlightedDotDiameter : dotDiameter) / 2;
    heads.addEllipse(tip, radius, radius);
}

// An edge's line into `lines`, its arrow head and end dot into `heads`; with a `visible` area, only
// what can show in it.
void addEdge(QPainterPath& lines, QPainterPath& heads, const RoutedEdge& edge, bool highlighted,
             const QRectF& visible = {}) {
    if (visible.isEmpty() || visible.contains(waypointBounds(edge.waypoints)))
        lines.addPath(orthogonalPath(edge.waypoints, edge.cornerRadius));
    else
        addVisibleLine(lines, edge, visible);
    addHeads(heads, edge, highlighted, visible);
}

// Strokes the lines (round caps and joins), then fills the heads, in the edge colour.
void drawEdgeShapes(QPainter& painter, const QPainterPath& lines, QPainterPath heads, bool highlighted,
                    Appearance appearance) {
    const QColor color = edgeColor(highlighted, appearance);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, highlighted ? highlightedLineWidth : lineWidth);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(lines);
    heads.setFillRule(Qt::WindingFill);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(heads);
    painter.restore();
}

} // namespace

void paintEdge(QPainter& painter, const RoutedEdge& edge, bool highlighted, Appearance appearance) {
    if (edge.waypoints.size() < 2)
        return;
    QPainterPath lines, heads;
    addEdge(lines, heads, edge, highlighted);
    drawEdgeShapes(painter, lines, heads, highlighted, appearance);
}

void paintEdges(QPainter& painter, const std::vector<RoutedEdge>& edges,
                const std::optional<TableSchema>& selectedTable, Appearance appearance,
                const QRectF& visible) {
    // The plain edges go down as one path of lines and one of arrow heads and dots, then the
    // highlighted ones over them: a few large shapes draw far faster than thousands of small
    // ones, and overlapping lines of one colour no longer darken each other.
    // Lines no wider than a device pixel go straight into the pixels where they can (ThinLines).
    // Which edges show, and which of them are highlighted, is worked out once for both.
    const bool cull = !visible.isEmpty();
    std::vector<std::size_t> shown[2];
    for (std::size_t e = 0; e < edges.size(); ++e) {
        const RoutedEdge& edge = edges[e];
        if (edge.waypoints.size() < 2 || (cull && !visible.intersects(waypointBounds(edge.waypoints))))
            continue;
        shown[isHighlighted(edge, selectedTable) ? 1 : 0].push_back(e);
    }
    for (bool highlighted : {false, true}) {
        QPainterPath lines, heads;
        const std::vector<std::size_t>& group = shown[highlighted ? 1 : 0];
        std::optional<ThinLines> thin = ThinLines::on(painter, highlighted ? highlightedLineWidth : lineWidth,
                                                      edgeColor(highlighted, appearance));
        for (std::size_t e : group) {
            const RoutedEdge& edge = edges[e];
            if (thin && thin->draw(edge.waypoints, edge.cornerRadius))
                addHeads(heads, edge, highlighted, visible);
            else
                addEdge(lines, heads, edge, highlighted, visible);
        }
        const bool any = !group.empty();
        if (any)
            drawEdgeShapes(painter, lines, heads, highlighted, appearance);
    }
}

} // namespace ketterly::canvas
