#include "canvas/DiagramFrame.h"

#include "canvas/FrameTiles.h"
#include "drawing/EdgePainter.h"
#include "drawing/OverviewLabels.h"
#include "drawing/TableNodePainter.h"
#include "ui/Palette.h"

#include <QElapsedTimer>
#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <numeric>

namespace ketterly::canvas {

namespace {

// While the view travels, node pictures are made at scales this many steps to a doubling apart
// and drawn scaled: making every node anew at each frame's scale costs more than the frame has.
constexpr double travellingScaleSteps = 4;
// While it travels, a frame draws new node pictures for at most this long; the other nodes take the
// nearest picture kept at another scale (up to a few doublings away), sharpening frame by frame.
constexpr double travellingPictureBudgetMs = 5;
constexpr double widestTravellingSteps = 3 * travellingScaleSteps;

QPointF toQ(Point point) {
    return {point.x, point.y};
}

// The names over the overview form: the selected table's placed first, then those the filter
// found, then the others in the tables' order; a faded table's name fades with it.
void paintOverviewLabels(QPainter& painter, const FrameScene& scene, double opacity) {
    const ShownDiagram& diagram = *scene.diagram;
    const auto rank = [&](const FrameScene::Node& node) {
        if (scene.selected && scene.selected->id == diagram.tables()[node.index].id)
            return 0;
        return node.opacity >= 1 ? 1 : 2;
    };
    // A frame from tiles lists the nodes within reach of its tiles; the names are those of the nodes
    // in view.
    const double margin = tableNodeShadowMargin();
    std::vector<std::size_t> order;
    order.reserve(scene.nodes.size());
    for (std::size_t i = 0; i < scene.nodes.size(); ++i)
        if (scene.visible.intersects(
                diagram.nodes[scene.nodes[i].index].adjusted(-margin, -margin, margin, margin)))
            order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return rank(scene.nodes[a]) < rank(scene.nodes[b]);
    });
    std::vector<OverviewName> names;
    names.reserve(order.size());
    for (std::size_t i : order) {
        const QRectF& node = diagram.nodes[scene.nodes[i].index];
        names.push_back({QRectF(node.topLeft() * scene.zoom + scene.offset, node.size() * scene.zoom),
                         QString::fromStdString(diagram.tables()[scene.nodes[i].index].name)});
    }
    const QFont font = overviewLabelFont();
    for (const OverviewLabel& label : placeOverviewLabels(names, font)) {
        const FrameScene::Node& node = scene.nodes[order[label.index]];
        const TableColor color = diagram.tables()[node.index].color;
        painter.setOpacity(opacity * node.opacity);
        paintOverviewLabel(painter, label, font, ui::tableTextColor(color, scene.style.appearance),
                           ui::tableFillColor(color, scene.style.appearance));
    }
    painter.setOpacity(1);
}

