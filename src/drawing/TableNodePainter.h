#pragma once

// Paints a table node: header, column rows, icons, tints, badges, selection ring and shadow.
// The canvas and every export format call these same functions.

#include "model/DatabaseSchema.h"
#include "model/LayoutConfiguration.h"

#include <QColor>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <string>
#include <vector>

namespace ketterly::canvas {

// The lift of a node being dragged, 0 at rest and 1 fully lifted (the spring may overshoot):
// opacity 1 → 0.85, scale 1 → 1.03, an accent glow of opacity 0 → 0.4.
struct NodeLift {
    double amount = 0;
};

// How a comparison with another version of the schema marks a table (File › Compare With...).
enum class TableChangeMark { none, added, changed };

// Marks for the eye: the column rows a search found, tinted with the accent colour; and a
// comparison's marks: an added table's green outline and "+" badge, a changed table's amber outline,
// and its added columns tinted green and changed ones amber.
struct NodeMarks {
    std::vector<std::size_t> columns; // indices into the table's columns
    TableChangeMark change = TableChangeMark::none;
    std::vector<std::size_t> addedColumns, changedColumns; // indices into the table's columns
    bool operator==(const NodeMarks&) const = default;
};

// The node's rectangle around its centre: exactly nodeSize for the detail shown.
QRectF tableNodeRect(const TableSchema& table, TableDetail detail, QPointF centre);

// How far the shadow, the glow and the selection ring reach beyond the node's rectangle on every
// side. A lifted node also grows by its scale: tableNodePaintedRect covers that.
double tableNodeShadowMargin();

// Everything paintTableNode touches, shadow, glow and lift included.
QRectF tableNodePaintedRect(const TableSchema& table, TableDetail detail, QPointF centre, NodeLift lift = {});

// Paints the node centred at `centre` in the painter's current coordinates, shadow included, with
// a row for each column `detail` shows.
void paintTableNode(QPainter& painter, const TableSchema& table, TableDetail detail, QPointF centre,
                    bool selected, Appearance appearance, NodeLift lift = {}, const NodeMarks& marks = {});

// Below this device scale (pixels per point) a node's names are too small to read, and the canvas
// shows the overview form: the node's colours and the faint lines of its rows, with the table's
// name written over it at a size that stays legible. Between this and overviewBlendEnd the two
// forms blend, so that zooming through the switch does not flicker.
inline constexpr double overviewScale = 0.4;
inline constexpr double overviewBlendEnd = 0.5;
// How much of the overview form shows at a device scale: 1 below overviewScale, 0 from
// overviewBlendEnd, linear between.
double overviewAmount(double deviceScale);

// Paints the node's overview form centred at `centre`: shadow, body, header band, the rows
// `detail` shows as faint lines with their key tints, and the selection ring; no text.
void paintTableNodeOverview(QPainter& painter, const TableSchema& table, TableDetail detail, QPointF centre,
                            bool selected, Appearance appearance, const NodeMarks& marks = {});

// A key marker at the end of a column's row.
struct ColumnBadge {
    const char* text; // "PK", "FK" or "NN"
    QColor color;     // the badge colour; its background and text are derived from it
};

// How a column's row is marked, as paintTableNode draws it.
struct ColumnRowStyle {
    std::string icon; // the symbol in the icon slot
    QColor iconColor; // opacity included
    QColor tint;      // the row's background over the fill; fully transparent when it has none
    bool semiboldName = false;
    std::vector<ColumnBadge> badges; // left to right
};

ColumnRowStyle columnRowStyle(const TableSchema& table, const ColumnSchema& column, Appearance appearance);

} // namespace ketterly::canvas
