#pragma once

// The system font and its monospaced design at the point sizes the views give.
//
// The system font is the application's font (the desktop's general font unless the program sets
// another before its first view), the monospaced one the desktop's fixed font unless
// setMonospacedFamily names another. The tests set both, so that what they measure does not depend
// on the fonts a machine has.
//
// A size is in the views' points, which are logical pixels and the diagram's own units: the font
// gets that pixel size (rounded to a whole pixel), so text of size 13 is 13 units tall in a
// painter's coordinates on every device (screen, image, PDF, SVG), whatever its resolution.

#include <QFont>

namespace ketterly::ui {

QFont systemFont(double pointSize, QFont::Weight weight = QFont::Normal);
QFont monospacedFont(double pointSize, QFont::Weight weight = QFont::Normal);
// Names the family of the monospaced design from now on, instead of the desktop's fixed font.
void setMonospacedFamily(const QString& family);
// The rounded design falls back to the system font.
QFont roundedFont(double pointSize, QFont::Weight weight = QFont::Normal);

} // namespace ketterly::ui