void paintNodes(QPainter& painter, const FrameScene& scene, NodePictures& pictures) {
    const ShownDiagram& diagram = *scene.diagram;
    const double zoom = scene.zoom;
    const double ratio = scene.style.devicePixelRatio;
    const QPointF offset = scene.offset;
    // Seen from afar the nodes take their overview form, the two forms blending near the switch.
    const double overview = overviewAmount(zoom * ratio);
    const double exactScale = zoom * ratio;
    const double pictureScale =
        scene.travelling
            ? std::pow(2.0, std::ceil(std::log2(exactScale) * travellingScaleSteps) / travellingScaleSteps)
            : exactScale;
    const bool travelling = pictureScale != exactScale;
    if (travelling)
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Cached pictures are made at the exact scale shown and put down pixel for pixel: drawing a
    // picture scaled costs several times more than copying it.
    painter.save();
    painter.resetTransform();
    double newPicturesMs = 0; // spent drawing node pictures in this frame
    for (const FrameScene::Node& shown : scene.nodes) {
        const TableSchema& table = diagram.tables()[shown.index];
        const QPointF centre = toQ(diagram.centres[shown.index]);
        const QRectF& node = diagram.nodes[shown.index];
        // While the view travels, a picture kept at a scale a step or two away serves; only a node
        // with none is drawn anew.
        const auto pictureOf = [&](const NodeLook& look) {
            if (travelling && !pictures.kept(table, look, scene.style, pictureScale) &&
                newPicturesMs >= travellingPictureBudgetMs)
                for (double step = 1; step <= widestTravellingSteps; ++step)
                    for (double direction : {-1.0, 1.0})
                        if (auto kept = pictures.kept(table, look, scene.style,
                                                      pictureScale *
                                                          std::exp2(direction * step / travellingScaleSteps)))
                            return *kept;
            QElapsedTimer clock;
            clock.start();
            QImage picture =
                pictures.picture(table, node.size(), look, scene.style, pictureScale, scene.pictureEpoch);
            if (travelling)
                newPicturesMs += clock.nsecsElapsed() / 1e6;
            return picture;
        };
        const QRectF area = NodePictures::area(node.size());
        const QPointF corner = (centre + area.topLeft()) * zoom + offset;
        const QPointF pixel(std::round(corner.x() * ratio) / ratio, std::round(corner.y() * ratio) / ratio);
        const auto draw = [&](const QImage& image) {
            if (travelling)
                painter.drawImage(QRectF(pixel, area.size() * zoom), image);
            else
                painter.drawImage(pixel, image);
        };
        // A node taking on or giving up the selected look shows its selected picture faded in over
        // its plain one.
        const auto put = [&](NodeForm form, double opacity) {
            painter.setOpacity(opacity);
            draw(pictureOf({form, shown.selection >= 1, shown.marks}));
            if (shown.selection > 0 && shown.selection < 1) {
                painter.setOpacity(opacity * shown.selection);
                draw(pictureOf({form, true, shown.marks}));
            }
        };
        if (overview < 1)
            put(NodeForm::full, shown.opacity);
        if (overview > 0)
            put(NodeForm::overview, overview * shown.opacity);
        painter.setOpacity(1);
    }
    // The tables leaving the view, fading where they stood.
    for (const auto& leaving : scene.leaving) {
        const NodeLook look{overview < 0.5 ? NodeForm::full : NodeForm::overview, false, {}};
        const QImage picture = pictures.picture(leaving.table, leaving.node.size(), look, scene.style,
                                                pictureScale, scene.pictureEpoch);
        const QRectF area = NodePictures::area(leaving.node.size());
        painter.setOpacity(scene.leavingPresence);
        painter.drawImage(
            QRectF((leaving.node.center() + area.topLeft()) * zoom + offset, area.size() * zoom), picture);
    }
    painter.setOpacity(1);
    if (overview > 0 && scene.overviewLabels)
        paintOverviewLabels(painter, scene, overview);
    painter.restore();
}

// The node lifted for a drag, above the others.
void paintLifted(QPainter& painter, const FrameScene& scene) {
    if (!scene.lifted)
        return;
    const TableSchema& table = scene.diagram->tables()[scene.lifted->index];
    painter.setOpacity(scene.lifted->opacity);
    paintTableNode(painter, table, scene.style.detail, toQ(scene.diagram->centres[scene.lifted->index]),
                   scene.lifted->selection >= 1, scene.style.appearance, NodeLift{scene.lift},
                   scene.lifted->marks);
    painter.setOpacity(1);
}

// A digest of how the nodes but the lifted one look: which are shown, how much and how selected,
// and their marks.
std::uint64_t lookOf(const FrameScene& scene) {
    std::uint64_t hash = 14695981039346656037ull; // FNV-1a
    const auto mix = [&](std::uint64_t value) {
        for (int byte = 0; byte < 8; ++byte) {
            hash ^= (value >> (8 * byte)) & 0xff;
            hash *= 1099511628211ull;
        }
    };
    for (const auto& node : scene.nodes) {
        mix(node.index);
        mix(std::bit_cast<std::uint64_t>(node.opacity));
        mix(std::bit_cast<std::uint64_t>(node.selection));
        for (const auto* columns :
             {&node.marks.columns, &node.marks.addedColumns, &node.marks.changedColumns}) {
            for (std::size_t column : *columns)
                mix(column);
            mix(~std::uint64_t{0});
        }
        mix(static_cast<std::uint64_t>(node.marks.change));
    }
    for (const auto& leaving : scene.leaving)
        mix(std::hash<std::string>{}(leaving.table.id));
    mix(std::bit_cast<std::uint64_t>(scene.leavingPresence));
    mix(scene.travelling ? 1 : 0);
    mix(scene.pictureEpoch);
    return hash;
}

} // namespace

