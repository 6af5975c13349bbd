#pragma once

// The constraint badges beside a column: PK, FK and NN on a table's node; PRIMARY KEY, FOREIGN
// KEY, NOT NULL, UNIQUE and a default in the detail pane and the record form. Each is a short text
// on a small rounded tag in its constraint's colour, the same in every place but for its size.

#include "model/DatabaseSchema.h"

#include <QColor>
#include <QFont>
#include <QMarginsF>
#include <QPainter>
#include <QRectF>
#include <QString>

namespace ketterly::ui {

// A node's badges fit its 22-point rows and use its monospaced letters; the side panes' are a
// little larger, in the system font.
enum class BadgeSize { node, pane };

QFont badgeFont(BadgeSize size);
// Between the tag's edge and its text.
QMarginsF badgePadding(BadgeSize size);

// The tag is the constraint's colour at 0.4 behind white text in the dark appearance, at 0.2
// behind text in the colour itself in the light one.
struct BadgeColors {
    QColor fill;
    QColor text;
};
BadgeColors badgeColors(const QColor& color, Appearance appearance);

// Paints a badge's tag over `box` (its text's rect grown by badgePadding) and returns the rect its
// text goes in; the caller writes the text there in colors.text (a node writes shaped glyphs).
QRectF paintBadge(QPainter& painter, const QRectF& box, BadgeSize size, const BadgeColors& colors);
// The tag and its text, in badgeFont(size).
void paintBadge(QPainter& painter, const QRectF& box, BadgeSize size, const BadgeColors& colors,
                const QString& text);

} // namespace ketterly::ui
