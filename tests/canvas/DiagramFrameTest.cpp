#include "canvas/DiagramFrame.h"

#include "canvas/FrameTiles.h"
#include "drawing/TableNodePainter.h"
#include "layout/EdgeRouter.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace ketterly;
using namespace ketterly::canvas;

namespace {

TableSchema tableAt(const std::string& name, double x, double y) {
    TableSchema table;
    table.name = table.id = name;
    ColumnSchema id;
    id.id = id.name = "id";
    id.type = "INTEGER";
    table.columns.push_back(id);
    table.position = {x, y};
    return table;
}

ShownDiagram diagramOf(std::vector<TableSchema> tables) {
    ShownDiagram diagram;
    diagram.schema =
        std::make_shared<const DatabaseSchema>(DatabaseSchema{std::move(tables), {}, "frame.db"});
    for (const auto& table : diagram.tables()) {
        diagram.centres.push_back(table.position);
        diagram.nodes.push_back(tableNodeRect(table, TableDetail::all, {table.position.x, table.position.y}));
    }
    return diagram;
}

} // namespace

// The view shows the diagram points from (0, 0) to (1000, 600). A node is in view when it or its
// shadow meets that area.
TEST(DiagramFrame, OnlyTheTablesInViewArePainted) {
    const QRectF visible(0, 0, 1000, 600);
    const double shadow = tableNodeShadowMargin();
    const ShownDiagram probe = diagramOf({tableAt("probe", 0, 0)});
    const double halfWidth = probe.nodes[0].width() / 2;
    struct Case {
        const char* what;
        double x;
        bool inView;
    } cases[] = {
        {"inside", 500, true},
        {"half outside on the left", 0, true},
        {"only its shadow meets the view", -halfWidth - shadow / 2, true},
        {"just beyond its shadow", -halfWidth - shadow - 1, false},
        {"far to the right", 5000, false},
    };
    for (const auto& c : cases) {
        const ShownDiagram diagram = diagramOf({tableAt("t", c.x, 300)});
        EXPECT_EQ(tablesInView(diagram, visible).size(), c.inView ? 1u : 0u) << c.what;
    }

    // A frame of two tables, one in view: only its picture is drawn.
    auto diagram =
        std::make_shared<ShownDiagram>(diagramOf({tableAt("near", 500, 300), tableAt("far", 5000, 300)}));
    FrameScene scene;
    scene.canvas = QRect(0, 0, 1000, 600);
    scene.pixels = scene.canvas.size();
    scene.visible = visible;
    scene.diagram = diagram;
    for (std::size_t index : tablesInView(*diagram, visible))
        scene.nodes.push_back({index, 1, 0, {}});
    NodePictures pictures;
    QImage frame(scene.pixels, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&frame);
        paintFrame(painter, frame, scene, pictures, nullptr);
    }
    const NodeLook plain{NodeForm::full, false, {}};
    EXPECT_TRUE(pictures.kept(diagram->tables()[0], plain, scene.style, 1));
    EXPECT_FALSE(pictures.kept(diagram->tables()[1], plain, scene.style, 1));
    // The near table is on the frame: its header's colour differs from the background's.
    EXPECT_NE(frame.pixelColor(500, diagram->nodes[0].top() + 5), frame.pixelColor(500, 20));
}

namespace {

// Eight by five tables, each referencing the one to its right and the one below, so that edges
// and nodes cross every tile border of the frames below.
std::shared_ptr<ShownDiagram> tiledDiagram() {
    std::vector<TableSchema> tables;
    std::vector<ForeignKeyInfo> keys;
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 8; ++column) {
            const std::string name = "t" + std::to_string(row) + "_" + std::to_string(column);
            tables.push_back(tableAt(name, 150 + 330 * column, 120 + 260 * row));
            for (const auto& [r, c] : {std::pair{row, column + 1}, std::pair{row + 1, column}})
                if (r < 5 && c < 8)
                    keys.push_back(
                        {name + "->", name, "id", "t" + std::to_string(r) + "_" + std::to_string(c), "id"});
        }
    auto diagram = std::make_shared<ShownDiagram>(diagramOf(tables));
    diagram->edges = routeEdges(keys, diagram->tables(), LayoutDirection::topToBottom, TableDetail::all, 8);
    diagram->serial = 1;
    return diagram;
}

