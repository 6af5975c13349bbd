#pragma once

// The whole diagram as a picture: PNG, JPEG, PDF or SVG, drawn by the same node and edge painting
// as the canvas. Raster images are drawn in horizontal bands and streamed into their encoders, so
// memory stays bounded however large the diagram; PDF and SVG stay vectors, one page exactly the
// drawing's size. Or as text for other tools (Mermaid, DBML, PlantUML, DOT), by textexport/.

// moc cannot parse the standard library's concepts; it needs none of these declarations.
#ifndef Q_MOC_RUN
#include "model/DatabaseSchema.h"
#include "model/Expected.h"
#include "model/LayoutConfiguration.h"
#include "textexport/TextExport.h"
#endif

#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <optional>
#include <variant>
#include <vector>

namespace ketterly {

enum class ExportFormat { png, jpeg, pdf, svg, mermaid, dbml, plantUml, dot };

inline constexpr ExportFormat allExportFormats[] = {
    ExportFormat::png,     ExportFormat::jpeg, ExportFormat::pdf,      ExportFormat::svg,
    ExportFormat::mermaid, ExportFormat::dbml, ExportFormat::plantUml, ExportFormat::dot};

// The text format an export format writes; none for the pictures.
std::optional<TextFormat> textFormatOf(ExportFormat format);

// "PNG", "JPEG", "PDF", "SVG", "Mermaid", "DBML", "PlantUML", "DOT": what the user sees.
QString exportFormatText(ExportFormat format);
// "png", "jpg", "pdf", "svg", "mmd", "dbml", "puml", "dot".
QString exportFormatExtension(ExportFormat format);
// From a file name's extension, any letter case: those above, and jpeg.
std::optional<ExportFormat> exportFormatForFile(const QString& path);

// The save dialog's suggestion: the document's file name whole (its own extension stays), "_erd."
// and the format's extension; "diagram" stands in for a missing document.
QString suggestedExportName(const std::optional<std::string>& fileName, ExportFormat format);

// Pixels per point in PNG and JPEG files unless another scale is chosen.
inline constexpr double defaultExportScale = 2.0;
// The largest scale the command line takes.
inline constexpr double largestExportScale = 4.0;
// Fit: the largest scale up to the default at which neither side exceeds this many pixels, the
// most that common image programs open.
inline constexpr int fitExportSide = 16384;
// JPEG's limit on each side, in pixels.
inline constexpr int largestJpegSide = 65535;
// The most pixels a PNG or JPEG file gets: image programs (Qt's own reader among them) keep a
// decoded image in one buffer indexed by a 32-bit integer and cannot open more.
inline constexpr double largestRasterPixels = 2147483647.0;

// The drawing of a whole diagram: background, the relationship lines routed afresh top to bottom,
// and the tables at their positions, each with the rows `detail` shows. The drawing's top-left
// corner is the diagram's bounds' corner less 50 points, so every node and edge lies inside it with
// the same room on each side. The text formats write its schema, with `direction` where the format
// has one.
class ExportDrawing {
  public:
    ExportDrawing(DatabaseSchema schema, TableDetail detail, Appearance appearance,
                  LayoutDirection direction = LayoutDirection::topToBottom);

    const DatabaseSchema& schema() const { return schema_; }
    TableDetail detail() const { return detail_; }
    LayoutDirection direction() const { return direction_; }

    // The diagram's bounds (already grown by their margin) grown by 100 points.
    QSizeF size() const { return size_; }
    // The diagram point drawn at the drawing's top-left corner.
    QPointF origin() const { return origin_; }
    // The size in pixels of a PNG or JPEG file at `scale` pixels per point: size() times the scale,
    // rounded, at least one pixel a side.
    QSize pixelSize(double scale) const;
    // The largest scale up to defaultExportScale at which neither side exceeds fitExportSide.
    double fitScale() const;
    Appearance appearance() const { return appearance_; }
    const std::vector<RoutedEdge>& edges() const { return edges_; }

    // Paints in points; only what meets `visible` (drawing coordinates) when it is not empty.
    void paint(QPainter& painter, const QRectF& visible = {}) const;

    // The drawing scaled to fit `box` pixels, aspect ratio kept, for a preview; and its size.
    QImage preview(QSize box) const;
    QSize previewSize(QSize box) const;

  private:
    DatabaseSchema schema_;
    TableDetail detail_;
    std::vector<RoutedEdge> edges_;
    Appearance appearance_;
    LayoutDirection direction_;
    QSizeF size_;
    QPointF origin_;
};

struct ExportError {
    QString message; // a sentence for the user, the system's reason included
};

// Why a PNG or JPEG of the drawing at `scale` cannot be written ("the image would be 70,584 ×
// 47,664 pixels, more than image programs can open"), if it cannot.
std::optional<QString> rasterSizeProblem(const ExportDrawing& drawing, ExportFormat format, double scale);

// Writes the drawing to `path` in `format`, replacing any file there; PNG and JPEG at `scale`
// pixels per point. Safe off the UI thread.
Expected<std::monostate, ExportError> writeExportFile(const ExportDrawing& drawing, ExportFormat format,
                                                      const QString& path, double scale = defaultExportScale);

// Writes `view` as text to `path`, replacing any file there: what writeExportFile does for a text
// format, without drawing anything.
Expected<std::monostate, ExportError> writeTextExportFile(const DatabaseSchema& view, TableDetail detail,
                                                          LayoutDirection direction, TextFormat format,
                                                          const QString& path);

// The first `lines` lines of `drawing` in `format`, and a last line "…" when more follow.
QString textExportPreview(const ExportDrawing& drawing, TextFormat format, int lines);

} // namespace ketterly
