#include "ui/Badge.h"

#include "ui/Palette.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace ketterly;
using namespace ketterly::ui;

// Each place's badge: the colour's opacity on the tag in either appearance, whether the text turns
// white in the dark one, and the tag painted with rounded corners with the text inside the padding.
TEST(Badge, PaintsItsTagInItsStyleAndLeavesItsTextInsideThePadding) {
    const QColor orange = namedColor(NamedColor::orange, Appearance::light);
    const struct {
        const char* place;
        BadgeStyle style;
        double light, dark;
        bool whiteWhenDark;
        QMarginsF padding;
    } styles[] = {{"node", BadgeStyle::node(), 0.2, 0.4, true, {3, 1, 3, 1}},
                  {"detail", BadgeStyle::detail(), 0.15, 0.3, true, {5, 2, 5, 2}},
                  {"unique", BadgeStyle::unique(), 0.2, 0.2, false, {4, 1, 4, 1}},
                  {"record", BadgeStyle::record(QFont::Bold), 0.2, 0.2, false, {4, 2, 4, 2}}};
    for (const auto& s : styles) {
        SCOPED_TRACE(s.place);
        EXPECT_EQ(s.style.padding, s.padding);
        for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
            SCOPED_TRACE(appearance == Appearance::dark ? "dark" : "light");
            const bool dark = appearance == Appearance::dark;
            const double opacity = dark ? s.dark : s.light;
            const BadgeColors colors = badgeColors(s.style, orange, appearance);
            EXPECT_EQ(colors.fill, withOpacity(orange, opacity));
            EXPECT_EQ(colors.text, dark && s.whiteWhenDark ? QColor(Qt::white) : orange);

            QImage image(40, 20, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            const QRectF box(5, 4, 30, 12);
            const QRectF textRect = paintBadge(painter, box, s.style, colors);
            painter.end();
            EXPECT_EQ(textRect, box.marginsRemoved(s.padding));
            // Inside and along the edge: the fill; the corner rounded off; outside: nothing.
            for (const QColor pixel : {image.pixelColor(20, 10), image.pixelColor(5, 10)}) {
                EXPECT_NEAR(pixel.red(), colors.fill.red(), 3);
                EXPECT_NEAR(pixel.green(), colors.fill.green(), 3);
                EXPECT_NEAR(pixel.blue(), colors.fill.blue(), 3);
                EXPECT_NEAR(pixel.alphaF(), opacity, 0.01);
            }
            EXPECT_LT(image.pixelColor(5, 4).alpha(), image.pixelColor(5, 10).alpha() / 2);
            EXPECT_EQ(image.pixelColor(2, 10).alpha(), 0);
        }
    }
}
