#pragma once

// The two appearances the widget tests paint in, each with a window colour that selects it.

#include "model/DatabaseSchema.h"

#include <QColor>
#include <QCoreApplication>
#include <QPalette>
#include <QWidget>

namespace ketterly::test {

struct AppearanceCase {
    QColor window;
    Appearance appearance;
};

inline const AppearanceCase appearanceCases[] = {{QColor(236, 236, 236), Appearance::light},
                                                 {QColor(30, 30, 30), Appearance::dark}};

// Gives `widget` the window colour of `c`, so that it restyles itself, and lets it lay out.
inline void showIn(QWidget& widget, const AppearanceCase& c) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, c.window);
    widget.setPalette(palette);
    QCoreApplication::processEvents();
}

} // namespace ketterly::test
