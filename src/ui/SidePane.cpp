#include "ui/SidePane.h"

#include "ui/Palette.h"

#include <QEvent>
#include <QScrollBar>

namespace ketterly::ui {

SidePane::SidePane(const QString& accessibleName, QWidget* parent) : QScrollArea(parent) {
    setMinimumWidth(narrowestWidth);
    setMaximumWidth(widestWidth);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(true);
    setAccessibleName(accessibleName);
    paintBackground();
}

QSize SidePane::sizeHint() const {
    return {idealWidth, QScrollArea::sizeHint().height()};
}

Appearance SidePane::appearance() const {
    return appearanceOf(this);
}

void SidePane::scrollToTop() {
    verticalScrollBar()->setValue(0);
}

void SidePane::changeEvent(QEvent* event) {
    QScrollArea::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        paintBackground();
        appearanceChanged();
    }
}

// The viewport takes the pane's colour, so a content shorter than the pane never shows another
// colour below it; the pane's own palette keeps following the system's.
void SidePane::paintBackground() {
    QPalette colours = viewport()->palette();
    colours.setColor(QPalette::Window, sidePaneColor(appearance()));
    viewport()->setPalette(colours);
}

} // namespace ketterly::ui
