#include "canvas/ERDCanvasView.h"

#include "app/AppState.h"
#include "canvas/MarqueeOverlay.h"
#include "canvas/ZoomControlsView.h"
#include "drawing/TableNodePainter.h"
#include "layout/EdgeRouter.h"
#include "support/PlacedTables.h"
#include "support/TestDatabase.h"
#include "ui/Palette.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <gtest/gtest.h>

using namespace ketterly;
using ketterly::test::TempDir;

namespace {

bool near(double a, double b) {
    return std::abs(a - b) < 1e-6;
}

} // namespace

// A canvas of 1160 × 660 over a real database of three tables: orders references customers,
// notes stands alone. Every table has one column, so each node is 180 × 70.
class CanvasTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(test::openThreeTables(state, dir));
        canvas.resize(1160, 660);
        // The first fit after the canvas comes on screen moves the view from where the open left
        // it (the diagram's origin in the corner) to frame the diagram. Once it has run, every
        // case starts from a known view.
        QSignalSpy fitted(&state, &AppState::panOffsetChanged);
        canvas.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !fitted.isEmpty(); }, 10000));
        state.setZoomLevel(1);
        state.setPanOffset({0, 0});
    }

    // Places a table where a case needs it (as if dragged there) and waits until it is shown there.
    void place(const std::string& name, double x, double y) {
        ASSERT_TRUE(test::placeTable(state, canvas, name, x, y));
    }
    const TableSchema& table(const std::string& name) const { return test::tableNamed(state, name); }

    // The view point of a diagram point.
    QPoint view(double x, double y) const {
        const QPointF point = QPointF(x, y) * canvas.effectiveZoom() + canvas.effectiveOffset();
        return point.toPoint();
    }

    void drag(QPoint from, QPoint to, int steps = 6) {
        QTest::mousePress(&canvas, Qt::LeftButton, {}, from);
        for (int step = 1; step <= steps; ++step)
            QTest::mouseMove(&canvas, from + (to - from) * step / steps);
        QTest::mouseRelease(&canvas, Qt::LeftButton, {}, to);
    }

    bool waitForView(double zoom, Size pan) {
        return QTest::qWaitFor(
            [&] {
                return near(state.zoomLevel(), zoom) && near(state.panOffset().width, pan.width) &&
                       near(state.panOffset().height, pan.height);
            },
            3000);
    }

    TempDir dir;
    AppState state;
    ERDCanvasView canvas{state};
};

TEST_F(CanvasTest, FitsTheDiagramWithinItsLimits) {
    // Node boxes from (-90, -35) to (810, 365): with the 50-point margin the bounds are
    // 1000 × 500 at (-140, -85).
    place("customers", 0, 0);
    place("orders", 720, 330);
    place("notes", 300, 100);
    struct Case {
        QSizeF size;
        double zoom;
    } cases[] = {{{1160, 660}, 1.0}, {{4000, 4000}, 1.5}, {{300, 200}, 0.1}};
    for (const auto& c : cases) {
        canvas.fitToView(c.size);
        EXPECT_DOUBLE_EQ(state.zoomLevel(), c.zoom) << c.size.width();
        EXPECT_DOUBLE_EQ(state.panOffset().width, c.size.width() / 2 - c.zoom * 360);
        EXPECT_DOUBLE_EQ(state.panOffset().height, c.size.height() / 2 - c.zoom * 165);
    }

    state.setZoomLevel(2);
    canvas.fitToView({0, 500}); // no size: nothing happens
    EXPECT_EQ(state.zoomLevel(), 2);
}