FrameScene sceneOf(std::shared_ptr<ShownDiagram> diagram, double zoom, QPointF offset, double ratio = 1) {
    FrameScene scene;
    scene.canvas = QRect(0, 0, 1200, 800);
    scene.pixels = scene.canvas.size() * ratio;
    scene.style.devicePixelRatio = ratio;
    scene.zoom = zoom;
    scene.offset = offset;
    scene.visible = QRectF(-offset / zoom, QSizeF(scene.canvas.size()) / zoom);
    scene.diagram = diagram;
    scene.diagramSerial = diagram->serial;
    for (std::size_t index : tablesInView(*diagram, FrameTiles::reach(scene.visible, zoom)))
        scene.nodes.push_back({index, 1, 0, {}});
    return scene;
}

QImage paintedFrame(const FrameScene& scene, NodePictures& pictures, FrameTiles* tiles) {
    QImage frame(scene.pixels, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(scene.style.devicePixelRatio);
    QPainter painter(&frame);
    paintFrame(painter, frame, scene, pictures, nullptr, tiles);
    return frame;
}

// The largest difference of a colour channel between the two frames.
int largestDifference(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (int shift : {0, 8, 16, 24})
                largest = std::max(largest, std::abs(int((p >> shift) & 0xff) - int((q >> shift) & 0xff)));
        }
    return largest;
}

} // namespace

// Put together from tiles, a frame shows what it shows painted whole: the nodes up close, the
// overview form with its names from afar, and the edges, at offsets of whole and part pixels, whether
// its tiles are painted as bands, one by one or not at all, and when none is kept, as two bands of its
// own rows. So does a frame that tiles do not serve (the view travelling, tables fading), painted in
// two bands side by side without keeping a tile.
TEST(FrameTiles, AFrameFromTilesOrBandsShowsWhatTheWholeFrameShows) {
    const auto diagram = tiledDiagram();
    enum class Motion { none, travelling, fading };
    struct Case {
        const char* what;
        double zoom;
        QPointF offset;
        double ratio;
        Motion motion = Motion::none;
    } cases[] = {
        {"up close", 1, {-137, -61}, 1},
        {"up close, part pixels", 1.25, {-301.4, 23.7}, 1},
        {"up close, 1.25 device pixels a point", 1, {-80.3, -40.6}, 1.25},
        {"from afar, names over the overview form", 0.2, {40.5, 30.25}, 1},
        {"travelling, up close, part pixels", 1, {-130.4, -77.6}, 1, Motion::travelling},
        {"travelling at half size, 1.3 device pixels a point", 0.5, {-30, -20}, 1.3, Motion::travelling},
        {"fading, from afar", 0.1, {13.25, 7.5}, 1, Motion::fading},
        {"fading, 1.3 device pixels a point", 1, {-101.5, -99}, 1.3, Motion::fading},
    };
    for (const auto& c : cases) {
        NodePictures pictures;
        FrameTiles tiles;
        // Its own rows in bands; the same view again, its tiles painted as bands; a pan by a tile, a
        // column of them painted one by one; the same again, none painted.
        for (const QPointF pan : {QPointF(0, 0), QPointF(0, 0), QPointF(-256, 0), QPointF(-256, 0)}) {
            FrameScene scene = sceneOf(diagram, c.zoom, c.offset + pan, c.ratio);
            scene.travelling = c.motion == Motion::travelling;
            scene.animating = c.motion == Motion::fading;
            if (c.motion == Motion::fading)
                scene.nodes[0].opacity = scene.nodes[1].opacity = 0.5;
            ASSERT_EQ(FrameTiles::serves(scene), c.motion == Motion::none) << c.what;
            const QImage whole = paintedFrame(scene, pictures, nullptr);
            EXPECT_LE(largestDifference(whole, paintedFrame(scene, pictures, &tiles)), 2)
                << c.what << ", " << tiles.paintedTiles() << " of " << tiles.shownTiles() << " tiles painted";
            if (c.motion != Motion::none) {
                EXPECT_EQ(tiles.shownTiles(), 0) << c.what;
            }
        }
        EXPECT_EQ(tiles.paintedTiles(), 0) << c.what;
    }
}

