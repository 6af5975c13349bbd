/*
 * Tests the edge drawing of the diagram canvas: `orthogonalPath` turning waypoints into paths with
 * rounded bends, `arrowHead` triangles, `isHighlighted` picking the edges of the selected table,
 * and `paintEdges`/`paintEdge` painting into images. Paths are compared as short text made by
 * `describe`. Painted results are checked by reading single pixels of white images, or by
 * comparing whole images. The `edge` and `table` helpers build minimal schema objects, so each
 * case states only its names and waypoints. Every painting test ends its `QPainter` in an inner
 * scope, so painting is finished before any pixel is read.
 */
#include "drawing/EdgePainter.h"

#include "layout/EdgeRouter.h"
#include "ui/Palette.h"

#include <QImage>
#include <cmath>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

using namespace ketterly;
using namespace ketterly::canvas;

namespace {

// The path as text: M(ove), L(ine) and Q(uadratic, control point then end). Qt keeps quadratic
// curves as cubic ones (the control point comes back as p0 + 3/2 (c1 - p0)) and drops pieces that
// go nowhere, such as a line to the point where the path already is.
std::string describe(const QPainterPath& path) {
    std::ostringstream out;
    // Rounds to two decimals so that floating noise from Qt's cubic conversion, such as 99.99999
    // for 100, prints as the plain number.
    const auto number = [&](double v) { out << std::round(v * 100) / 100; };
    const auto point = [&](QPointF p) {
        number(p.x());
        out << ",";
        number(p.y());
    };
    // Holds the pen position. A curve element carries only the cubic's first control point, so
    // turning it back into a quadratic needs the point the curve starts from.
    QPointF current;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (i > 0)
            out << " ";
        if (e.isMoveTo() || e.isLineTo()) {
            out << (e.isMoveTo() ? "M" : "L");
            point(e);
            current = e;
        } else if (e.isCurveTo()) {
            // A curve takes three elements: this one (first control point), then the second
            // control point and the end point as curve data, so the end is two elements on.
            const QPointF c1 = e, end = path.elementAt(i + 2);
            out << "Q";
            // Worked example: a bend from (92,0) around (100,0) is stored with c1 = 92 + 2/3·8 =
            // 97.33, and 92 + 1.5·5.33 gives back 100.
            point(current + 1.5 * (c1 - current));
            out << " ";
            point(end);
            current = end;
            // Skips the two curve-data elements already read, so the loop resumes at the next move
            // or line.
            i += 2;
        }
    }
    return out.str();
}

// Builds an edge whose source column is the target name plus "_id" and whose target column is
// "id". For example, ("orders", "Customers") gives "Customers_id". The id comes from
// `foreignKeyId`, as real keys do.
RoutedEdge edge(std::string from, std::string to, std::vector<Point> waypoints) {
    RoutedEdge e;
    e.relationship.fromTable = std::move(from);
    e.relationship.toTable = std::move(to);
    e.relationship.fromColumn = e.relationship.toTable + "_id";
    e.relationship.toColumn = "id";
    e.id = foreignKeyId(e.relationship.fromTable, e.relationship.fromColumn, e.relationship.toTable, "id");
    e.waypoints = std::move(waypoints);
    return e;
}

// A table with only its id and name set, both to `name`, with no columns or keys.
TableSchema table(std::string name) {
    TableSchema t;
    t.id = t.name = std::move(name);
    return t;
}

} // namespace