TEST_F(CanvasTest, ATableDragMovesByTheDragOverTheZoomAndAShortPressOnlySelects) {
    place("customers", 200, 200);
    state.setZoomLevel(2);
    state.setSelectedTable(std::nullopt);
    const QPoint centre = view(200, 200);

    // 30 points to the right at zoom 2: 15 diagram points, stored once on release.
    QSignalSpy stored(&state, &AppState::tablePositionsChanged);
    QTest::mousePress(&canvas, Qt::LeftButton, {}, centre);
    QTest::mouseMove(&canvas, centre + QPoint(12, 0));
    QTest::mouseMove(&canvas, centre + QPoint(30, 0));
    ASSERT_TRUE(canvas.draggingTableId());
    EXPECT_EQ(*canvas.draggingTableId(), "customers");
    for (const auto& shown : canvas.displayedTables()) { // the node follows the pointer
        if (shown.name == "customers") {
            EXPECT_EQ(shown.position, (Point{215, 200}));
        }
    }
    EXPECT_EQ(state.selectedTable()->name, "customers");
    EXPECT_EQ(stored.count(), 0);
    QTest::mouseRelease(&canvas, Qt::LeftButton, {}, centre + QPoint(30, 0));
    EXPECT_EQ(stored.count(), 1);
    EXPECT_EQ(state.tablePositions().at("customers"), (Point{215, 200}));
    EXPECT_FALSE(canvas.draggingTableId());

    // Under 10 points: a click that selects and moves nothing.
    state.setSelectedTable(std::nullopt);
    const QPoint moved = view(215, 200);
    drag(moved, moved + QPoint(6, 5));
    EXPECT_EQ(stored.count(), 1);
    ASSERT_TRUE(state.selectedTable());
    EXPECT_EQ(state.selectedTable()->name, "customers");
}

TEST_F(CanvasTest, ABackgroundDragPansAndABackgroundClickClearsTheSelection) {
    place("customers", 100, 100);
    place("orders", 100, 400);
    place("notes", 100, 600);
    state.setPanOffset({10, 10});
    state.setSelectedTable(table("orders"));

    drag({800, 300}, {830, 280});
    EXPECT_EQ(state.panOffset(), (Size{40, -10}));
    EXPECT_EQ(canvas.dragOffset(), QSizeF(0, 0));
    EXPECT_TRUE(state.selectedTable()); // a pan keeps the selection

    drag({800, 300}, {805, 303});
    EXPECT_EQ(state.panOffset(), (Size{40, -10}));
    EXPECT_FALSE(state.selectedTable());
}

TEST_F(CanvasTest, ZoomsIntoAMarqueeAlongASpring) {
    state.setZoomLevel(2);
    state.setPanOffset({100, 50});
    canvas.zoomToRect(canvas::marqueeRect({300, 250}, {500, 350}), {880, 680});
    EXPECT_TRUE(waitForView(4, {-160, -160}));
}

TEST_F(CanvasTest, MarqueeModeZoomsOnlyIntoLargeEnoughRectanglesAndAlwaysEnds) {
    struct Case {
        QPoint from, to;
        bool zooms;
    } cases[] = {{{300, 200}, {321, 221}, true}, {{300, 100}, {320, 400}, false}};
    for (const auto& c : cases) {
        state.setZoomLevel(1);
        state.setPanOffset({0, 0});
        canvas.setMarqueeZoomActive(true);
        QSignalSpy ended(&canvas, &ERDCanvasView::marqueeZoomActiveChanged);
        drag(c.from, c.to);
        EXPECT_FALSE(canvas.isMarqueeZoomActive());
        EXPECT_EQ(ended.count(), 1);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !canvas.marqueeRect(); }, 1000)); // after the fade
        if (c.zooms) // to the limit: 21 points would be magnified far beyond it
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return state.zoomLevel() == ERDCanvasView::maximumZoom; }, 3000));
        else
            EXPECT_FALSE(QTest::qWaitFor([&] { return state.zoomLevel() != 1; }, 300));
    }

    // A click in marquee mode ends it and selects nothing, even on a table.
    place("customers", 300, 300);
    state.setSelectedTable(std::nullopt);
    state.setZoomLevel(1);
    state.setPanOffset({0, 0});
    canvas.setMarqueeZoomActive(true);
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, view(300, 300));
    EXPECT_FALSE(canvas.isMarqueeZoomActive());
    EXPECT_FALSE(state.selectedTable());
}

