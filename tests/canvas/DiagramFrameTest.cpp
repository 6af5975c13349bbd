#include "canvas/DiagramFrame.h"

#include "drawing/TableNodePainter.h"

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
