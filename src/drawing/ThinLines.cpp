#include "drawing/ThinLines.h"

#include <QPaintEngine>
#include <algorithm>
#include <cmath>

namespace ketterly::canvas {

namespace {

// Each of the four bytes of x times a / 255, rounded: Qt's own blending arithmetic.
inline std::uint32_t byteTimes(std::uint32_t x, std::uint32_t a) {
    std::uint32_t t = (x & 0xff00ffU) * a;
    t = ((t + ((t >> 8) & 0xff00ffU) + 0x800080U) >> 8) & 0xff00ffU;
    x = ((x >> 8) & 0xff00ffU) * a;
    x = (x + ((x >> 8) & 0xff00ffU) + 0x800080U) & 0xff00ff00U;
    return x | t;
}

// How much of [from, to) lies in the pixel starting at `pixel`.
inline double overlap(double from, double to, int pixel) {
    return std::max(0.0, std::min(to, pixel + 1.0) - std::max(from, static_cast<double>(pixel)));
}

} // namespace

std::optional<ThinLines> ThinLines::on(QPainter& painter, double width, const QColor& color) {
    QPaintDevice* device = painter.device();
    if (!device || device->devType() != QInternal::Image || !painter.paintEngine() ||
        painter.paintEngine()->type() != QPaintEngine::Raster)
        return std::nullopt;
    auto* image = static_cast<QImage*>(device);
    if (image->format() != QImage::Format_ARGB32_Premultiplied && image->format() != QImage::Format_RGB32)
        return std::nullopt;
    if (!image->isDetached() || painter.hasClipping() || painter.opacity() != 1.0 ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return std::nullopt;
    const QTransform toDevice = painter.deviceTransform();
    if (toDevice.type() > QTransform::TxScale || toDevice.m11() != toDevice.m22() || toDevice.m11() <= 0 ||
        width * toDevice.m11() > 1)
        return std::nullopt;
    return ThinLines(*image, toDevice, width * toDevice.m11(), qPremultiply(color.rgba()));
}

bool ThinLines::draw(const std::vector<Point>& waypoints) {
    for (std::size_t i = 1; i < waypoints.size(); ++i)
        if (waypoints[i].x != waypoints[i - 1].x && waypoints[i].y != waypoints[i - 1].y)
            return false;
    if (waypoints.size() < 2)
        return true;
    // Each segment is a box one pixel wide around it, reaching half a pixel past both of its ends;
    // after a bend the next one starts where the box before ends, so no pixel takes two boxes at a
    // joint.
    constexpr double half = 0.5;
    bool joined = false;
    for (std::size_t i = 1; i < waypoints.size(); ++i) {
        const QPointF a = toDevice_.map(QPointF(waypoints[i - 1].x, waypoints[i - 1].y));
        const QPointF b = toDevice_.map(QPointF(waypoints[i].x, waypoints[i].y));
        if (a == b)
            continue;
        if (a.y() == b.y()) {
            const double step = b.x() > a.x() ? 1 : -1;
            const double start = a.x() + (joined ? half : -half) * step, end = b.x() + half * step;
            fillBox(std::min(start, end), a.y() - half, std::max(start, end), a.y() + half);
        } else {
            const double step = b.y() > a.y() ? 1 : -1;
            const double start = a.y() + (joined ? half : -half) * step, end = b.y() + half * step;
            fillBox(a.x() - half, std::min(start, end), a.x() + half, std::max(start, end));
        }
        joined = true;
    }
    return true;
}

void ThinLines::fillBox(double left, double top, double right, double bottom) {
    // The pixels of the image the box meets (clamped as numbers first: a box may lie far outside).
    const auto firstPixel = [](double from, int size) {
        return static_cast<int>(std::clamp(std::floor(from), 0.0, static_cast<double>(size)));
    };
    const auto lastPixel = [](double to, int size) {
        return static_cast<int>(std::clamp(std::ceil(to), 0.0, static_cast<double>(size))) - 1;
    };
    const int firstColumn = firstPixel(left, image_->width()), lastColumn = lastPixel(right, image_->width());
    const int firstRow = firstPixel(top, image_->height()), lastRow = lastPixel(bottom, image_->height());
    if (firstColumn > lastColumn || firstRow > lastRow)
        return;
    // Every pixel but those of the first and last rows and columns lies whole inside the box: nine
    // kinds of pixel (first, inner or last across and down), each with its coverage and so its colour.
    const double across[3] = {overlap(left, right, firstColumn), 1, overlap(left, right, lastColumn)};
    const double down[3] = {overlap(top, bottom, firstRow), 1, overlap(top, bottom, lastRow)};
    std::uint32_t source[3][3], keep[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const auto alpha = static_cast<std::uint32_t>(across[c] * down[r] * strength_ * 255 + 0.5);
            source[r][c] = byteTimes(color_, alpha);
            keep[r][c] = 255 - (source[r][c] >> 24);
        }
    uchar* bits = image_->bits();
    const auto stride = static_cast<std::ptrdiff_t>(image_->bytesPerLine());
    const auto blend = [](std::uint32_t& pixel, std::uint32_t colour, std::uint32_t kept) {
        pixel = colour + byteTimes(pixel, kept); // source-over, as Qt blends a solid colour
    };
    for (int row = firstRow; row <= lastRow; ++row) {
        // A row that is the first and the last at once has its coverage from the first's overlap.
        const int r = row == firstRow ? 0 : row == lastRow ? 2 : 1;
        auto* pixels = reinterpret_cast<std::uint32_t*>(bits + row * stride);
        blend(pixels[firstColumn], source[r][0], keep[r][0]);
        if (lastColumn == firstColumn)
            continue;
        for (int column = firstColumn + 1; column < lastColumn; ++column)
            blend(pixels[column], source[r][1], keep[r][1]);
        blend(pixels[lastColumn], source[r][2], keep[r][2]);
    }
}

} // namespace ketterly::canvas
