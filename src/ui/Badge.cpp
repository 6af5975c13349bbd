#include "ui/Badge.h"

#include "ui/Fonts.h"
#include "ui/Palette.h"

namespace ketterly::ui {

namespace {
constexpr double cornerRadius = 3;
} // namespace

QFont badgeFont(BadgeSize size) {
    return size == BadgeSize::node ? monospacedFont(8, QFont::Bold) : systemFont(9, QFont::Bold);
}

QMarginsF badgePadding(BadgeSize size) {
    return size == BadgeSize::node ? QMarginsF(3, 1, 3, 1) : QMarginsF(4, 2, 4, 2);
}

BadgeColors badgeColors(const QColor& color, Appearance appearance) {
    const bool dark = isDark(appearance);
    return {withOpacity(color, dark ? 0.4 : 0.2), dark ? QColor(Qt::white) : color};
}

QRectF paintBadge(QPainter& painter, const QRectF& box, BadgeSize size, const BadgeColors& colors) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.fill);
    painter.drawRoundedRect(box, cornerRadius, cornerRadius);
    return box.marginsRemoved(badgePadding(size));
}

void paintBadge(QPainter& painter, const QRectF& box, BadgeSize size, const BadgeColors& colors,
                const QString& text) {
    const QRectF textRect = paintBadge(painter, box, size, colors);
    painter.setFont(badgeFont(size));
    painter.setPen(colors.text);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

} // namespace ketterly::ui
