/*
 * Maps each colour role to a QColor for the light or the dark appearance. Fixed roles pick one of
 * two RGB values with isDark, greys come from a single level, and text colours are black or white
 * at an opacity. withOpacity scales whatever alpha a colour already has, so tints can be stacked
 * on each other. The appearance is read from a palette's window lightness, so every colour follows
 * the widget's current palette.
 */
#include "ui/Palette.h"

#include <QWidget>
#include <algorithm>

namespace ketterly::ui {

namespace {

// One role's two opaque RGB values; isDark chooses which of them is used.
struct LightDark {
    QRgb light;
    QRgb dark;
};

// Indexed by NamedColor.
constexpr LightDark namedColors[] = {
    {qRgb(0, 122, 255), qRgb(10, 132, 255)},    // blue
    {qRgb(52, 199, 89), qRgb(48, 209, 88)},     // green
    {qRgb(255, 149, 0), qRgb(255, 159, 10)},    // orange
    {qRgb(175, 82, 222), qRgb(191, 90, 242)},   // purple
    {qRgb(255, 59, 48), qRgb(255, 69, 58)},     // red
    {qRgb(48, 176, 199), qRgb(64, 200, 224)},   // teal
    {qRgb(50, 173, 230), qRgb(100, 210, 255)},  // cyan
    {qRgb(142, 142, 147), qRgb(142, 142, 147)}, // gray
};

// The window background the material lets through, per appearance.
constexpr LightDark windowColors = {qRgb(236, 236, 236), qRgb(50, 50, 50)};

// Text is black in the light appearance and white in the dark one, and only its alpha differs. For
// example, secondaryTextColor in the dark appearance is white at alpha 0.55.
QColor textColor(Appearance appearance, double lightOpacity, double darkOpacity) {
    return isDark(appearance) ? withOpacity(Qt::white, darkOpacity) : withOpacity(Qt::black, lightOpacity);
}

} // namespace

QColor grey(double level) {
    const auto channel = static_cast<float>(level);
    return QColor::fromRgbF(channel, channel, channel);
}

QColor toQColor(const Rgba& rgba) {
    return QColor::fromRgbF(static_cast<float>(rgba.red), static_cast<float>(rgba.green),
                            static_cast<float>(rgba.blue), static_cast<float>(rgba.alpha));
}

// The opacity is multiplied into the existing alpha rather than replacing it: an opaque colour at
// 0.7 gives 0.7, and one already at 0.5 gives 0.35. The product is clamped, so an opacity above 1
// can never push alpha past 1.
QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(std::clamp(color.alphaF() * opacity, 0.0, 1.0)));
    return color;
}

// The enum value is cast straight to an index, so the rows of namedColors must stay in
// NamedColor's order. Only its eight enumerators are valid here.
QColor namedColor(NamedColor color, Appearance appearance) {
    const auto& pair = namedColors[static_cast<int>(color)];
    return QColor(isDark(appearance) ? pair.dark : pair.light);
}

QColor accentColor(Appearance appearance) {
    return namedColor(NamedColor::blue, appearance);
}

// Deeper than the named green and orange in the light appearance, so that an outline stands out
// from the pale green and yellow tables; as bright as they are in the dark one.
QColor comparisonAddedColor(Appearance appearance) {
    return isDark(appearance) ? QColor(qRgb(48, 209, 88)) : QColor(qRgb(30, 150, 60));
}

QColor comparisonChangedColor(Appearance appearance) {
    return isDark(appearance) ? QColor(qRgb(255, 190, 40)) : QColor(qRgb(224, 144, 0));
}

QColor tableFillColor(TableColor color, Appearance appearance) {
    return toQColor(fillColor(color, appearance));
}

QColor tableHeaderColor(TableColor color, Appearance appearance) {
    return toQColor(headerColor(color, appearance));
}

QColor tableTextColor(TableColor color, Appearance appearance) {
    if (isDark(appearance))
        return Qt::white;
    // The lighter pink and yellow fills carry a slightly lighter grey.
    const bool lightFill = color == TableColor::pink || color == TableColor::yellow;
    return grey(lightFill ? 0.15 : 0.1);
}

QColor primaryTextColor(Appearance appearance) {
    return textColor(appearance, 0.85, 0.85);
}
QColor secondaryTextColor(Appearance appearance) {
    return textColor(appearance, 0.50, 0.55);
}
QColor tertiaryTextColor(Appearance appearance) {
    return textColor(appearance, 0.26, 0.25);
}

QColor separatorColor(Appearance appearance) {
    return textColor(appearance, 0.10, 0.15);
}

QColor diagramBackgroundColor(Appearance appearance) {
    return grey(isDark(appearance) ? 0.12 : 0.96);
}

QColor sidePaneColor(Appearance appearance) {
    return grey(isDark(appearance) ? 0.15 : 0.98);
}

QColor cardColor(Appearance appearance) {
    return isDark(appearance) ? grey(0.2) : QColor(Qt::white);
}

// The window colours are opaque, so the result has alpha 1 × 0.7 = 0.7.
QColor materialColor(Appearance appearance) {
    return withOpacity(QColor(isDark(appearance) ? windowColors.dark : windowColors.light), 0.7);
}

// The test uses HSL lightness. The dark window colour (50, 50, 50) gives about 0.196 and reads as
// dark; the light one (236, 236, 236) gives about 0.925 and reads as light.
Appearance appearanceOf(const QPalette& palette) {
    return palette.color(QPalette::Window).lightnessF() < 0.5 ? Appearance::dark : Appearance::light;
}

Appearance appearanceOf(const QWidget* widget) {
    return appearanceOf(widget->palette());
}

} // namespace ketterly::ui