TEST_F(CanvasTest, EscapeIsHandledOnlyInMarqueeMode) {
    QKeyEvent outside(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&canvas, &outside);
    EXPECT_FALSE(outside.isAccepted());

    canvas.setMarqueeZoomActive(true);
    QKeyEvent inside(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&canvas, &inside);
    EXPECT_TRUE(inside.isAccepted());
    EXPECT_FALSE(canvas.isMarqueeZoomActive());
}

TEST_F(CanvasTest, APinchCommitsItsZoomWithinItsOwnLimits) {
    struct Case {
        double magnification, committed;
    } cases[] = {{1.5, 1.5}, {5.0, 3.0}, {0.1, 0.25}};
    for (const auto& c : cases) {
        state.setZoomLevel(1);
        auto send = [&](Qt::NativeGestureType type, double value) {
            QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, QPointF(100, 100),
                                      QPointF(100, 100), QPointF(100, 100), value, QPointF(), 0);
            QApplication::sendEvent(&canvas, &event);
        };
        send(Qt::BeginNativeGesture, 0);
        send(Qt::ZoomNativeGesture, c.magnification - 1);
        EXPECT_DOUBLE_EQ(canvas.magnifyBy(), c.magnification);
        EXPECT_DOUBLE_EQ(canvas.effectiveZoom(), c.magnification);
        send(Qt::EndNativeGesture, 0);
        EXPECT_DOUBLE_EQ(state.zoomLevel(), c.committed) << c.magnification;
        EXPECT_EQ(canvas.magnifyBy(), 1.0);
    }
}

TEST_F(CanvasTest, CtrlWheelZoomsAboutThePointerAndTheWheelPans) {
    state.setZoomLevel(1);
    state.setPanOffset({20, 30});
    const QPointF pointer(400, 300);
    const QPointF under = canvas.toDiagram(pointer);
    QWheelEvent zoomIn(pointer, canvas.mapToGlobal(pointer), QPoint(), QPoint(0, 120), Qt::NoButton,
                       Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&canvas, &zoomIn);
    EXPECT_GT(state.zoomLevel(), 1.1);
    EXPECT_NEAR(canvas.toDiagram(pointer).x(), under.x(), 1e-9);
    EXPECT_NEAR(canvas.toDiagram(pointer).y(), under.y(), 1e-9);

    for (int i = 0; i < 100; ++i) // held at the limit
        QApplication::sendEvent(&canvas, &zoomIn);
    EXPECT_DOUBLE_EQ(state.zoomLevel(), ERDCanvasView::maximumZoom);

    const Size before = state.panOffset();
    QWheelEvent scroll(pointer, canvas.mapToGlobal(pointer), QPoint(0, -30), QPoint(0, -120), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&canvas, &scroll);
    EXPECT_EQ(state.panOffset(), (Size{before.width, before.height - 30}));
}

TEST_F(CanvasTest, PaintsHeaderAndBodyColoursInBothAppearances) {
    place("customers", 300, 200);
    place("orders", 800, 200);
    place("notes", 300, 500);
    state.setSelectedTable(std::nullopt);
    const TableSchema& customers = table("customers");
    const QRectF node = canvas::tableNodeRect(customers, TableDetail::all, {300, 200});
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        QPalette palette = canvas.palette();
        palette.setColor(QPalette::Window,
                         appearance == Appearance::dark ? QColor(30, 30, 30) : QColor(240, 240, 240));
        canvas.setPalette(palette);
        const QImage image = canvas.grab().toImage();
        // Away from the text: the header band's right part, the body's bottom margin.
        const QColor header = image.pixelColor(QPointF(node.right() - 30, node.top() + 4).toPoint());
        const QColor body = image.pixelColor(QPointF(node.center().x(), node.bottom() - 6).toPoint());
        EXPECT_EQ(header.rgb(), ui::tableHeaderColor(customers.color, appearance).rgb());
        EXPECT_EQ(body.rgb(), ui::tableFillColor(customers.color, appearance).rgb());
    }
}