TEST(OrthogonalPath, RoundsEachBendByAtMostHalfOfItsSegments) {
    struct Case {
        const char* what;
        std::vector<Point> waypoints;
        double radius;
        std::string expected;
    };
    // Worked cases for the halving rule. The middle segment of 10 is shorter than two radii of 8,
    // so each of its bends uses 5: the line stops at 45, the curve ends at 50,5 and the next one
    // at 55,10. A first segment of 6 limits its bend to 3. A zero-length segment allows no
    // rounding at all, and Qt drops the empty pieces.
    const Case cases[] = {
        {"no points", {}, 8, ""},
        {"one point", {{5, 5}}, 8, ""},
        {"two points: a straight line", {{0, 0}, {100, 0}}, 8, "M0,0 L100,0"},
        {"one bend of the full radius",
         {{0, 0}, {100, 0}, {100, 100}},
         8,
         "M0,0 L92,0 Q100,0 100,8 L100,100"},
        {"a middle segment shorter than two radii",
         {{0, 0}, {50, 0}, {50, 10}, {100, 10}},
         8,
         "M0,0 L45,0 Q50,0 50,5 Q50,10 55,10 L100,10"},
        {"a short first segment", {{0, 0}, {6, 0}, {6, 100}}, 8, "M0,0 L3,0 Q6,0 6,3 L6,100"},
        {"a zero-length segment: straight to the bend",
         {{0, 0}, {50, 0}, {50, 0}, {50, 50}},
         8,
         "M0,0 L50,0 L50,50"},
        {"radius zero", {{0, 0}, {100, 0}, {100, 100}}, 0, "M0,0 L100,0 L100,100"},
        {"a bend going back up and left",
         {{100, 100}, {100, 20}, {0, 20}},
         8,
         "M100,100 L100,28 Q100,20 92,20 L0,20"},
    };
    // With fewer than two points the path is empty, and `describe` yields "".
    for (const auto& c : cases)
        EXPECT_EQ(describe(orthogonalPath(c.waypoints, c.radius)), c.expected) << c.what;
}

// A table pointing at itself is routed out of the node and back, so the route needs at least four
// waypoints, and so at least two bends.
TEST(OrthogonalPath, RoundsEveryBendOfARoutedSelfReference) {
    TableSchema self = table("nodes");
    ColumnSchema parent;
    parent.id = parent.name = "parent_id";
    self.columns.push_back(parent);
    self.foreignKeys.push_back(
        {foreignKeyId("nodes", "parent_id", "nodes", "id"), "nodes", "parent_id", "nodes", "id"});
    const auto edges =
        routeEdges(self.foreignKeys, {self}, LayoutDirection::topToBottom, TableDetail::all, 8);
    ASSERT_EQ(edges.size(), 1u);
    const auto& points = edges[0].waypoints;
    ASSERT_GE(points.size(), 4u);
    const QPainterPath path = orthogonalPath(points, 8);
    int curves = 0;
    for (int i = 0; i < path.elementCount(); ++i)
        curves += path.elementAt(i).isCurveTo();
    // Each inner waypoint is one bend, and each bend adds exactly one `isCurveTo` element, because
    // the two curve-data elements after it do not count as curve elements.
    EXPECT_EQ(curves, static_cast<int>(points.size()) - 2);
    EXPECT_EQ(path.currentPosition(), QPointF(points.back().x, points.back().y));
}

TEST(ArrowHead, IsATriangleOfTheGivenSideAlongTheDirection) {
    // An equilateral triangle of side s has height s·√3/2, about 8.66 for the plain side of 10 and
    // 10.39 for the highlighted side of 12.
    const double h = 10 * std::sqrt(3.0) / 2; // the height of the 10-sided triangle
    const double H = 12 * std::sqrt(3.0) / 2;
    struct Case {
        const char* what;
        QPointF tip, from;
        bool highlighted;
        QPointF first, second;
    };
    // The base corners lie one height behind the tip, against the direction from `from` to the
    // tip, and half a side to either side. The "from close by" case, only 1 away, shows that the
    // direction is normalised and the distance does not scale the triangle.
    const Case cases[] = {
        {"right", {100, 0}, {0, 0}, false, {100 - h, 5}, {100 - h, -5}},
        {"right, highlighted", {100, 0}, {0, 0}, true, {100 - H, 6}, {100 - H, -6}},
        {"down", {0, 100}, {0, 0}, false, {-5, 100 - h}, {5, 100 - h}},
        {"left, from close by", {0, 0}, {1, 0}, false, {h, -5}, {h, 5}},
        {"up, highlighted", {0, 0}, {0, 50}, true, {6, H}, {-6, H}},
    };
    for (const auto& c : cases) {
        const QPainterPath path = arrowHead(c.tip, c.from, c.highlighted);
        // A move to the tip, two lines to the base corners, and the closing line back to the tip.
        ASSERT_EQ(path.elementCount(), 4) << c.what; // closed: back to the tip
        const auto near = [](QPointF a, QPointF b) {
            return std::hypot(a.x() - b.x(), a.y() - b.y()) < 1e-9;
        };
        EXPECT_TRUE(near(path.elementAt(0), c.tip)) << c.what;
        EXPECT_TRUE(near(path.elementAt(1), c.first)) << c.what;
        EXPECT_TRUE(near(path.elementAt(2), c.second)) << c.what;
        EXPECT_TRUE(near(path.elementAt(3), c.tip)) << c.what;
    }
}

