#pragma once

// The table names written over a diagram seen from afar, like a map's labels: at a size that
// stays legible whatever the zoom, centred on their nodes. A name wider than its node may reach
// beyond it, on one line or wrapped onto two, where it overlaps no other name; where it would,
// it is shortened with an ellipsis to its node's width, and a node too narrow even for that shows
// no name.

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <vector>

namespace ketterly::canvas {

struct OverviewName {
    QRectF node; // the node's rectangle on screen
    QString name;
};

struct OverviewLabel {
    std::size_t index = 0; // of its name in the list placed
    QRectF rect;           // on screen, centred on the node
    QStringList lines;     // one or two, as shown
};

// The font of the names: bold, 12 pixels tall on a screen of any pixel ratio.
QFont overviewLabelFont();

// Places the names in the order given, earlier names taking the room first; names without room
// are left out. Every label returned overlaps no other.
std::vector<OverviewLabel> placeOverviewLabels(const std::vector<OverviewName>& names, const QFont& font);

// Paints a label in `color`, ringed by a halo of `halo` so that it reads over lines and over the
// grid where it reaches beyond its node.
void paintOverviewLabel(QPainter& painter, const OverviewLabel& label, const QFont& font, const QColor& color,
                        const QColor& halo);

} // namespace ketterly::canvas
