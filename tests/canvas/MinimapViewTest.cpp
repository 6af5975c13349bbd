#include "canvas/MinimapView.h"

#include "app/AppState.h"
#include "canvas/ERDCanvasView.h"
#include "drawing/TableNodePainter.h"
#include "support/Appearances.h"
#include "support/PlacedTables.h"
#include "support/TestDatabase.h"
#include "ui/Palette.h"

#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

using namespace ketterly;
using ketterly::test::TempDir;

// A canvas of 600 × 400 with its minimap in the bottom-left corner, over a real database of three
// tables of one column each (nodes of 180 × 70): orders references customers, notes stands alone.
// The tables are placed at (0, 0), (2000, 1000) and (1000, 500), so the nodes reach from
// (-90, -35) to (2090, 1035) and the drawing, with 50 points of room around them, is
// 2280 × 1170 at (-140, -85).
class MinimapTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(test::openThreeTables(state, dir));
        // Placed before the canvas first shows, the tables jump to their places rather than glide.
        place("customers", 0, 0);
        place("orders", 2000, 1000);
        place("notes", 1000, 500);
        area.resize(600, 400);
        canvas.setGeometry(area.rect());
        QSignalSpy fitted(&state, &AppState::panOffsetChanged);
        area.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !fitted.isEmpty(); }, 10000)); // the canvas's first fit
        const QSize size = minimap.sizeHint();
        minimap.setGeometry(16, area.height() - size.height() - 16, size.width(), size.height());
        state.setZoomLevel(1);
        state.setPanOffset({0, 0});
    }

    void place(const std::string& name, double x, double y) {
        ASSERT_TRUE(test::placeTable(state, canvas, name, x, y));
    }
    const TableSchema& table(const std::string& name) const { return test::tableNamed(state, name); }

    // The minimap's scale and where a diagram point lies on it: the drawing fitted into the
    // minimap less 6 points of padding on every side, centred.
    double expectedScale() const {
        return std::min((minimap.width() - 12) / drawing.width(), (minimap.height() - 12) / drawing.height());
    }
    QPointF corner() const {
        return QPointF(minimap.width(), minimap.height()) / 2 -
               QPointF(drawing.width(), drawing.height()) * expectedScale() / 2;
    }
    QPointF onMinimap(QPointF diagram) const {
        return corner() + (diagram - drawing.topLeft()) * expectedScale();
    }
    QPointF inDiagram(QPointF point) const {
        return drawing.topLeft() + (point - corner()) / expectedScale();
    }
    // The pan that centres a 600 × 400 view at `zoom` on a diagram point.
    static Size centredOn(QPointF point, double zoom) {
        return {300 - point.x() * zoom, 200 - point.y() * zoom};
    }

    const QRectF drawing{-140, -85, 2280, 1170};
    TempDir dir;
    AppState state;
    QWidget area;
    ERDCanvasView canvas{state, &area};
    MinimapView minimap{state, canvas, &area};
};

