#pragma once

// What a frame of the canvas shows beneath the nodes: the background, its grid and the edges.
// While a table is dragged, all of it but that table's edges stays the same from one drag step to
// the next; it is kept as one picture then, and a step draws only the dragged table's edges and
// the nodes over it.

#include "model/DatabaseSchema.h"
#include "model/LayoutConfiguration.h"

#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ketterly::canvas {

class StillLayer {
  public:
    static constexpr double gridSpacing = 40; // diagram points between grid lines

    // How the frame shows the diagram.
    struct View {
        QRect canvas; // the widget's rectangle
        double zoom = 1;
        QPointF offset;
        QRectF visible; // the diagram area in view
        Appearance appearance = Appearance::light;
    };

    // Paints the background, the grid and every edge not attached to `dragged` into `frame`, on
    // which `painter` draws: straight into it while no table is dragged, else from the kept
    // picture, painted again first when anything it shows has changed.
    void paint(QPainter& painter, QImage& frame, const View& view, const std::vector<RoutedEdge>& edges,
               const std::optional<TableSchema>& selected, const std::optional<std::string>& dragged);
    // While a table is dragged, the other nodes stay the same too. Painted by `paint` over the
    // edges, they are kept as one picture while the view and `look` (a digest of how they look)
    // stay the same; `paint` draws on a transparent picture of the frame's size.
    void paintNodes(QPainter& painter, const QImage& frame, std::uint64_t look,
                    const std::function<void(QPainter&)>& paint);
    // The tables, their places or the appearance changed: the kept pictures are out of date.
    void invalidate();

    // Paints the background, the grid and every edge not attached to `dragged`, keeping nothing.
    static void paintStill(QPainter& painter, QImage& image, const View& view,
                           const std::vector<RoutedEdge>& edges, const std::optional<TableSchema>& selected,
                           const std::optional<std::string>& dragged);

    // An edge from or to the table, which moves with it.
    static bool isAttached(const RoutedEdge& edge, const std::string& tableId);

  private:
    // What the kept picture shows, besides the tables, their places and the appearance.
    struct Key {
        QSize size;
        double zoom = 0;
        QPointF offset;
        Appearance appearance = Appearance::light;
        std::string selected;
        std::string dragged;
        bool operator==(const Key&) const = default;
    };

    static void paintBackground(QPainter& painter, QImage& image, const View& view);

    Key key_;
    QImage picture_;
    Key nodesKey_;
    std::uint64_t nodesLook_ = 0;
    QImage nodes_;
};

} // namespace ketterly::canvas
