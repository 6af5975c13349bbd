#pragma once

// Edge lines seen from afar, written straight into the pixels of the image a painter draws on.
// Where a line is at most one device pixel wide, Qt draws it one pixel wide, antialiased, and the
// fainter the thinner it is. A big diagram seen from afar shows tens of thousands of such
// segments, and each costs Qt's rasteriser far more than its few pixels. The segments of an
// orthogonal edge are boxes one pixel wide, whose coverage of each pixel is the product of two
// overlaps: written directly, a frame of them takes a fraction of the time. Corners are left
// square where their rounding stays within two pixels.

#include "model/DatabaseSchema.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QTransform>
#include <cstdint>
#include <optional>
#include <vector>

namespace ketterly::canvas {

class ThinLines {
  public:
    // Lines `width` wide in `color`, when `painter` draws on a 32-bit image (not shared) through a
    // raster engine, with no rotation or shear, the same scale across and down, no clip, full
    // opacity and source-over, and `width` at most one device pixel; else none.
    static std::optional<ThinLines> on(QPainter& painter, double width, const QColor& color);

    // Whether rounded corners of `cornerRadius` are drawn square.
    bool drawsCorners(double cornerRadius) const { return cornerRadius * scale_ <= maximumCornerPixels; }

    // The polyline through `waypoints` (diagram coordinates); false, with nothing drawn, when a
    // segment is neither across nor down.
    bool draw(const std::vector<Point>& waypoints);

  private:
    static constexpr double maximumCornerPixels = 2;

    ThinLines(QImage& image, const QTransform& toDevice, double deviceWidth, std::uint32_t color)
        : image_(&image), toDevice_(toDevice), scale_(toDevice.m11()), strength_(deviceWidth), color_(color) {
    }
    // Blends the box [left, right) × [top, bottom) (device pixels) with its coverage of each pixel.
    void fillBox(double left, double top, double right, double bottom);

    QImage* image_;
    QTransform toDevice_;
    double scale_;
    double strength_;     // the line's width in device pixels: Qt draws a thinner one fainter
    std::uint32_t color_; // premultiplied
};

} // namespace ketterly::canvas
