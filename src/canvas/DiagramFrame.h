#pragma once

// One frame of the canvas as data, and its painting. The widget takes down on the UI thread what
// a frame shows (the scene); the frame is then painted from the scene alone, on the UI thread's
// behalf or ahead of it on a worker while the UI thread shows the last frame moved into place.

#include "canvas/NodePictures.h"
#include "canvas/PresenceFade.h"
#include "canvas/StillLayer.h"
#include "model/DatabaseSchema.h"
#include "model/LayoutConfiguration.h"

#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ketterly::canvas {

class FrameTiles;

// The tables as shown (each at its dragged or gliding place) and their routed edges. The tables
// are the schema's own, not copies: only their places are the diagram's.
struct ShownDiagram {
    std::uint64_t generation = ~std::uint64_t{0};
    // Tells apart every state the canvas showed: a new one for each diagram made or changed.
    std::uint64_t serial = 0;
    std::optional<std::string> dragging;
    QSizeF dragOffset;
    double zoom = 0;
    std::optional<std::size_t> draggedIndex;
    std::shared_ptr<const DatabaseSchema> schema; // what it shows
    std::vector<Point> centres;                   // each table's centre where it is shown, in diagram points
    std::vector<QRectF> nodes;                    // and its rectangle
    std::vector<RoutedEdge> edges;
    bool still = false; // no table glided or was dragged

    const std::vector<TableSchema>& tables() const { return schema ? schema->tables : none; }

  private:
    static const std::vector<TableSchema> none;
};

// Everything one frame shows.
struct FrameScene {
    QRect canvas; // the widget's rectangle
    QSize pixels; // the frame's size in device pixels
    double zoom = 1;
    QPointF offset;
    QRectF visible; // the diagram area in view
    NodeStyle style;
    std::optional<TableSchema> selected;
    std::shared_ptr<const ShownDiagram> diagram; // let go once the frame is painted
    std::uint64_t diagramSerial = 0;
    std::optional<std::string> dragging;
    bool travelling = false; // the view moves: node pictures at nearby scales serve
    bool animating = false;  // tables fade or glide: each frame differs from the last throughout
    // A node in view: its table's index in the diagram, how much of it shows, how far it shows as
    // selected, and the columns marked in it.
    struct Node {
        std::size_t index = 0;
        double opacity = 1;
        double selection = 0;
        NodeMarks marks;
        bool operator==(const Node& other) const {
            return index == other.index && opacity == other.opacity && selection == other.selection &&
                   marks == other.marks;
        }
    };
    // In drawing order, the lifted one left out: those in view, or for a frame from tiles, those
    // within their reach (FrameTiles::reach).
    std::vector<Node> nodes;
    std::optional<Node> lifted;
    double lift = 0;
    std::vector<PresenceFade::Leaving> leaving; // those in view
    double leavingPresence = 0;
    std::uint64_t pictureEpoch = 0;
    // The names over the overview form are laid out across the whole view: a tile of it leaves
    // them to the frame.
    bool overviewLabels = true;

    // Whether the two frames are the same picture.
    bool sameAs(const FrameScene& other) const;
    // How much there may be to paint, whatever the view: the diagram's tables and edges.
    std::size_t work() const;
};

// The diagram's tables whose nodes, shadows included, meet `visible` (diagram points), in the
// diagram's order: the only ones a frame paints.
std::vector<std::size_t> tablesInView(const ShownDiagram& diagram, const QRectF& visible);

// Paints the scene into `frame`, on which `painter` draws. The background and the edges come from
// `still` when one is given (a drag keeps what it leaves unchanged there). Given `tiles` (a big
// diagram), the whole frame but the names over the overview form comes from them when the scene
// allows, else it is painted as two bands side by side when no table is dragged, lifted or leaving.
void paintFrame(QPainter& painter, QImage& frame, const FrameScene& scene, NodePictures& pictures,
                StillLayer* still, FrameTiles* tiles = nullptr);

} // namespace ketterly::canvas