TEST(ZoomControls, AskForStepsAndTheLabelTruncates) {
    ZoomControlsView controls;
    QSignalSpy requested(&controls, &ZoomControlsView::zoomStepRequested);
    auto click = [&](const QString& help) {
        for (auto* button : controls.findChildren<QToolButton*>())
            if (button->toolTip() == help)
                button->click();
    };
    controls.setZoomLevel(0.15);
    click("Zoom Out (10%)");
    click("Zoom In (10%)");
    ASSERT_EQ(requested.count(), 2);
    EXPECT_EQ(requested[0][0].toInt(), -1);
    EXPECT_EQ(requested[1][0].toInt(), 1);

    EXPECT_EQ(ZoomControlsView::zoomText(0.29), "28%");
    EXPECT_EQ(ZoomControlsView::zoomText(1.0), "100%");
    QStringList helps;
    for (auto* button : controls.findChildren<QToolButton*>())
        helps << button->toolTip();
    EXPECT_EQ(helps, (QStringList{"Marquee Zoom - Click and drag to zoom into selection", "Zoom Out (10%)",
                                  "Click for zoom presets", "Zoom In (10%)",
                                  "Zoom to fit entire diagram (Ctrl+0)", "Reset to 100% zoom"}));
}

TEST(Marquee, RectangleValidityAndSizeLabel) {
    struct Case {
        QPointF a, b;
        bool valid;
        std::optional<QString> label;
    } cases[] = {
        {{0, 0}, {21, 21}, true, std::nullopt},  {{0, 0}, {20, 300}, false, std::nullopt},
        {{100, 30}, {0, 0}, true, std::nullopt}, {{10, 10}, {71.9, 51.5}, true, QString("61 \u00D7 41")},
        {{0, 0}, {15, 15}, false, std::nullopt},
    };
    for (const auto& c : cases) {
        const QRectF rect = canvas::marqueeRect(c.a, c.b);
        EXPECT_EQ(canvas::isValidMarquee(rect), c.valid) << rect.width() << "x" << rect.height();
        EXPECT_EQ(canvas::marqueeSizeLabel(rect), c.label);
    }
}

// A step goes from where the view is heading: within the limits, and from a running spring's end,
// so a step taken while the view still moves never leaves that move half done.
TEST_F(CanvasTest, ZoomStepsGoFromWhereTheViewIsHeading) {
    const struct {
        double zoom;
        int steps;
        double expected;
    } cases[] = {{1.0, 1, 1.1}, {1.0, -1, 0.9}, {0.15, -1, 0.1}, {3.95, 1, 4.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zoom);
        state.setZoomLevel(c.zoom);
        state.setPanOffset({30, 40});
        canvas.stepZoom(c.steps);
        EXPECT_NEAR(canvas.targetZoom(), c.expected, 1e-9);
        ASSERT_TRUE(waitForView(c.expected, {30, 40}));
    }

    // Back home from 150 % and a shifted view; a step while the spring is still under way.
    state.setZoomLevel(1.5);
    state.setPanOffset({-300, 200});
    canvas.animateView(1.0, {0, 0}, 0.5, 0.8);
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.zoomLevel() < 1.45; }, 3000));
    ASSERT_TRUE(canvas.isAnimating());
    canvas.stepZoom(1);
    EXPECT_NEAR(canvas.targetZoom(), 1.1, 1e-9);
    EXPECT_EQ(canvas.targetPan(), (Size{0, 0}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !canvas.isAnimating(); }, 5000));
    EXPECT_NEAR(state.zoomLevel(), 1.1, 1e-9);
    EXPECT_EQ(state.panOffset(), (Size{0, 0}));
}