bool FrameScene::sameAs(const FrameScene& other) const {
    const auto idOf = [](const std::optional<TableSchema>& table) {
        return table ? std::optional<std::string>(table->id) : std::nullopt;
    };
    const auto sameLeaving = [&] {
        if (leaving.size() != other.leaving.size())
            return false;
        for (std::size_t i = 0; i < leaving.size(); ++i)
            if (leaving[i].table.id != other.leaving[i].table.id || leaving[i].node != other.leaving[i].node)
                return false;
        return true;
    };
    return canvas == other.canvas && pixels == other.pixels && zoom == other.zoom && offset == other.offset &&
           style.detail == other.style.detail && style.appearance == other.style.appearance &&
           style.devicePixelRatio == other.style.devicePixelRatio && idOf(selected) == idOf(other.selected) &&
           diagramSerial == other.diagramSerial && dragging == other.dragging &&
           travelling == other.travelling && nodes == other.nodes && lifted == other.lifted &&
           lift == other.lift && leavingPresence == other.leavingPresence && sameLeaving() &&
           pictureEpoch == other.pictureEpoch;
}

std::size_t FrameScene::work() const {
    return diagram ? diagram->centres.size() + diagram->edges.size() : 0;
}

const std::vector<TableSchema> ShownDiagram::none;

std::vector<std::size_t> tablesInView(const ShownDiagram& diagram, const QRectF& visible) {
    const double margin = tableNodeShadowMargin();
    std::vector<std::size_t> shown;
    for (std::size_t index = 0; index < diagram.nodes.size(); ++index)
        if (visible.intersects(diagram.nodes[index].adjusted(-margin, -margin, margin, margin)))
            shown.push_back(index);
    return shown;
}

void paintFrame(QPainter& painter, QImage& frame, const FrameScene& scene, NodePictures& pictures,
                StillLayer* still, FrameTiles* tiles) {
    if (tiles && FrameTiles::bandsServe(scene)) {
        const auto paintPart = [&](QPainter& partPainter, QImage& image, const FrameScene& part) {
            paintFrame(partPainter, image, part, pictures, nullptr);
        };
        if (FrameTiles::serves(scene))
            tiles->paint(painter, scene, paintPart);
        else
            FrameTiles::paintInBands(painter, scene, paintPart);
        if (const double overview = overviewAmount(scene.zoom * scene.style.devicePixelRatio);
            overview > 0 && scene.overviewLabels) {
            painter.save();
            painter.resetTransform();
            painter.setRenderHint(QPainter::Antialiasing);
            paintOverviewLabels(painter, scene, overview);
            painter.restore();
        }
        return;
    }
    const std::vector<RoutedEdge>& edges = scene.diagram->edges;
    const StillLayer::View view{scene.canvas, scene.zoom, scene.offset, scene.visible,
                                scene.style.appearance};
    if (still)
        still->paint(painter, frame, view, edges, scene.selected, scene.dragging);
    else
        StillLayer::paintStill(painter, frame, view, edges, scene.selected, std::nullopt);

    painter.setRenderHint(QPainter::Antialiasing);
    painter.save();
    painter.translate(scene.offset);
    painter.scale(scene.zoom, scene.zoom);
    if (scene.dragging) {
        std::vector<RoutedEdge> live;
        for (const auto& edge : edges)
            if (StillLayer::isAttached(edge, *scene.dragging))
                live.push_back(edge);
        paintEdges(painter, live, scene.selected, scene.style.appearance, scene.visible);
    }
    if (scene.dragging && still) {
        still->paintNodes(painter, frame, lookOf(scene), [&](QPainter& layer) {
            layer.setRenderHint(QPainter::Antialiasing);
            layer.translate(scene.offset);
            layer.scale(scene.zoom, scene.zoom);
            paintNodes(layer, scene, pictures);
        });
    } else {
        paintNodes(painter, scene, pictures);
    }
    paintLifted(painter, scene);
    painter.restore();
}

} // namespace ketterly::canvas
