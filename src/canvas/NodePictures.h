#pragma once

// Node pictures drawn once per table, look, appearance and scale, and kept within a memory budget.
// Frames are put together on worker threads as well as the UI thread, so the pictures are shared
// between them under a lock.

#include "drawing/TableNodePainter.h"
#include "model/DatabaseSchema.h"
#include "model/LayoutConfiguration.h"

#include <QCache>
#include <QImage>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace ketterly::canvas {

enum class NodeForm { full, overview };

// How a node's picture looks: its form, whether selected, and its marked columns.
struct NodeLook {
    NodeForm form = NodeForm::full;
    bool selected = false;
    NodeMarks marks;
};

// How every picture is drawn at a time: the nodes' detail and the colours of the appearance, for a
// screen of this many device pixels per point.
struct NodeStyle {
    TableDetail detail = TableDetail::all;
    Appearance appearance = Appearance::light;
    double devicePixelRatio = 1;
};

class NodePictures {
  public:
    NodePictures();

    // What a node's picture covers around the node's centre: the node and its shadow.
    static QRectF area(QSizeF nodeSize);

    // Counts the times pictures were forgotten. A picture drawn for a frame put together before the
    // last time is not kept: it may show a table as it was.
    std::uint64_t epoch() const;
    // The node's picture at `scale` (device pixels per point), drawn now unless kept; kept from now
    // on when `epoch` is still the current one.
    QImage picture(const TableSchema& table, QSizeF nodeSize, const NodeLook& look, const NodeStyle& style,
                   double scale, std::uint64_t epoch);
    // The kept picture, if there is one.
    std::optional<QImage> kept(const TableSchema& table, const NodeLook& look, const NodeStyle& style,
                               double scale) const;

    void clear();
    // Forgets the pictures of the tables with these ids.
    void forget(const std::set<std::string>& tableIds);

  private:
    static QString keyOf(const TableSchema& table, const NodeLook& look, const NodeStyle& style,
                         double scale);

    mutable std::mutex mutex_;
    QCache<QString, QImage> cache_;
    std::uint64_t epoch_ = 0;
};

} // namespace ketterly::canvas