// A click on a table fades the selected look over from the table selected before, along the
// selection's spring; a selection made elsewhere (the sidebar, the data browser) shows at once.
TEST_F(CanvasTest, AClickedTableTakesOnItsSelectedLookAlongASpring) {
    place("customers", 300, 200);
    place("orders", 800, 200);
    const QColor accent = ui::accentColor(Appearance::light);
    // A pixel inside the selection ring, on the middle of the node's left border.
    const auto onRing = [&](const char* name) {
        const QRectF node = canvas::tableNodeRect(table(name), TableDetail::all,
                                                  {name == std::string("orders") ? 800. : 300., 200});
        return canvas.grab().toImage().pixelColor(QPointF(node.left(), node.center().y()).toPoint()).rgb();
    };
    state.setSelectedTable(table("customers"));
    EXPECT_EQ(onRing("customers"), accent.rgb());
    EXPECT_FALSE(canvas.isAnimating());

    QTest::mouseClick(&canvas, Qt::LeftButton, {}, view(800, 200));
    ASSERT_TRUE(state.selectedTable());
    EXPECT_EQ(state.selectedTable()->name, "orders"); // the selection itself changes at once
    EXPECT_TRUE(canvas.isAnimating());
    EXPECT_NE(onRing("orders"), accent.rgb());    // not yet ringed
    EXPECT_EQ(onRing("customers"), accent.rgb()); // still ringed
    ASSERT_TRUE(QTest::qWaitFor([&] { return !canvas.isAnimating(); }, 5000));
    EXPECT_EQ(onRing("orders"), accent.rgb());
    EXPECT_NE(onRing("customers"), accent.rgb());

    state.setSelectedTable(table("customers"));
    EXPECT_FALSE(canvas.isAnimating());
    EXPECT_EQ(onRing("customers"), accent.rgb());
    EXPECT_NE(onRing("orders"), accent.rgb());
}

// While marquee zoom is on, the toggle's face is tinted blue and its label runs from blue to
// purple; while it is off, the face is grey and the label takes the primary colour.
TEST(ZoomControls, TheMarqueeToggleIsTintedWhileActive) {
    ZoomControlsView controls;
    controls.resize(controls.sizeHint());
    QToolButton* toggle = nullptr;
    for (auto* button : controls.findChildren<QToolButton*>())
        if (button->toolTip().startsWith("Marquee"))
            toggle = button;
    ASSERT_TRUE(toggle);
    // Pixels of the toggle, by kind: the face near its top-left corner, and the label's pixels
    // (clearly darker than the face).
    const auto look = [&](bool active) {
        controls.setMarqueeZoomActive(active);
        controls.resize(controls.sizeHint());
        controls.layout()->activate();
        // Over white, as over the light material: the face is translucent.
        QImage image(toggle->size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter(&image).drawPixmap(0, 0, toggle->grab());
        struct {
            QColor face;
            int colouredLabelPixels = 0, greyLabelPixels = 0;
        } result;
        result.face = image.pixelColor(3, 3);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (result.face.lightness() - pixel.lightness() < 25)
                    continue; // the face, or the white around its rounded corners
                const int hue = pixel.hslHue();
                if (pixel.hslSaturation() > 100 && hue >= 200 && hue <= 300)
                    ++result.colouredLabelPixels;
                else if (pixel.hslSaturation() < 40)
                    ++result.greyLabelPixels;
            }
        return result;
    };
    const auto on = look(true);
    EXPECT_GT(on.face.blue(), on.face.red() + 10);
    EXPECT_GT(on.colouredLabelPixels, 40); // symbol and "Select"
    EXPECT_EQ(on.greyLabelPixels, 0);
    const auto off = look(false);
    EXPECT_LT(std::abs(off.face.blue() - off.face.red()), 10);
    EXPECT_EQ(off.colouredLabelPixels, 0);
    EXPECT_GT(off.greyLabelPixels, 10);
}