namespace {

::testing::AssertionResult panIs(Size pan, Size expected) {
    if (std::abs(pan.width - expected.width) < 1e-6 && std::abs(pan.height - expected.height) < 1e-6)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pan (" << pan.width << ", " << pan.height << "), expected ("
                                         << expected.width << ", " << expected.height << ")";
}

} // namespace

TEST_F(MinimapTest, TakesTheDrawingsShapeAndScale) {
    EXPECT_EQ(minimap.sizeHint(), QSize(200, 109)); // 2280 × 1170 at 188 / 2280, and the padding
    EXPECT_DOUBLE_EQ(minimap.scale(), expectedScale());
    const QPointF orders = minimap.toMinimap({2000, 1000});
    EXPECT_NEAR(orders.x(), onMinimap({2000, 1000}).x(), 1e-9);
    EXPECT_NEAR(orders.y(), onMinimap({2000, 1000}).y(), 1e-9);
}

// A click moves the view there: the clicked diagram point comes to the view's centre, the zoom
// stays; a click beside the drawing goes to the drawing's nearest edge.
TEST_F(MinimapTest, AClickCentresTheViewOnThePointClicked) {
    struct Case {
        const char* what;
        double zoom;
        QPoint click;
        QPointF centre; // the diagram point the view centres on
    };
    const QPoint onOrders = onMinimap({2000, 1000}).toPoint();
    const QPoint inFrame = onMinimap({250, 150}).toPoint(); // the view shows 0…600 × 0…400 at zoom 1
    const Case cases[] = {
        {"on a table", 1, onOrders, inDiagram(onOrders)},
        {"zoomed out", 0.5, onOrders, inDiagram(onOrders)},
        {"inside the frame", 1, inFrame, inDiagram(inFrame)},
        {"beside the drawing", 1, {1, 1}, drawing.topLeft()},
    };
    for (const auto& c : cases) {
        state.setZoomLevel(c.zoom);
        state.setPanOffset({0, 0});
        QTest::mouseClick(&minimap, Qt::LeftButton, {}, c.click);
        EXPECT_EQ(state.zoomLevel(), c.zoom) << c.what;
        EXPECT_TRUE(panIs(state.panOffset(), centredOn(c.centre, c.zoom))) << c.what;
    }
}

// Dragging the frame pans live, by the pointer's travel over the minimap's scale, at any zoom.
TEST_F(MinimapTest, DraggingTheFramePansLiveByTheTravelOverTheScale) {
    for (double zoom : {1.0, 0.5}) {
        state.setZoomLevel(zoom);
        state.setPanOffset({0, 0});
        const QPoint grip = minimap.viewFrame().center().toPoint() + QPoint(3, -2); // off its centre
        QTest::mouseMove(&minimap, grip);
        EXPECT_EQ(minimap.cursor().shape(), Qt::OpenHandCursor);
        QTest::mousePress(&minimap, Qt::LeftButton, {}, grip);
        EXPECT_EQ(state.panOffset(), (Size{0, 0})) << "a press on the frame leaves the view";
        EXPECT_EQ(minimap.cursor().shape(), Qt::ClosedHandCursor);

        QTest::mouseMove(&minimap, grip + QPoint(10, 4));
        const double s = expectedScale();
        EXPECT_TRUE(panIs(state.panOffset(), Size{-10 / s * zoom, -4 / s * zoom})) << zoom;
        QTest::mouseMove(&minimap, grip + QPoint(40, 20));
        QTest::mouseRelease(&minimap, Qt::LeftButton, {}, grip + QPoint(40, 20));
        EXPECT_TRUE(panIs(state.panOffset(), Size{-40 / s * zoom, -20 / s * zoom})) << zoom;
        EXPECT_EQ(state.zoomLevel(), zoom);
        EXPECT_EQ(minimap.cursor().shape(), Qt::OpenHandCursor);
        QTest::mouseMove(&minimap, {1, 1});
        EXPECT_EQ(minimap.cursor().shape(), Qt::PointingHandCursor);
    }
}

TEST_F(MinimapTest, ArrowKeysPanByATenthOfTheView) {
    state.setZoomLevel(0.5);
    const Size start{-100, -50};
    struct Case {
        Qt::Key key;
        Size pan;
    } cases[] = {{Qt::Key_Right, {-160, -50}},
                 {Qt::Key_Left, {-40, -50}},
                 {Qt::Key_Down, {-100, -90}},
                 {Qt::Key_Up, {-100, -10}}};
    for (const auto& c : cases) {
        state.setPanOffset(start);
        QTest::keyClick(&minimap, c.key);
        EXPECT_TRUE(panIs(state.panOffset(), c.pan)) << c.key;
    }
    EXPECT_EQ(minimap.focusPolicy(), Qt::TabFocus);
    EXPECT_FALSE(minimap.toolTip().isEmpty());
}

// Shown only while wanted and while some table lies outside the view; the view's size counts.
TEST_F(MinimapTest, ShowsOnlyWhileWantedAndTheDiagramDoesNotFit) {
    EXPECT_TRUE(minimap.isVisible()); // at zoom 1 the view shows 0…600 × 0…400
    canvas.fitToView(canvas.size());
    EXPECT_FALSE(minimap.isVisible());

    state.setZoomLevel(1);
    state.setPanOffset({0, 0});
    EXPECT_TRUE(minimap.isVisible());
    minimap.setWanted(false);
    EXPECT_FALSE(minimap.isVisible());
    minimap.setWanted(true);
    EXPECT_TRUE(minimap.isVisible());

    // A view large enough for every node: 2400 × 1200 from (-100, -50).
    state.setPanOffset({100, 50});
    area.resize(2400, 1200);
    canvas.setGeometry(area.rect());
    EXPECT_FALSE(minimap.isVisible());
    canvas.setGeometry(0, 0, 2100, 1200); // now orders' right edge, at 2090, is out of view
    EXPECT_TRUE(minimap.isVisible());
}

// The minimap follows the canvas's own pan drag while it goes on, before AppState learns of it:
// its frame moves, and it goes once the drag brings every table into view.
TEST_F(MinimapTest, FollowsAPanDragOnTheCanvasWhileItGoesOn) {
    state.setZoomLevel(0.25); // the view shows 0…2400 × 0…1600: the nodes' left edges are out
    ASSERT_TRUE(minimap.isVisible());
    const QRectF before = minimap.viewFrame();
    QTest::mousePress(&canvas, Qt::LeftButton, {}, {300, 200});
    QTest::mouseMove(&canvas, {310, 200});
    QTest::mouseMove(&canvas, {315, 201}); // the view from (-60, -4): customers' left edge still out
    const QRectF during = minimap.viewFrame();
    EXPECT_NEAR(during.left() - before.left(), -15 / 0.25 * expectedScale(), 1e-9);
    EXPECT_NEAR(during.top() - before.top(), -1 / 0.25 * expectedScale(), 1e-9);
    EXPECT_TRUE(minimap.isVisible());
    QTest::mouseMove(&canvas, {375, 225}); // now -300…2100 × -100…1500
    EXPECT_FALSE(minimap.isVisible());
    QTest::mouseRelease(&canvas, Qt::LeftButton, {}, {375, 225});
    EXPECT_EQ(state.panOffset(), (Size{75, 25}));
    EXPECT_FALSE(minimap.isVisible());
}

// The drawing is kept as one picture through pans, zooms and pan drags, and made again when the
// tables move, the table detail or the minimap's size changes.
TEST_F(MinimapTest, KeepsItsPictureThroughPansAndZoomsAndRedrawsItForANewDrawing) {
    minimap.repaint();
    const qint64 kept = minimap.picture().cacheKey();
    const QImage first = minimap.grab().toImage();
    state.setPanOffset({-300, -100});
    state.setZoomLevel(0.7);
    QTest::mousePress(&canvas, Qt::LeftButton, {}, {400, 300});
    QTest::mouseMove(&canvas, {380, 300});
    minimap.repaint();
    QTest::mouseRelease(&canvas, Qt::LeftButton, {}, {380, 300});
    const QImage moved = minimap.grab().toImage();
    EXPECT_EQ(minimap.picture().cacheKey(), kept);
    EXPECT_NE(moved, first) << "the frame moved over the same picture";

    struct Change {
        const char* what;
        std::function<void()> make;
    };
    const Change changes[] = {
        {"a table moved", [&] { place("notes", 1200, 500); }},
        {"the table detail", [&] { state.setTableDetail(TableDetail::none); }},
        {"the minimap's size", [&] { minimap.resize(minimap.width() - 20, minimap.height()); }},
    };
    for (const auto& change : changes) {
        const qint64 before = minimap.picture().cacheKey();
        change.make();
        minimap.repaint();
        EXPECT_NE(minimap.picture().cacheKey(), before) << change.what;
    }
}

// Each table in its colours, the header band over the body, in both appearances.
TEST_F(MinimapTest, PaintsTheTablesInTheirColoursInBothAppearances) {
    const TableSchema& notes = table("notes");
    const QRectF node = canvas::tableNodeRect(notes, TableDetail::all, {1000, 500});
    for (const auto& c : test::appearanceCases) {
        minimap.repaint();
        const qint64 before = minimap.picture().cacheKey();
        test::showIn(minimap, c);
        const QImage image = minimap.grab().toImage();
        EXPECT_NE(minimap.picture().cacheKey(), before) << "a new appearance draws the picture again";
        // 14.8 × 5.8 pixels with a header band of 2.6: a pixel into each from the top and bottom.
        const QPointF top = onMinimap(node.topLeft()), bottom = onMinimap(node.bottomRight());
        const QColor header = image.pixelColor(QPointF((top.x() + bottom.x()) / 2, top.y() + 1).toPoint());
        const QColor body = image.pixelColor(QPointF((top.x() + bottom.x()) / 2, bottom.y() - 1).toPoint());
        EXPECT_EQ(header.rgb(), ui::tableHeaderColor(notes.color, c.appearance).rgb());
        EXPECT_EQ(body.rgb(), ui::tableFillColor(notes.color, c.appearance).rgb());
    }
}
