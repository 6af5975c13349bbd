#pragma once

// The badges beside a column: PK, FK and NN on a table's node; PRIMARY KEY, FOREIGN KEY, NOT NULL,
// a default and UNIQUE in the detail pane; the type, PK and FK in the record form. Each is a short
// text on a small tag with rounded corners, drawn by the one function below; where it stands
// decides its letters, its padding and how strongly its colour fills the tag.

#include "model/DatabaseSchema.h"

#include <QColor>
#include <QFont>
#include <QMarginsF>
#include <QPainter>
#include <QRectF>
#include <QString>

namespace ketterly::ui {

struct BadgeStyle {
    QFont font;
    QMarginsF padding;         // between the tag's edge and its text
    double lightOpacity = 0.2; // of the colour filling the tag
    double darkOpacity = 0.4;
    bool whiteTextWhenDark = true; // else the text is in the colour itself in both appearances

    // A node's badges fit its 22-point rows and use its monospaced letters: 8 bold, padded 3 × 1,
    // the colour at 0.2 (light) or 0.4 (dark).
    static BadgeStyle node();
    // The detail pane's column badges: 9 semibold, padded 5 × 2, the colour at 0.15 or 0.3.
    static BadgeStyle detail();
    // The detail pane's UNIQUE beside an index: 9 semibold, padded 4 × 1, orange at 0.2 behind
    // orange text in both appearances.
    static BadgeStyle unique();
    // The record form's badges: 9 in `weight`, padded 4 × 2, the colour at 0.2 behind text in the
    // colour in both appearances.
    static BadgeStyle record(QFont::Weight weight);
};

struct BadgeColors {
    QColor fill;
    QColor text;
};
// The tag and text colours of a badge in `color`.
BadgeColors badgeColors(const BadgeStyle& style, const QColor& color, Appearance appearance);

// Paints a badge's tag over `box` (its text's rect grown by the style's padding) and returns the
// rect its text goes in; the caller writes the text there in colors.text (a node writes shaped
// glyphs).
QRectF paintBadge(QPainter& painter, const QRectF& box, const BadgeStyle& style, const BadgeColors& colors);
// The tag and its text, in the style's font.
void paintBadge(QPainter& painter, const QRectF& box, const BadgeStyle& style, const BadgeColors& colors,
                const QString& text);

} // namespace ketterly::ui
