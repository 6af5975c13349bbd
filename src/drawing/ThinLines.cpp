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

bool ThinLines::draw(const std::vector<Point>& waypoints, double cornerRadius) {
    for (std::size_t i = 1; i < waypoints.size(); ++i)
        if (waypoints[i].x != waypoints[i - 1].x && waypoints[i].y != waypoints[i - 1].y)
            return false;
    if (waypoints.size() < 2)
        return true;
    const std::size_t count = waypoints.size();
    std::vector<QPointF>& at = points_;
    at.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        at[i] = toDevice_.map(QPointF(waypoints[i].x, waypoints[i].y));
    const auto length = [](QPointF a, QPointF b) { return std::hypot(b.x() - a.x(), b.y() - a.y()); };
    const auto towards = [&](QPointF from, QPointF to, double distance) {
        const double whole = length(from, to);
        return whole == 0 ? from : from + (to - from) * (distance / whole);
    };
    // Each bend's rounding in device pixels, as orthogonalPath rounds it (none at the ends, and none
    // where it stays within two pixels: the corner is then square).
    std::vector<double>& radius = radius_;
    radius.assign(count, 0);
    for (std::size_t i = 1; i + 1 < count; ++i) {
        const double in = length(at[i - 1], at[i]), out = length(at[i], at[i + 1]);
        const double rounding = in == 0 || out == 0 ? 0 : std::min({cornerRadius * scale_, in / 2, out / 2});
        radius[i] = rounding > maximumCornerPixels ? rounding : 0;
    }
    // Each straight stretch is a box one pixel wide around it. At the polyline's ends and through a
    // square corner it reaches half a pixel past its end, and after a square corner it starts where
    // the box before ended, so no pixel takes two boxes there; at a rounded corner it stops where
    // the curve begins.
    constexpr double half = 0.5;
    for (std::size_t i = 1; i < count; ++i) {
        const QPointF a = towards(at[i - 1], at[i], radius[i - 1]);
        const QPointF b = towards(at[i], at[i - 1], radius[i]);
        if (at[i - 1] == at[i])
            continue;
        const double before = i == 1 ? -half : radius[i - 1] > 0 ? 0 : half;
        const double after = i + 1 == count || radius[i] == 0 ? half : 0;
        if (at[i - 1].y() == at[i].y()) {
            const double step = at[i].x() > at[i - 1].x() ? 1 : -1;
            const double start = a.x() + before * step, end = b.x() + after * step;
            fillBox(std::min(start, end), a.y() - half, std::max(start, end), a.y() + half);
        } else {
            const double step = at[i].y() > at[i - 1].y() ? 1 : -1;
            const double start = a.y() + before * step, end = b.y() + after * step;
            fillBox(a.x() - half, std::min(start, end), a.x() + half, std::max(start, end));
        }
        if (i + 1 < count && radius[i] > 0) {
            // The curve from b round the corner to where the next stretch begins, in pieces of
            // about a pixel and a half.
            const QPointF corner = at[i], end = towards(at[i], at[i + 1], radius[i]);
            const int pieces = std::max(2, static_cast<int>(std::ceil(radius[i] / 1.5)));
            QPointF previous = b;
            for (int k = 1; k <= pieces; ++k) {
                const double t = static_cast<double>(k) / pieces;
                const QPointF point = (1 - t) * (1 - t) * b + 2 * t * (1 - t) * corner + t * t * end;
                fillLine(previous, point);
                previous = point;
            }
        }
    }
    return true;
}

void ThinLines::blendPixel(int column, int row, double coverage) {
    if (column < 0 || row < 0 || column >= image_->width() || row >= image_->height())
        return;
    const auto alpha = static_cast<std::uint32_t>(std::min(1.0, coverage * strength_) * 255 + 0.5);
    const std::uint32_t source = byteTimes(color_, alpha);
    auto* pixel = reinterpret_cast<std::uint32_t*>(image_->bits() + row * image_->bytesPerLine()) + column;
    *pixel = source + byteTimes(*pixel, 255 - (source >> 24));
}

void ThinLines::fillLine(QPointF a, QPointF b) {
    const bool across = std::abs(b.x() - a.x()) >= std::abs(b.y() - a.y());
    // Along the main direction u, the line's centre in the other v.
    const auto u = [&](QPointF p) { return across ? p.x() : p.y(); };
    const auto v = [&](QPointF p) { return across ? p.y() : p.x(); };
    if (u(a) > u(b))
        std::swap(a, b);
    const double from = u(a), to = u(b);
    if (to <= from)
        return;
    const double slope = (v(b) - v(a)) / (to - from);
    for (double cell = std::floor(from); cell < to; ++cell) {
        const double start = std::max(from, cell), end = std::min(to, cell + 1);
        const double centre = v(a) + ((start + end) / 2 - from) * slope;
        const double first = std::floor(centre - 0.5);
        for (double other = first; other <= first + 1; ++other) {
            const double coverage =
                overlap(centre - 0.5, centre + 0.5, static_cast<int>(other)) * (end - start);
            if (coverage > 0)
                blendPixel(static_cast<int>(across ? cell : other), static_cast<int>(across ? other : cell),
                           coverage);
        }
    }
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
