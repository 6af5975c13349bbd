#include "ui/Spinner.h"

#include <QImage>
#include <QtMath>
#include <gtest/gtest.h>

using namespace ketterly::ui;

namespace {

// How dark the spinner paints the middle of `spoke` on white: 0 for nothing, 255 for black.
int inkOfSpoke(Spinner& spinner, int spoke) {
    QImage image(spinner.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    spinner.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const double radius = spinner.width() / 2.0;
    const double angle = qDegreesToRadians(360.0 * spoke / Spinner::spokeCount);
    const QPointF middle =
        QPointF(radius, radius) + QPointF(std::sin(angle), -std::cos(angle)) * radius * 0.72;
    int darkest = 255;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            darkest = std::min(darkest, image.pixelColor(middle.toPoint() + QPoint(dx, dy)).lightness());
    return 255 - darkest;
}

} // namespace

TEST(Spinner, TurnsOnlyWhileVisible) {
    QWidget page;
    auto* spinner = new Spinner(24, &page);
    EXPECT_FALSE(spinner->isSpinning());
    page.show();
    EXPECT_TRUE(spinner->isSpinning());
    page.hide(); // its page leaves the screen
    EXPECT_FALSE(spinner->isSpinning());
    page.show();
    EXPECT_TRUE(spinner->isSpinning());
    spinner->hide();
    EXPECT_FALSE(spinner->isSpinning());
}

// The brightest spoke is the phase's, the one before it the faintest; a step moves both on.
TEST(Spinner, EachStepMovesTheBrightestSpoke) {
    Spinner spinner(24);
    ASSERT_EQ(spinner.phase(), 0);
    EXPECT_GT(inkOfSpoke(spinner, 0), inkOfSpoke(spinner, 1) + 60);
    EXPECT_GT(inkOfSpoke(spinner, 0), inkOfSpoke(spinner, 6));
    EXPECT_GT(inkOfSpoke(spinner, 6), inkOfSpoke(spinner, 1));
    spinner.step();
    EXPECT_EQ(spinner.phase(), 1);
    EXPECT_GT(inkOfSpoke(spinner, 1), inkOfSpoke(spinner, 0));
    EXPECT_GT(inkOfSpoke(spinner, 0), inkOfSpoke(spinner, 2) + 60);
    for (int i = 1; i < Spinner::spokeCount; ++i)
        spinner.step();
    EXPECT_EQ(spinner.phase(), 0);
}
