#pragma once

// Every colour the views paint with: the table colours, the standard named colours, the text
// colours and the translucent material, each in the light and the dark appearance.

#include "model/DatabaseSchema.h"

#include <QColor>
#include <QPalette>

class QWidget;

namespace ketterly::ui {

inline constexpr bool isDark(Appearance appearance) {
    return appearance == Appearance::dark;
}

// An opaque grey: `level` in every channel, 0 black and 1 white.
QColor grey(double level);

enum class NamedColor { blue, green, orange, purple, red, teal, cyan, gray };

QColor toQColor(const Rgba& rgba);
QColor withOpacity(QColor color, double opacity);

QColor namedColor(NamedColor color, Appearance appearance);
QColor accentColor(Appearance appearance); // the system accent: blue

QColor tableFillColor(TableColor color, Appearance appearance);
QColor tableHeaderColor(TableColor color, Appearance appearance);
// The text and icons on a table node: white in the dark appearance; in the light one a dark grey,
// a little lighter on the pale pink and yellow tables.
QColor tableTextColor(TableColor color, Appearance appearance);

QColor primaryTextColor(Appearance appearance);
QColor secondaryTextColor(Appearance appearance);
QColor tertiaryTextColor(Appearance appearance);
// The marks of a comparison with another version of the schema (File › Compare With...): what was
// added (green) and what changed (amber), on the nodes and in the Changes panel.
QColor comparisonAddedColor(Appearance appearance);
QColor comparisonChangedColor(Appearance appearance);

// Hairline dividers between sections and list rows.
QColor separatorColor(Appearance appearance);

// Behind the diagram, on the canvas and in every export: grey 0.96, or 0.12 in the dark appearance.
QColor diagramBackgroundColor(Appearance appearance);

// The panes beside the diagram and the data (table details, record, cell): grey 0.98 or 0.15.
QColor sidePaneColor(Appearance appearance);
// The cards on those panes: white, or grey 0.2.
QColor cardColor(Appearance appearance);

// The ultra-thin material: the window colour of the appearance at about 0.7 opacity.
QColor materialColor(Appearance appearance);

// Dark when the palette's window colour has a lightness below one half.
Appearance appearanceOf(const QPalette& palette);
// The appearance of the widget's own palette.
Appearance appearanceOf(const QWidget* widget);

} // namespace ketterly::ui