// A corner handle's glow is a blur: seen at four pixels a point, it fades smoothly pixel by pixel
// outside the disc, with no steps, and is gone within a few blur radii.
TEST(Marquee, TheCornerHandlesGlowIsBlurred) {
    QImage image(160, 160, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.scale(4, 4);
        QLinearGradient gradient;
        gradient.setColorAt(0, Qt::blue);
        gradient.setColorAt(1, QColor(128, 0, 255));
        canvas::paintCornerHandle(painter, {20, 20}, gradient, 1);
    }
    // Rightwards from the centre, from 9 points (just outside the 8-point disc) to 12.
    for (int x = 4 * 29; x < 4 * 32; ++x)
        EXPECT_GT(qAlpha(image.pixel(x, 80)), qAlpha(image.pixel(x + 1, 80))) << x;
    EXPECT_GT(qAlpha(image.pixel(4 * 29, 80)), 30);
    EXPECT_LT(qAlpha(image.pixel(4 * 38, 80)), 3);
}

// Seen from afar a node shows its name at a legible size over its overview form instead of bars
// of its texts; close up it shows its full form, and no name is written over it.
TEST_F(CanvasTest, FromAfarANodeShowsItsNameLegibly) {
    place("customers", 300, 200);
    place("orders", 2000, 2000);
    place("notes", 2000, 200);
    state.setSelectedTable(std::nullopt);
    // The darkest ink around the node: how many pixels and how tall a band of rows.
    const auto ink = [&](double zoom) {
        state.setZoomLevel(zoom);
        state.setPanOffset({0, 0});
        const QImage image = canvas.grab().toImage();
        const QRect around = QRectF(QPointF(300 - 150, 200 - 60) * zoom, QSizeF(300, 120) * zoom)
                                 .adjusted(-40, -20, 40, 20)
                                 .toAlignedRect();
        int pixels = 0, top = image.height(), bottom = -1;
        for (int y = around.top(); y <= around.bottom(); ++y)
            for (int x = around.left(); x <= around.right(); ++x)
                if (QColor(image.pixel(x, y)).lightness() < 80) {
                    ++pixels;
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        return std::pair{pixels, bottom - top + 1};
    };
    const auto [farPixels, farHeight] = ink(0.3);
    EXPECT_GT(farPixels, 60);
    EXPECT_GE(farHeight, 7);  // "customers": small letters and a t, of a 12-pixel font
    EXPECT_LE(farHeight, 20); // one line of them
    const auto [nearPixels, nearHeight] = ink(1.0);
    EXPECT_GT(nearPixels, 100); // the full form's own texts
    EXPECT_GT(nearHeight, 20);  // on every row
}

// While the tables are filtered, the tables left out fade and the columns found are tinted;
// clearing the filter draws everything as before.
TEST_F(CanvasTest, AFilterFadesTheTablesLeftOutAndMarksTheColumnsFound) {
    place("customers", 300, 200);
    place("orders", 800, 200);
    place("notes", 300, 500);
    state.setSelectedTable(std::nullopt);
    const QRectF customers = canvas::tableNodeRect(table("customers"), TableDetail::all, {300, 200});
    const QRectF notes = canvas::tableNodeRect(table("notes"), TableDetail::all, {300, 500});
    // The header's right part, and the right part of the first column's row (away from texts).
    const auto header = [&](const QImage& image, const QRectF& node) {
        return image.pixel(QPointF(node.right() - 30, node.top() + 4).toPoint());
    };
    const auto firstRow = [&](const QImage& image, const QRectF& node) {
        return QColor(image.pixel(QPointF(node.center().x() + 20, node.top() + 32 + 4).toPoint()));
    };
    const QImage before = canvas.grab().toImage();
    EXPECT_EQ(header(before, customers),
              ui::tableHeaderColor(table("customers").color, Appearance::light).rgb());

    state.setTableFilter("BOD"); // notes.body
    const QImage filtered = canvas.grab().toImage();
    EXPECT_NE(header(filtered, customers), header(before, customers));
    EXPECT_EQ(header(filtered, notes), header(before, notes)); // found: not faded
    const QColor marked = firstRow(filtered, notes), plain = firstRow(before, notes);
    EXPECT_NE(marked.rgb(), plain.rgb());
    EXPECT_GT(marked.blue() - marked.red(), plain.blue() - plain.red()); // towards the accent's blue

    state.setTableFilter("");
    EXPECT_EQ(canvas.grab().toImage(), before);
}

// A table's context menu is about that table: a right-click on it selects it first; one on the
// background keeps the selection.
TEST_F(CanvasTest, ARightClickOnATableSelectsItForItsMenu) {
    place("customers", 300, 200);
    place("orders", 800, 200);
    state.setSelectedTable(table("customers"));
    const auto rightClick = [&](QPoint point) {
        QContextMenuEvent menu(QContextMenuEvent::Mouse, point, canvas.mapToGlobal(point));
        QApplication::sendEvent(&canvas, &menu);
    };
    rightClick(view(800, 200));
    ASSERT_TRUE(state.selectedTable());
    EXPECT_EQ(state.selectedTable()->name, "orders");
    rightClick(view(550, 500));
    ASSERT_TRUE(state.selectedTable());
    EXPECT_EQ(state.selectedTable()->name, "orders");
}

// A focus fades out the tables it leaves out, where they stood, and Show All fades them in again,
// while the tables that stay travel.
TEST_F(CanvasTest, TablesLeavingAndComingWithAFocusFade) {
    place("notes", 900, 300);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !canvas.isAnimating(); }, 5000));
    const auto pixelAt = [&](QPointF diagramPoint) {
        const QImage image = canvas.grab().toImage();
        return image.pixelColor((diagramPoint * canvas.effectiveZoom() + canvas.effectiveOffset()).toPoint());
    };
    const QColor shown = pixelAt({900, 300});
    QSignalSpy relaid(&state, &AppState::relayoutFinished);
    ASSERT_TRUE(state.focusOn("orders", 1));
    ASSERT_TRUE(relaid.wait(10000));
    ASSERT_TRUE(canvas.presence().isRunning());
    ASSERT_EQ(canvas.presence().leaving().size(), 1u);
    EXPECT_EQ(canvas.presence().leaving().front().table.name, "notes");
    EXPECT_GT(canvas.presence().leavingPresence(), 0.5); // it has only begun
    const QColor fading = pixelAt({900, 300});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !canvas.isAnimating(); }, 5000));
    const QColor gone = pixelAt({900, 300});
    EXPECT_NE(fading, gone);
    EXPECT_EQ(gone.rgb(), ui::diagramBackgroundColor(Appearance::light).rgb());
    EXPECT_TRUE(canvas.presence().leaving().empty());

    state.showAll();
    ASSERT_TRUE(canvas.presence().isRunning());
    EXPECT_LT(canvas.presence().presence(table("notes").id), 0.5);
    EXPECT_EQ(canvas.presence().presence(table("orders").id), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !canvas.isAnimating(); }, 5000));
    EXPECT_EQ(pixelAt({900, 300}), shown);
}

