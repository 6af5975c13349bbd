/*
 * Paints the canvas's background, grid and edges. While a table is dragged, it keeps two
 * frame-sized pictures, the still layer and the other nodes, and repaints each only when what it
 * shows changes. paint must run before paintNodes in a frame, because paintNodes compares its key
 * with the one paint last stored. The grid is written into the pixels directly, one prepared row
 * per kind of scanline.
 */
#include "canvas/StillLayer.h"

#include "drawing/EdgePainter.h"
#include "model/Utf8.h"
#include "ui/Palette.h"

#include <algorithm>
#include <cmath>

namespace ketterly::canvas {

namespace {

// Each grid line blends this much ink over what lies beneath it.
constexpr double gridOpacity = 0.05;

} // namespace

void StillLayer::paint(QPainter& painter, QImage& frame, const View& view,
                       const std::vector<RoutedEdge>& edges, const std::optional<TableSchema>& selected,
                       const std::optional<std::string>& dragged) {
    if (!dragged) {
        paintStill(painter, frame, view, edges, selected, dragged);
        picture_ = nodes_ = QImage(); // kept only while a drag needs them: one copy less per frame
        return;
    }
    const Key key{
        frame.size(), view.zoom, view.offset, view.appearance, selected ? selected->id : std::string(),
        *dragged};
    // After invalidate the picture is null, so the size test repaints it even when the key is
    // unchanged. The edges are not in the key, so a change to them needs invalidate.
    if (!(key == key_) || picture_.size() != frame.size()) {
        picture_ = QImage(frame.size(), QImage::Format_ARGB32_Premultiplied);
        picture_.setDevicePixelRatio(frame.devicePixelRatio());
        QPainter layer(&picture_);
        paintStill(layer, picture_, view, edges, selected, dragged);
        key_ = key;
    }
    painter.drawImage(QPointF(0, 0), picture_);
}

void StillLayer::paintNodes(QPainter& painter, const QImage& frame, std::uint64_t look,
                            const std::function<void(QPainter&)>& paint) {
    // The key check picks up any change of view that paint saw, and the size check picks up
    // invalidate.
    if (!(nodesKey_ == key_) || nodesLook_ != look || nodes_.size() != frame.size()) {
        nodes_ = QImage(frame.size(), QImage::Format_ARGB32_Premultiplied);
        nodes_.setDevicePixelRatio(frame.devicePixelRatio());
        nodes_.fill(Qt::transparent);
        QPainter layer(&nodes_);
        paint(layer);
        nodesKey_ = key_;
        nodesLook_ = look;
    }
    painter.save();
    // The picture already covers the frame's device pixels, so it is drawn without any diagram
    // transform the painter carries.
    painter.resetTransform();
    painter.drawImage(QPointF(0, 0), nodes_);
    painter.restore();
}

void StillLayer::invalidate() {
    picture_ = nodes_ = QImage();
}

bool StillLayer::isAttached(const RoutedEdge& edge, const std::string& tableId) {
    return equalIgnoringAsciiCase(edge.relationship.fromTable, tableId) ||
           equalIgnoringAsciiCase(edge.relationship.toTable, tableId);
}

void StillLayer::paintStill(QPainter& painter, QImage& image, const View& view,
                            const std::vector<RoutedEdge>& edges, const std::optional<TableSchema>& selected,
                            const std::optional<std::string>& dragged) {
    painter.setRenderHint(QPainter::Antialiasing);
    paintBackground(painter, image, view);
    std::vector<RoutedEdge> still;
    if (dragged)
        for (const auto& edge : edges)
            if (!isAttached(edge, *dragged))
                still.push_back(edge);
    painter.save();
    painter.translate(view.offset);
    painter.scale(view.zoom, view.zoom);
    // Under this transform, a diagram point p lands at offset + zoom · p.
    paintEdges(painter, dragged ? still : edges, selected, view.appearance, view.visible);
    painter.restore();
}

// The background and its grid, written straight into the frame's pixels: the lines are one point
// (a whole number of pixels) wide, axis-aligned and of one colour over an opaque background, so
// each pixel takes one of three values (a crossing is covered twice).
void StillLayer::paintBackground(QPainter& painter, QImage& image, const View& view) {
    const QColor background = ui::diagramBackgroundColor(view.appearance);
    const double spacing = gridSpacing * view.zoom;
    // At zoom 0.02 the lines would be 0.8 points apart, so only the plain background is drawn.
    if (spacing < 1 || image.isNull()) {
        painter.fillRect(view.canvas, background); // denser than the pixels: it would only grey the view
        return;
    }
    const double ink = view.appearance == Appearance::dark ? 1.0 : 0.0;
    const auto over = [&](double base, int times) {
        double value = base;
        for (int i = 0; i < times; ++i)
            value = value * (1 - gridOpacity) + ink * gridOpacity;
        return QColor::fromRgbF(value, value, value).rgb();
    };
    // Blended with the ink: on a light background of level 1, a line is 0.95 and a crossing
    // 0.9025.
    const double level = background.redF(); // a grey: any channel is its level
    const QRgb plain = over(level, 0), line = over(level, 1), crossing = over(level, 2);
    const double ratio = image.devicePixelRatio();
    const int width = image.width(), height = image.height();
    // Each line starts on the device pixel holding its position and covers a point's pixels.
    const int lineWidth = std::max(1, static_cast<int>(std::lround(ratio)));
    auto positions = [&](double start, double limit) {
        std::vector<int> result;
        // Starting from the offset modulo the spacing puts the lines on multiples of gridSpacing
        // in the diagram. With spacing 40, offset 100 and ratio 2, lines fall at points 20, 60, …
        // and pixels 40–41, 120–121, …. A negative start gives pixels below 0, which the lower
        // bound drops.
        for (double at = std::fmod(start, spacing); at < limit; at += spacing) {
            const int first = static_cast<int>(std::floor(at * ratio));
            // Starting past the last pixel taken keeps the list ascending and free of repeats when
            // two lines' pixels meet.
            for (int pixel = std::max(first, result.empty() ? 0 : result.back() + 1);
                 pixel < first + lineWidth; ++pixel)
                result.push_back(pixel);
        }
        return result;
    };
    const std::vector<int> columns = positions(view.offset.x(), width / ratio);
    const std::vector<int> rows = positions(view.offset.y(), height / ratio);
    std::vector<QRgb> plainRow(static_cast<std::size_t>(width), plain);
    // Two rows are prepared once. A plain scanline has the line colour in the grid columns; a
    // scanline on a grid row has the crossing colour there.
    for (int x : columns)
        if (x < width)
            plainRow[static_cast<std::size_t>(x)] = line;
    std::vector<QRgb> lineRow(static_cast<std::size_t>(width), line);
    for (int x : columns)
        if (x < width)
            lineRow[static_cast<std::size_t>(x)] = crossing;
    std::size_t next = 0;
    for (int y = 0; y < height; ++y) {
        // rows is ascending, so one index moving forward finds whether y is a grid row.
        while (next < rows.size() && rows[next] < y)
            ++next;
        const bool onLine = next < rows.size() && rows[next] == y;
        const auto& source = onLine ? lineRow : plainRow;
        // Each scanline is written whole. The colours are opaque, so their premultiplied and
        // straight values agree.
        std::copy(source.begin(), source.end(), reinterpret_cast<QRgb*>(image.scanLine(y)));
    }
}

} // namespace ketterly::canvas
