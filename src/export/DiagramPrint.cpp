#include "export/DiagramPrint.h"

#include <QFont>
#include <QPainter>
#include <QPen>
#include <QPrinter>

namespace ketterly {

namespace {

// The page's printable area in points; the painter's origin is its top-left corner.
QSizeF printableSize(const QPrinter& printer) {
    return printer.pageLayout().paintRect(QPageLayout::Point).size();
}

// Marks around a tile's `content` rectangle (points): a cut mark at each corner, reaching out into
// the margin; a tick on the right and bottom edges where the next tile's shared strip begins, when
// there is a next tile; and the tile's label above its top-left corner.
void paintTileMarks(QPainter& painter, const QRectF& content, const PrintTile& tile,
                    const PrintTiling& tiling) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 0.5));
    const double gap = 3, reach = printMarkRoom - 4;
    for (const QPointF corner :
         {content.topLeft(), content.topRight(), content.bottomLeft(), content.bottomRight()}) {
        const double outX = corner.x() <= content.left() ? -1 : 1;
        const double outY = corner.y() <= content.top() ? -1 : 1;
        painter.drawLine(corner + QPointF(outX * gap, 0), corner + QPointF(outX * reach, 0));
        painter.drawLine(corner + QPointF(0, outY * gap), corner + QPointF(0, outY * reach));
    }
    painter.setPen(QPen(Qt::gray, 0.5, Qt::DashLine));
    if (tile.column + 1 < tiling.columns) {
        const double x = content.right() - printOverlap;
        painter.drawLine(QPointF(x, content.top() - reach), QPointF(x, content.top() - gap));
        painter.drawLine(QPointF(x, content.bottom() + gap), QPointF(x, content.bottom() + reach));
    }
    if (tile.row + 1 < tiling.rows) {
        const double y = content.bottom() - printOverlap;
        painter.drawLine(QPointF(content.left() - reach, y), QPointF(content.left() - gap, y));
        painter.drawLine(QPointF(content.right() + gap, y), QPointF(content.right() + reach, y));
    }
    // Pixels are points here: the painter is scaled to them.
    QFont font = painter.font();
    font.setPixelSize(10);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(
        QRectF(content.left() + 4, content.top() - printMarkRoom, content.width() - 8, printMarkRoom - gap),
        Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(tile.label));
    painter.restore();
}

// The part `area` of the drawing (points), painted into `target` (points on the page), clipped to it.
void paintPart(QPainter& painter, const ExportDrawing& drawing, const QRectF& area, const QRectF& target) {
    painter.save();
    painter.setClipRect(target);
    painter.translate(target.topLeft());
    painter.scale(target.width() / area.width(), target.height() / area.height());
    painter.translate(-area.topLeft());
    drawing.paint(painter, area);
    painter.restore();
}

} // namespace

PrintTiling printTiling(const ExportDrawing& drawing, const QPrinter& printer) {
    const QSizeF page = printableSize(printer);
    return tileDrawing(drawing.size().width(), drawing.size().height(), page.width() - 2 * printMarkRoom,
                       page.height() - 2 * printMarkRoom, printOverlap);
}

bool printDrawing(const ExportDrawing& drawing, QPrinter& printer, PrintLayout layout) {
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Points from here on, whatever the printer's resolution.
    painter.scale(printer.resolution() / 72.0, printer.resolution() / 72.0);
    const QSizeF page = printableSize(printer);
    const QSizeF size = drawing.size();
    if (layout == PrintLayout::fitToPage) {
        const double scale = std::min(page.width() / size.width(), page.height() / size.height());
        const QSizeF fitted = size * scale;
        paintPart(painter, drawing, QRectF(QPointF(0, 0), size),
                  QRectF(QPointF((page.width() - fitted.width()) / 2, (page.height() - fitted.height()) / 2),
                         fitted));
        return painter.end();
    }
    const PrintTiling tiling = printTiling(drawing, printer);
    for (const PrintTile& tile : tiling.tiles) {
        if (&tile != &tiling.tiles.front())
            printer.newPage();
        const QRectF content(printMarkRoom, printMarkRoom, tile.width, tile.height);
        // The last column and row reach past the drawing: only the drawing is painted there.
        const QRectF area = QRectF(tile.x, tile.y, tile.width, tile.height) & QRectF(QPointF(0, 0), size);
        if (!area.isEmpty())
            paintPart(painter, drawing, area, QRectF(content.topLeft(), area.size()));
        paintTileMarks(painter, content, tile, tiling);
    }
    return painter.end();
}

} // namespace ketterly