// A diagram with much to paint is painted ahead on a worker while the view travels: the canvas
// shows the last frame moved into place meanwhile, and the frame it comes to rest on is exactly the
// one the UI thread paints itself. A canvas destroyed with a frame in the making waits for it.
TEST(CanvasPaintingAhead, TheFrameAtRestIsTheOnePaintedOnTheUiThread) {
    TempDir dir;
    std::string sql = "CREATE TABLE t0(id INTEGER PRIMARY KEY);";
    constexpr int tables = 160; // with their 159 relationships, enough to paint ahead
    for (int i = 1; i < tables; ++i)
        sql += "CREATE TABLE t" + std::to_string(i) + "(id INTEGER PRIMARY KEY, up INTEGER REFERENCES t" +
               std::to_string(i - 1) + "(id));";
    test::runSql(dir.file("chain.db"), sql);
    AppState state;
    ASSERT_TRUE(test::openSeeded(state, dir.file("chain.db")));
    ASSERT_GE(state.schema()->tables.size() + state.schema()->relationships.size(),
              ERDCanvasView::paintAheadWork);

    ERDCanvasView canvas(state);
    canvas.resize(900, 600);
    ASSERT_TRUE(test::showFitted(state, canvas));

    canvas.animateView(state.zoomLevel() * 3, {-400, -300}, 0.3, 1);
    bool pending = false;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            pending = pending || canvas.isFramePending();
            return !canvas.isAnimating();
        },
        10000));
    EXPECT_TRUE(pending);
    const QImage ahead = canvas.grab().toImage();
    EXPECT_FALSE(canvas.isFramePending());

    ERDCanvasView fresh(state); // its first frame is painted on the UI thread
    fresh.resize(900, 600);
    const QImage painted = fresh.grab().toImage();
    ASSERT_EQ(ahead.size(), painted.size());
    EXPECT_TRUE(ahead == painted);

    {
        ERDCanvasView leaving(state);
        leaving.resize(900, 600);
        leaving.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&leaving));
        leaving.animateView(state.zoomLevel() / 2, {0, 0}, 0.3, 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return leaving.isFramePending(); }, 10000));
    }
}

