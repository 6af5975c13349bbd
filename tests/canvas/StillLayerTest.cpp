#include "canvas/StillLayer.h"

#include "ui/Palette.h"

#include <QImage>
#include <QPainter>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using namespace ketterly;
using ketterly::canvas::StillLayer;

namespace {

// What a frame of 400 × 400 shows: two horizontal edges into customers, from orders at y 100 and
// from notes at y 300, at zoom 1 without a pan.
struct Scene {
    StillLayer::View view{QRect(0, 0, 400, 400), 1, QPointF(0, 0), QRectF(0, 0, 400, 400), Appearance::light};
    std::vector<RoutedEdge> edges{edge("orders", 100), edge("notes", 300)};
    std::optional<TableSchema> selected;
    std::optional<std::string> dragged = "orders";

    static RoutedEdge edge(const std::string& from, double y) {
        RoutedEdge edge;
        edge.id = from;
        edge.relationship.fromTable = from;
        edge.relationship.toTable = "customers";
        edge.waypoints = {{50, y}, {350, y}};
        return edge;
    }
};

QImage paint(StillLayer& layer, const Scene& scene) {
    QImage frame(400, 400, QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::magenta); // a part left unpainted shows
    QPainter painter(&frame);
    layer.paint(painter, frame, scene.view, scene.edges, scene.selected, scene.dragged);
    return frame;
}

QImage paintFresh(const Scene& scene) {
    StillLayer layer;
    return paint(layer, scene);
}

TableSchema table(const std::string& name) {
    TableSchema table;
    table.id = table.name = name;
    return table;
}

} // namespace

TEST(StillLayer, PaintsTheDiagramBackgroundAndLeavesOutTheDraggedTablesEdges) {
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        for (const std::optional<std::string>& dragged : std::vector<std::optional<std::string>>{
                 std::nullopt, std::string("orders"), std::string("ORDERS")}) {
            Scene scene;
            scene.view.appearance = appearance;
            scene.dragged = dragged;
            const QImage frame = paintFresh(scene);
            const QRgb background = ui::diagramBackgroundColor(appearance).rgb();
            EXPECT_EQ(frame.pixel(20, 20), background); // between grid lines
            EXPECT_EQ(frame.pixel(210, 100) == background, dragged.has_value()) << dragged.value_or("none");
            EXPECT_NE(frame.pixel(210, 300), background);
        }
    }
}

// A picture kept over drag steps is painted again when what it shows changes; each change is seen
// to make a difference, so a stale picture would fail.
TEST(StillLayer, AKeptPictureFollowsEveryChangeOfWhatItShows) {
    const std::pair<const char*, std::function<void(Scene&, StillLayer&)>> changes[] = {
        {"selection", [](Scene& scene, StillLayer&) { scene.selected = table("notes"); }},
        {"appearance", [](Scene& scene, StillLayer&) { scene.view.appearance = Appearance::dark; }},
        {"pan", [](Scene& scene, StillLayer&) { scene.view.offset = QPointF(17, 9); }},
        {"zoom", [](Scene& scene, StillLayer&) { scene.view.zoom = 2; }},
        {"dragged table", [](Scene& scene, StillLayer&) { scene.dragged = "notes"; }},
        {"edges moved",
         [](Scene& scene, StillLayer& layer) {
             scene.edges[1] = Scene::edge("notes", 250);
             layer.invalidate();
         }},
    };
    for (const auto& [name, change] : changes) {
        Scene scene;
        StillLayer layer;
        const QImage before = paint(layer, scene);
        change(scene, layer);
        const QImage fresh = paintFresh(scene);
        EXPECT_NE(fresh, before) << name;
        EXPECT_EQ(paint(layer, scene), fresh) << name;
    }
}

// Grid lines are one point wide on every screen: one pixel at a pixel ratio of 1, two at 2; a
// crossing is darker than a line, and the rest is the background.
TEST(StillLayer, GridLinesAreOnePointWide) {
    for (const int ratio : {1, 2}) {
        SCOPED_TRACE(ratio);
        QImage frame(200 * ratio, 200 * ratio, QImage::Format_ARGB32_Premultiplied);
        frame.setDevicePixelRatio(ratio);
        QPainter painter(&frame);
        const StillLayer::View view{QRect(0, 0, 200, 200), 1, QPointF(0, 0), QRectF(0, 0, 200, 200),
                                    Appearance::light};
        StillLayer layer;
        layer.paint(painter, frame, view, {}, std::nullopt, std::nullopt);
        const QRgb background = ui::diagramBackgroundColor(Appearance::light).rgb();
        // The vertical line at x 40 along the row at y 20, and where it crosses the line at y 40.
        std::vector<bool> onLine;
        for (int x = 38 * ratio; x < 43 * ratio; ++x)
            onLine.push_back(frame.pixel(x, 20 * ratio) != background);
        std::vector<bool> expected(static_cast<std::size_t>(5 * ratio), false);
        for (int i = 0; i < ratio; ++i)
            expected[static_cast<std::size_t>(2 * ratio + i)] = true;
        EXPECT_EQ(onLine, expected);
        const QRgb line = frame.pixel(40 * ratio, 20 * ratio);
        EXPECT_LT(qRed(frame.pixel(40 * ratio + ratio - 1, 40 * ratio + ratio - 1)), qRed(line));
    }
}
