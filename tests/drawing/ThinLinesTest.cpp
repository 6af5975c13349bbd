#include "drawing/ThinLines.h"

#include "drawing/EdgePainter.h"

#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

using namespace ketterly;
using namespace ketterly::canvas;

namespace {

RoutedEdge edge(std::vector<Point> waypoints) {
    RoutedEdge e;
    e.relationship.fromTable = "order";
    e.relationship.toTable = "customer";
    e.waypoints = std::move(waypoints);
    e.cornerRadius = 8;
    return e;
}

// Orthogonal edges at fractional places, long and short, one over another, seen from afar.
std::vector<RoutedEdge> edgesFromAfar() {
    std::vector<RoutedEdge> edges;
    for (int i = 0; i < 12; ++i) {
        const double x = 37.3 + 23.7 * i, y = 41.9 + 17.1 * i;
        edges.push_back(edge({{x, 20}, {x, y}, {x + 400.5, y}, {x + 400.5, 900}}));
        edges.push_back(edge({{900 - x, 30}, {900 - x, 860 - y}, {120, 860 - y}}));
    }
    edges.push_back(edge({{300, 300}, {300, 300.4}, {310, 300.4}})); // shorter than a pixel
    return edges;
}

// The edges painted at `zoom` into an image of `format`, shown as premultiplied pixels.
QImage painted(const std::vector<RoutedEdge>& edges, double zoom, QImage::Format format) {
    QImage image(128, 112, format);
    image.fill(QColor(240, 240, 236));
    {
        QPainter painter(&image);
        painter.translate(3.25, 1.5);
        painter.scale(zoom, zoom);
        paintEdges(painter, edges, std::nullopt, Appearance::light);
    }
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

int channelDifference(QRgb a, QRgb b) {
    return std::max(
        {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

} // namespace

// Seen from afar, the lines that go straight into the pixels look as Qt's own do (painted where the
// image is not premultiplied, which Qt alone draws on): the same pixels darkened, each by about as
// much, their corners rounded as Qt rounds them where the rounding passes two pixels.
TEST(ThinLines, LookLikeQtsOwnLinesFromAfar) {
    const auto edges = edgesFromAfar();
    for (const double zoom : {0.1, 0.125, 0.3, 0.45}) {
        SCOPED_TRACE(zoom);
        const QImage direct = painted(edges, zoom, QImage::Format_ARGB32_Premultiplied);
        const QImage qt = painted(edges, zoom, QImage::Format_ARGB32);
        if (const char* dump = std::getenv("KETTERLY_DUMP_THIN_LINES")) {
            direct.save(QString(dump) + "/direct.png");
            qt.save(QString(dump) + "/qt.png");
        }
        const QRgb background = QColor(240, 240, 236).rgba();
        int marked = 0, differing = 0;
        for (int y = 0; y < direct.height(); ++y)
            for (int x = 0; x < direct.width(); ++x) {
                const QRgb d = direct.pixel(x, y), q = qt.pixel(x, y);
                if (channelDifference(q, background) > 8) {
                    ++marked;
                    EXPECT_GT(channelDifference(d, background), 2) << x << "," << y;
                }
                differing += channelDifference(d, q) > 16 ? 1 : 0;
            }
        EXPECT_GT(marked, 1000);
        EXPECT_LT(differing, marked / 50);
    }
}

// Where a line is wider than a device pixel, or the painter turns, clips, fades or draws on another
// kind of image, Qt draws.
TEST(ThinLines, StandAsideWhereQtDrawsOtherwise) {
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.scale(0.5, 0.5);
    EXPECT_TRUE(ThinLines::on(painter, 2, Qt::black));
    EXPECT_FALSE(ThinLines::on(painter, 3, Qt::black));
    painter.rotate(10);
    EXPECT_FALSE(ThinLines::on(painter, 1, Qt::black));
    painter.resetTransform();
    painter.setOpacity(0.5);
    EXPECT_FALSE(ThinLines::on(painter, 1, Qt::black));
    painter.setOpacity(1);
    painter.setClipRect(QRect(4, 4, 20, 20));
    EXPECT_FALSE(ThinLines::on(painter, 1, Qt::black));
    painter.end();

    QImage other(64, 64, QImage::Format_RGB888);
    QPainter onOther(&other);
    EXPECT_FALSE(ThinLines::on(onOther, 1, Qt::black));
    onOther.end();

    // A line that is neither across nor down is left to Qt, untouched.
    QImage diagonal(32, 32, QImage::Format_ARGB32_Premultiplied);
    diagonal.fill(Qt::white);
    QPainter onDiagonal(&diagonal);
    auto thin = ThinLines::on(onDiagonal, 1, Qt::black);
    ASSERT_TRUE(thin);
    EXPECT_FALSE(thin->draw({{2, 2}, {2, 20}, {20, 28}}, 8));
    onDiagonal.end();
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(diagonal.pixel(x, y), QColor(Qt::white).rgba());
}