// A view that stays paints its tiles once (those lying wholly inside its first frame are cut from
// that frame); a pan by whole pixels then paints only the tiles it brings into view, and a zoom shown
// before finds its tiles again. A change in how a table looks paints only the tiles that show it; a
// pan by part of a pixel or another selected table first paints only what it shows, keeping no tile,
// and then the tiles not wholly inside that frame, and those inside that show what changed since.
TEST(FrameTiles, OnlyWhatComesIntoViewOrChangesIsPaintedAgain) {
    const auto diagram = tiledDiagram();
    NodePictures pictures;
    FrameTiles tiles;
    const auto paint = [&](const FrameScene& scene) {
        paintedFrame(scene, pictures, &tiles);
        return tiles.paintedTiles();
    };
    const auto paintsOnlyItsView = [&](const FrameScene& scene) {
        return paint(scene) == 0 && tiles.shownTiles() == 0;
    };
    // 1200 by 800 points from (100, 100) on: six columns and four rows of 256-point tiles, painted
    // once the view stays, but for the four by two that lay wholly inside the first frame.
    EXPECT_TRUE(paintsOnlyItsView(sceneOf(diagram, 1, {-100, -100})));
    EXPECT_EQ(paint(sceneOf(diagram, 1, {-100, -100})), 16);
    EXPECT_EQ(tiles.shownTiles(), 24);
    EXPECT_EQ(paint(sceneOf(diagram, 1, {-110, -103})), 0) << "a pan within the tiles shown";
    EXPECT_EQ(paint(sceneOf(diagram, 1, {-100 - 256, -100})), 4) << "a pan by a tile: one column of four";
    EXPECT_TRUE(paintsOnlyItsView(sceneOf(diagram, 0.5, {0, 0}))) << "another zoom";
    EXPECT_EQ(paint(sceneOf(diagram, 1, {-100, -100})), 0) << "back to the zoom before";
    EXPECT_EQ(tiles.shownTiles(), 24);
    EXPECT_TRUE(paintsOnlyItsView(sceneOf(diagram, 1, {-100.5, -100}))) << "half a pixel";

    FrameScene fading = sceneOf(diagram, 1, {-100, -100});
    fading.nodes[0].opacity = 0.5; // t0_0, wholly within the first tile
    EXPECT_EQ(paint(fading), 1);
    FrameScene selected = sceneOf(diagram, 1, {-100, -100});
    selected.selected = diagram->tables()[0];
    EXPECT_TRUE(paintsOnlyItsView(selected));
    EXPECT_EQ(paint(selected), 16);

    // A table that fades between a look's first frame and the next: the tiles showing it are painted
    // again, and the frame shows what the whole frame shows.
    EXPECT_TRUE(paintsOnlyItsView(sceneOf(diagram, 1, {-100.25, -100})));
    FrameScene faded = sceneOf(diagram, 1, {-100.25, -100});
    for (auto& node : faded.nodes)
        if (diagram->tables()[node.index].name == "t1_2")
            node.opacity = 0.5;
    const QImage whole = paintedFrame(faded, pictures, nullptr);
    EXPECT_LE(largestDifference(whole, paintedFrame(faded, pictures, &tiles)), 2);
    EXPECT_GT(tiles.paintedTiles(), 16);
}

// Only still frames come from tiles, and only where a tile is a whole number of device pixels; the
// others are painted in bands unless a table is dragged, lifted or leaving.
TEST(FrameTiles, ServesOnlyStillFramesOfWholePixels) {
    const auto diagram = tiledDiagram();
    const FrameScene still = sceneOf(diagram, 1, {0, 0});
    EXPECT_TRUE(FrameTiles::serves(still));
    struct Case {
        const char* what;
        std::function<void(FrameScene&)> change;
        bool serves, bands;
    } cases[] = {
        {"a table dragged", [](FrameScene& s) { s.dragging = "t0_0"; }, false, false},
        {"a table lifted", [](FrameScene& s) { s.lifted = s.nodes[0]; }, false, false},
        {"the view travelling", [](FrameScene& s) { s.travelling = true; }, false, true},
        {"tables fading or gliding", [](FrameScene& s) { s.animating = true; }, false, true},
        {"a table leaving",
         [&](FrameScene& s) {
             s.leaving.push_back({diagram->tables()[0], diagram->nodes[0]});
         },
         false, false},
        {"1.25 device pixels a point", [](FrameScene& s) { s.style.devicePixelRatio = 1.25; }, true, true},
        {"1.3 device pixels a point", [](FrameScene& s) { s.style.devicePixelRatio = 1.3; }, false, true},
    };
    for (const auto& c : cases) {
        FrameScene scene = still;
        c.change(scene);
        EXPECT_EQ(FrameTiles::serves(scene), c.serves) << c.what;
        EXPECT_EQ(FrameTiles::bandsServe(scene), c.bands) << c.what;
    }
}
