/*
 * Builds the four badge styles (font, padding, light and dark fill opacities, white-text flag),
 * turns a style and a colour into tag and text colours for the appearance, and paints the rounded
 * tag. The text overload paints the tag first, then writes into the rect that call returns.
 */
#include "ui/Badge.h"

#include "ui/Fonts.h"
#include "ui/Palette.h"

namespace ketterly::ui {

namespace {
constexpr double cornerRadius = 3;
} // namespace

BadgeStyle BadgeStyle::node() {
    return {monospacedFont(8, QFont::Bold), QMarginsF(3, 1, 3, 1), 0.2, 0.4, true};
}

BadgeStyle BadgeStyle::detail() {
    return {systemFont(9, QFont::DemiBold), QMarginsF(5, 2, 5, 2), 0.15, 0.3, true};
}

BadgeStyle BadgeStyle::unique() {
    return {systemFont(9, QFont::DemiBold), QMarginsF(4, 1, 4, 1), 0.2, 0.2, false};
}

BadgeStyle BadgeStyle::record(QFont::Weight weight) {
    return {systemFont(9, weight), QMarginsF(4, 2, 4, 2), 0.2, 0.2, false};
}

// Only the dark appearance uses darkOpacity, and the text turns white only when the style asks for
// it. For example, record() in dark fills at 0.2 and keeps the text in the colour itself, while
// node() in dark fills at 0.4 behind white text.
BadgeColors badgeColors(const BadgeStyle& style, const QColor& color, Appearance appearance) {
    const bool dark = isDark(appearance);
    return {withOpacity(color, dark ? style.darkOpacity : style.lightOpacity),
            dark && style.whiteTextWhenDark ? QColor(Qt::white) : color};
}

// With no pen the tag has no outline. The returned rect is the box minus the padding: a node badge
// over a 30 × 12 box leaves 24 × 10 for its text.
QRectF paintBadge(QPainter& painter, const QRectF& box, const BadgeStyle& style, const BadgeColors& colors) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.fill);
    painter.drawRoundedRect(box, cornerRadius, cornerRadius);
    return box.marginsRemoved(style.padding);
}

void paintBadge(QPainter& painter, const QRectF& box, const BadgeStyle& style, const BadgeColors& colors,
                const QString& text) {
    const QRectF textRect = paintBadge(painter, box, style, colors);
    painter.setFont(style.font);
    painter.setPen(colors.text);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

} // namespace ketterly::ui