TEST(EdgeHighlight, OnlyTheSelectedTablesEdgesIgnoringLetterCase) {
    const RoutedEdge e = edge("orders", "Customers", {{0, 0}, {0, 100}});
    struct Case {
        std::optional<TableSchema> selected;
        bool highlighted;
    };
    // Matching ignores letter case but not length: "orders2" and "order" do not match "orders".
    // Either end of the edge counts, and no selection highlights nothing.
    const Case cases[] = {
        {std::nullopt, false},      {table("orders"), true},    {table("ORDERS"), true},
        {table("customers"), true}, {table("Customers"), true}, {table("items"), false},
        {table("orders2"), false},  {table("order"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isHighlighted(e, c.selected), c.highlighted) << (c.selected ? c.selected->name : "none");
}

namespace {

QImage whiteImage(int width, int height) {
    // Premultiplied ARGB filled opaque white, the background that `showsOverWhite` and
    // `thicknessAt` compare against.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

// Whether the pixel shows `color` (with its opacity) over white.
bool showsOverWhite(const QImage& image, int x, int y, const QColor& color, int tolerance = 4) {
    const QColor pixel = image.pixelColor(x, y);
    const double a = color.alphaF();
    // Straight-alpha blending over white for each channel, c·a + (1 − a), scaled to 0–255. For
    // example, c = 0.5 with a = 0.7 gives (0.35 + 0.3)·255 ≈ 166.
    const auto over = [&](double c) { return static_cast<int>(std::lround((c * a + (1 - a)) * 255)); };
    return std::abs(pixel.red() - over(color.redF())) <= tolerance &&
           std::abs(pixel.green() - over(color.greenF())) <= tolerance &&
           std::abs(pixel.blue() - over(color.blueF())) <= tolerance;
}

// The painted thickness of a horizontal line at column x: rows that are not white.
int thicknessAt(const QImage& image, int x) {
    // Counts every non-white row, antialiased fringes included, so only strokes lying on whole
    // pixels give exact widths.
    int rows = 0;
    for (int y = 0; y < image.height(); ++y)
        rows += image.pixelColor(x, y) != QColor(Qt::white);
    return rows;
}

} // namespace

TEST(EdgePainting, GreyAndThinUnlessTheSelectedTableTouchesTheEdge) {
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        // At y = 20.5, a 3-wide stroke covers rows 19 to 21 exactly. At y = 60, a 2-wide stroke
        // covers rows 59 and 60. Neither leaves partial pixels, so the thickness adds up to 5.
        // Only the first edge touches the selected "Customers" table, whose case differs.
        const std::vector<RoutedEdge> edges = {edge("orders", "customers", {{10, 20.5}, {190, 20.5}}),
                                               edge("items", "products", {{10, 60}, {190, 60}})};
        QImage image = whiteImage(200, 80);
        {
            QPainter painter(&image);
            paintEdges(painter, edges, table("Customers"), appearance);
        }
        const QColor accent = ui::accentColor(appearance);
        // The unselected edge is the named grey at opacity 0.8 in dark appearance and 0.7 in
        // light. The image stays white in both appearances, so both are checked over white.
        const QColor grey = ui::withOpacity(ui::namedColor(ui::NamedColor::gray, appearance),
                                            appearance == Appearance::dark ? 0.8 : 0.7);
        EXPECT_TRUE(showsOverWhite(image, 100, 20, accent));
        EXPECT_TRUE(showsOverWhite(image, 100, 60, grey));
        EXPECT_EQ(thicknessAt(image, 100), 3 + 2); // 3 wide and 2 wide, each on whole pixels
    }
}

TEST(EdgePainting, ArrowAndDotSitAtTheLastWaypoint) {
    for (bool highlighted : {false, true}) {
        QImage image = whiteImage(200, 60);
        {
            QPainter painter(&image);
            paintEdge(painter, edge("a", "b", {{10, 30}, {150, 30}}), highlighted, Appearance::light);
        }
        // Highlighted edges get a 12-sided arrow and a 10-wide dot; plain ones get 10 and 8.
        const double side = highlighted ? 12 : 10, dot = highlighted ? 10 : 8;
        // The dot is round around the tip; the arrow widens behind it to half its side.
        EXPECT_NE(image.pixelColor(150 + int(dot / 2) - 1, 30), QColor(Qt::white));
        EXPECT_EQ(image.pixelColor(150 + int(dot / 2) + 2, 30), QColor(Qt::white));
        // For side 10, back = 143, just in front of the base at 141.34. There the arrow is still
        // about 4 wide on each side of the axis, so row 26 is covered while row 23 is not.
        const int back = 150 - int(side * std::sqrt(3.0) / 2) + 1;
        EXPECT_NE(image.pixelColor(back, 30 - int(side / 2) + 1), QColor(Qt::white)) << side;
        EXPECT_EQ(image.pixelColor(back, 30 - int(side / 2) - 2), QColor(Qt::white)) << side;
    }
}

TEST(EdgePainting, SkipsEdgesOutsideTheVisibleAreaAndEdgesWithoutARoute) {
    const std::vector<RoutedEdge> edges = {edge("a", "b", {{10, 20}, {90, 20}}), edge("c", "d", {{50, 50}}),
                                           edge("e", "f", {{10, 70}, {90, 70}})};
    QImage culled = whiteImage(100, 100);
    {
        QPainter painter(&culled);
        // Only edges meeting the visible rectangle (0,0,100,40) are painted: the one at y = 20
        // shows and the one at y = 70 does not.
        paintEdges(painter, edges, std::nullopt, Appearance::light, QRectF(0, 0, 100, 40));
    }
    EXPECT_NE(culled.pixelColor(50, 20), QColor(Qt::white));
    EXPECT_EQ(culled.pixelColor(50, 50), QColor(Qt::white));
    EXPECT_EQ(culled.pixelColor(50, 70), QColor(Qt::white));

    QImage all = whiteImage(100, 100);
    {
        QPainter painter(&all);
        paintEdges(painter, edges, std::nullopt, Appearance::light);
    }
    EXPECT_NE(all.pixelColor(50, 70), QColor(Qt::white));
    // An edge with a single waypoint is skipped entirely, with or without a visible rectangle.
    EXPECT_EQ(all.pixelColor(50, 50), QColor(Qt::white)); // one point: nothing, not even a dot
}

// A long edge that crosses the view is drawn only near it, and what shows in the view is the same
// to the pixel as the whole edge, its corners rounded as before: views around a corner, across a
// middle segment, on the arrow, beside the edge, and (with a large radius) just short of a corner
// whose rounding reaches into the view.
TEST(EdgePainting, ALongEdgeIsDrawnOnlyNearTheViewAndShowsTheSameInIt) {
    const struct {
        double radius;
        QRectF visible;
        bool showsEdge;
    } cases[] = {{8, QRectF(30, 0, 60, 60), true},     {8, QRectF(100, 110, 60, 60), true},
                 {8, QRectF(380, 2960, 60, 60), true}, {8, QRectF(250, 20, 60, 60), false},
                 {8, QRectF(40, 100, 160, 80), true},  {30, QRectF(40, 60, 40, 60), true},
                 {30, QRectF(120, 120, 46, 40), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.visible.x());
        // The route runs from far off at x = −4000 to y = 3000, with bends at (60,20), (60,140),
        // (180,140) and (180,3000). It is much larger than any view, so culling has real work to
        // do.
        RoutedEdge route =
            edge("a", "b", {{-4000, 20}, {60, 20}, {60, 140}, {180, 140}, {180, 3000}, {400, 3000}});
        route.cornerRadius = c.radius;
        // The view's own area drawn into an image of its size.
        const auto draw = [&](const QRectF& cull) {
            // Translating by the view's top-left puts that corner at the image origin, so both
            // drawings cover exactly the view.
            QImage image = whiteImage(int(c.visible.width()), int(c.visible.height()));
            QPainter painter(&image);
            painter.translate(-c.visible.topLeft());
            paintEdges(painter, {route}, std::nullopt, Appearance::light, cull);
            return image;
        };
        // A null rectangle is the uncut reference here: the whole edge painted, then seen through
        // the view.
        const QImage whole = draw(QRectF());
        EXPECT_EQ(draw(c.visible), whole);
        // The view at (250,20) lies beside every segment, so it must stay blank. Every other view
        // must show some of the edge.
        EXPECT_EQ(whole != whiteImage(int(c.visible.width()), int(c.visible.height())), c.showsEdge);
    }
}
