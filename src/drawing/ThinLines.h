#pragma once

// Edge lines seen from afar, written straight into the pixels of the image a painter draws on.
// Where a line is at most one device pixel wide, Qt draws it one pixel wide, antialiased, and the
// fainter the thinner it is. A big diagram seen from afar shows tens of thousands of such
// segments, and each costs Qt's rasteriser far more than its few pixels. The segments of an
// orthogonal edge are boxes one pixel wide, whose coverage of each pixel is the product of two
// overlaps: written directly, a frame of them takes a fraction of the time. A corner is drawn as
// the quadratic curve it is, in short straight pieces, where its rounding passes two pixels, and left
// square within them.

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

    // The polyline through `waypoints` (diagram coordinates), each bend rounded as orthogonalPath
    // rounds it by at most `cornerRadius`; false, with nothing drawn, when a segment is neither
    // across nor down.
    bool draw(const std::vector<Point>& waypoints, double cornerRadius);

  private:
    static constexpr double maximumCornerPixels = 2;

    ThinLines(QImage& image, const QTransform& toDevice, double deviceWidth, std::uint32_t color)
        : image_(&image), toDevice_(toDevice), scale_(toDevice.m11()), strength_(deviceWidth), color_(color) {
    }
    // Blends the box [left, right) × [top, bottom) (device pixels) with its coverage of each pixel.
    void fillBox(double left, double top, double right, double bottom);
    // Blends a line one pixel wide from a to b (device pixels), of any direction: in each column (or
    // row) it passes, a box one pixel tall (or wide) centred on it.
    void fillLine(QPointF a, QPointF b);
    void blendPixel(int column, int row, double coverage);

    QImage* image_;
    QTransform toDevice_;
    double scale_;
    double strength_;     // the line's width in device pixels: Qt draws a thinner one fainter
    std::uint32_t color_; // premultiplied
    // The working memory of draw, kept from one polyline to the next: its points in device pixels
    // and the rounding of each bend.
    std::vector<QPointF> points_;
    std::vector<double> radius_;
};

} // namespace ketterly::canvas