// A drag step routes only the dragged table's edges again: at every step the routes are those of
// the whole diagram routed anew, a self reference and edges from and to the table included.
TEST(CanvasDragRoutes, EachStepAndTheDropRouteAsTheWholeDiagram) {
    TempDir dir;
    test::runSql(dir.file("hub.db"),
                 "CREATE TABLE hub(id INTEGER PRIMARY KEY, parent INTEGER REFERENCES hub(id),"
                 "  home INTEGER REFERENCES home(id));"
                 "CREATE TABLE home(id INTEGER PRIMARY KEY);"
                 "CREATE TABLE a(id INTEGER PRIMARY KEY, hub INTEGER REFERENCES hub(id));"
                 "CREATE TABLE b(hub INTEGER REFERENCES hub(id), a INTEGER REFERENCES a(id));");
    AppState state;
    ASSERT_TRUE(test::openSeeded(state, dir.file("hub.db")));
    ERDCanvasView canvas(state);
    canvas.resize(1000, 700);
    ASSERT_TRUE(test::showFitted(state, canvas));
    state.setZoomLevel(1);
    state.setPanOffset({500, 350});
    ASSERT_TRUE(test::placeTable(state, canvas, "hub", 0, 0));

    const auto routedAnew = [&] {
        return routeEdges(state.schema()->relationships, canvas.displayedTables(), state.layoutDirection(),
                          state.tableDetail(), AppState::edgeCornerRadius);
    };
    const QPoint from(500, 350);
    QTest::mousePress(&canvas, Qt::LeftButton, {}, from);
    for (QPoint step : {QPoint(20, 0), QPoint(40, 300), QPoint(-400, 320), QPoint(-420, -250)}) {
        QTest::mouseMove(&canvas, from + step);
        ASSERT_TRUE(canvas.draggingTableId());
        const std::vector<RoutedEdge> shown = canvas.displayedEdges();
        ASSERT_EQ(shown.size(), 5u);
        EXPECT_TRUE(shown == routedAnew()) << step.x() << "," << step.y();
    }
    // Dropped a little beyond the last step: the table stays where it was dropped, as stored, and
    // the diagram kept from the drag routes as the whole diagram.
    const auto hub = [&] {
        return state.displayedPosition(
            *std::find_if(state.schema()->tables.begin(), state.schema()->tables.end(),
                          [](const TableSchema& table) { return table.name == "hub"; }));
    };
    const Point before = hub();
    QTest::mouseRelease(&canvas, Qt::LeftButton, {}, from + QPoint(-430, -240));
    ASSERT_FALSE(canvas.draggingTableId());
    const Point dropped = hub();
    EXPECT_DOUBLE_EQ(dropped.x, before.x - 430);
    EXPECT_DOUBLE_EQ(dropped.y, before.y - 240);
    for (const auto& table : canvas.displayedTables())
        EXPECT_EQ(table.position, state.displayedPosition(table)) << table.name;
    EXPECT_TRUE(canvas.displayedEdges() == routedAnew());
}
