#include "ui/Badge.h"

#include "ui/Palette.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace ketterly;
using namespace ketterly::ui;

// The one look of a constraint badge, which the node, the detail pane and the record form share:
// a tag of the colour at 0.2 behind text in the colour in the light appearance, at 0.4 behind white
// text in the dark one, with rounded corners, and the text inside the size's padding.
TEST(Badge, PaintsItsTagAndLeavesItsTextInsideThePadding) {
    const QColor orange = namedColor(NamedColor::orange, Appearance::light);
    const struct {
        Appearance appearance;
        double opacity;
        QColor text;
    } appearances[] = {{Appearance::light, 0.2, orange}, {Appearance::dark, 0.4, Qt::white}};
    for (const auto& a : appearances) {
        SCOPED_TRACE(a.appearance == Appearance::dark ? "dark" : "light");
        const BadgeColors colors = badgeColors(orange, a.appearance);
        EXPECT_EQ(colors.fill, withOpacity(orange, a.opacity));
        EXPECT_EQ(colors.text, a.text);

        for (const BadgeSize size : {BadgeSize::node, BadgeSize::pane}) {
            QImage image(40, 20, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            const QRectF box(5, 4, 30, 12);
            const QRectF textRect = paintBadge(painter, box, size, colors);
            painter.end();
            EXPECT_EQ(textRect, box.marginsRemoved(badgePadding(size)));
            EXPECT_GT(textRect.left(), box.left());
            EXPECT_GT(textRect.top(), box.top());
            // Inside and along the edge: the fill; the corner rounded off; outside: nothing.
            for (const QColor pixel : {image.pixelColor(20, 10), image.pixelColor(5, 10)}) {
                EXPECT_NEAR(pixel.red(), colors.fill.red(), 3);
                EXPECT_NEAR(pixel.green(), colors.fill.green(), 3);
                EXPECT_NEAR(pixel.blue(), colors.fill.blue(), 3);
                EXPECT_NEAR(pixel.alphaF(), a.opacity, 0.01);
            }
            EXPECT_LT(image.pixelColor(5, 4).alpha(), image.pixelColor(5, 10).alpha() / 2);
            EXPECT_EQ(image.pixelColor(2, 10).alpha(), 0);
        }
    }
}
