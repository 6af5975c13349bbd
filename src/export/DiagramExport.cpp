/*
 * Turns a schema into an exported file in one of several formats. An ExportDrawing holds the
 * schema, edges routed afresh and a plane with a 50-point margin, and paints itself in drawing
 * points onto any painter, optionally only a visible part. PNG and JPEG draw that plane band by
 * band: PNG through writeBandedPng on several threads, JPEG through libjpeg pulling rows from
 * BandedRows on the calling thread. PDF and SVG paint it whole on a vector device, and text
 * formats write the schema as text. Every file goes through saveAtomically's QSaveFile, which is
 * committed only when the writer succeeds.
 */
#include "export/DiagramExport.h"

#include "drawing/EdgePainter.h"
#include "drawing/TableNodePainter.h"
#include "export/BandedPng.h"
#include "layout/DiagramLayout.h"
#include "layout/EdgeRouter.h"
#include "ui/Palette.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSvgGenerator>
#include <QSysInfo>
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <limits>

namespace ketterly {

namespace {

// What the export says to people (messages, the document's title, the name it suggests), translated
// under one context.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(DiagramExport)
};

// Format_RGB32 pixels are the word 0xffRRGGBB, so in memory they lie as B, G, R, X on
// little-endian machines and X, R, G, B on big-endian ones; libjpeg's colour space is chosen from
// this.
constexpr bool littleEndian = QSysInfo::ByteOrder == QSysInfo::LittleEndian;

// Rows drawn at a time into a JPEG file: a band of a 40,000-pixel-wide image is some 40 MB.
constexpr int jpegBandRows = 256;

// Only the file's name, not its folder, goes into the message, with the reason after a colon.
QString saveFailure(const QString& path, const QString& reason) {
    return Texts::tr("The diagram could not be saved as \u201c%1\u201d: %2.")
        .arg(QFileInfo(path).fileName(), reason);
}

// Draws the rows [top, top + band.height()) of the image at `scale` pixels per point into `band`.
void drawBand(const ExportDrawing& drawing, double scale, QImage& band, int top) {
    // The band's contents are undefined when handed over, and its width is the rounded pixel size,
    // so it is cleared before painting.
    band.fill(ui::diagramBackgroundColor(drawing.appearance()));
    QPainter painter(&band);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Translate first, then scale: device row `top` maps to drawing y = top / scale, e.g. scale 2
    // and top 512 give y 256 points.
    painter.translate(0, -top);
    painter.scale(scale, scale);
    // Passing the band's own rectangle lets paint skip tables that fall outside it.
    const QRectF visible(0, top / scale, band.width() / scale, band.height() / scale);
    drawing.paint(painter, visible);
}

// Hands the image's rows out one at a time, drawing a band whenever the last one is used up.
class BandedRows {
  public:
    BandedRows(const ExportDrawing& drawing, double scale)
        : drawing_(drawing), scale_(scale), size_(drawing.pixelSize(scale)) {}

    QSize size() const { return size_; }

    // The next row: 32-bit pixels 0xffRRGGBB, the painter's fastest format, which the encoder
    // takes as they lie in memory.
    const uchar* next() {
        // A new band is drawn on the first call, when band_ is null, and whenever the rows of the
        // current one run out. For a height of 600 the bands are 256, 256 and 88 rows; the last is
        // reallocated because its height differs.
        if (row_ == bandTop_ + band_.height() || band_.isNull()) {
            bandTop_ = row_;
            const int rows = std::min(jpegBandRows, size_.height() - row_);
            if (band_.isNull() || band_.height() != rows)
                band_ = QImage(size_.width(), rows, QImage::Format_RGB32);
            drawBand(drawing_, scale_, band_, bandTop_);
        }
        // The pointer holds only until the next call draws over the band; libjpeg takes each row
        // during jpeg_write_scanlines.
        return band_.constScanLine(row_++ - bandTop_);
    }

  private:
    const ExportDrawing& drawing_;
    double scale_;
    QSize size_;
    QImage band_;
    int bandTop_ = 0;
    int row_ = 0;
};

// --- JPEG through libjpeg, streamed into a QSaveFile --------------------------------------------

struct JpegTarget {
    jpeg_destination_mgr destination; // first: libjpeg hands back a pointer to it
    QSaveFile* file;
    // Latched on the first short write; later buffers are then discarded, not written.
    bool writeFailed = false;
    JOCTET buffer[64 * 1024];
};

struct JpegErrors {
    jpeg_error_mgr manager; // first, for the same reason
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = {};
};

// Hands libjpeg the whole buffer again, at the start and after each flush from jpegEmpty.
void jpegInit(j_compress_ptr info) {
    auto* target = reinterpret_cast<JpegTarget*>(info->dest);
    target->destination.next_output_byte = target->buffer;
    target->destination.free_in_buffer = sizeof target->buffer;
}

// libjpeg calls this only with the buffer full, so all of it is written. After a failure the
// buffer is still reset and TRUE returned, so that compression can carry on until encodeJpeg's
// loop sees writeFailed.
boolean jpegEmpty(j_compress_ptr info) {
    auto* target = reinterpret_cast<JpegTarget*>(info->dest);
    if (!target->writeFailed &&
        target->file->write(reinterpret_cast<const char*>(target->buffer), qint64(sizeof target->buffer)) !=
            qint64(sizeof target->buffer))
        target->writeFailed = true;
    jpegInit(info);
    return TRUE;
}

// At the end only the part of the buffer libjpeg filled is written.
void jpegTerm(j_compress_ptr info) {
    auto* target = reinterpret_cast<JpegTarget*>(info->dest);
    const auto used = qint64(sizeof target->buffer - target->destination.free_in_buffer);
    if (!target->writeFailed &&
        target->file->write(reinterpret_cast<const char*>(target->buffer), used) != used)
        target->writeFailed = true;
}

// error_exit must not return to libjpeg: the message is formatted first, so that writeRaster can
// show it, and control goes back to the setjmp in encodeJpeg.
[[noreturn]] void jpegError(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// Only plain data lives in this frame: libjpeg leaves it with a long jump when it fails.
bool encodeJpeg(JpegTarget& target, JpegErrors& errors, BandedRows& rows, UINT16 dotsPerInch) {
    jpeg_compress_struct info;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegError;
    // setjmp returns nonzero only when jpegError jumps back here; the compressor is released and
    // the failure reported.
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    target.destination.init_destination = jpegInit;
    target.destination.empty_output_buffer = jpegEmpty;
    target.destination.term_destination = jpegTerm;
    info.dest = &target.destination;
    const QSize size = rows.size();
    info.image_width = JDIMENSION(size.width());
    info.image_height = JDIMENSION(size.height());
    // Four bytes a pixel, one of them ignored, so rows pass to libjpeg as they lie in memory, with
    // no copy into RGB.
    info.input_components = 4;
    info.in_color_space = littleEndian ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    jpeg_set_defaults(&info);
    // TRUE forces baseline-compatible quantisation tables.
    jpeg_set_quality(&info, 90, TRUE);
    info.density_unit = 1; // dots per inch
    info.X_density = info.Y_density = dotsPerInch;
    jpeg_start_compress(&info, TRUE);
    // Feeding stops after a write failure. jpeg_finish_compress then sees too few scanlines and
    // raises an error, so the function ends in the setjmp branch with false.
    while (info.next_scanline < info.image_height && !target.writeFailed) {
        JSAMPROW row = const_cast<JSAMPROW>(rows.next());
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return !target.writeFailed;
}

// Numbers take the system locale's digit grouping.
QString pixelDimensions(QSize size) {
    return Texts::tr("%1 \u00d7 %2 pixels")
        .arg(QLocale::system().toString(size.width()), QLocale::system().toString(size.height()));
}

// Why a raster file of the drawing cannot be written at `scale`, with what to do instead.
std::optional<QString> rasterRefusal(const ExportDrawing& drawing, ExportFormat format, double scale) {
    // Repeats rasterSizeProblem's own tests only to pick the advice appended to its message; a
    // memory problem is returned as it stands.
    const auto problem = rasterSizeProblem(drawing, format, scale);
    if (!problem)
        return std::nullopt;
    const QSize size = drawing.pixelSize(scale);
    if (double(size.width()) * double(size.height()) > largestRasterPixels)
        return Texts::tr("%1; choose a smaller scale, or PDF or SVG, which keep the diagram as vectors")
            .arg(*problem);
    if (format == ExportFormat::jpeg && std::max(size.width(), size.height()) > largestJpegSide)
        return Texts::tr("%1; choose a smaller scale, or PNG, PDF or SVG").arg(*problem);
    return problem;
}

// Pixels per point as dots per inch, and as pixels per metre.
int dotsPerInch(double scale) {
    // Example: scale 2 gives 144 dots per inch. The clamp keeps it within the 16 bits JPEG's
    // density field holds.
    return std::clamp(static_cast<int>(std::lround(scale * 72)), 1, 65535);
}
std::uint32_t pixelsPerMetre(double scale) {
    // A point is 1/72 inch and an inch 0.0254 m, so scale 1 gives 2835 pixels per metre and scale
    // 2 gives 5669.
    return static_cast<std::uint32_t>(std::max(1L, std::lround(scale * 72 / 0.0254)));
}

Expected<std::monostate, ExportError> writeRaster(const ExportDrawing& drawing, ExportFormat format,
                                                  double scale, QSaveFile& file) {
    if (const auto refusal = rasterRefusal(drawing, format, scale))
        return Unexpected{ExportError{saveFailure(file.fileName(), *refusal)}};
    bool encoded = false;
    // Left empty when no cause is known; a generic message replaces it below.
    QString reason;
    if (format == ExportFormat::png) {
        BandedPngOptions options;
        options.size = drawing.pixelSize(scale);
        options.pixelsPerMetre = pixelsPerMetre(scale);
        bool writeFailed = false;
        // The draw callback runs on several worker threads at once, each with its own band; the
        // drawing is only read through const methods.
        const auto result = writeBandedPng(
            options, [&](QImage& band, int top) { drawBand(drawing, scale, band, top); },
            [&](const char* data, std::size_t size) {
                // writeBandedPng stops at the first false, so this flag tells a file error apart
                // from running out of memory.
                writeFailed = file.write(data, qint64(size)) != qint64(size);
                return !writeFailed;
            });
        encoded = result == BandedPngResult::written;
        // A file error is reported ahead of a memory shortage.
        if (writeFailed)
            reason = file.errorString();
        else if (result == BandedPngResult::outOfMemory)
            reason = Texts::tr("there is not enough memory to draw an image %1 wide")
                         .arg(pixelDimensions(options.size));
    } else {
        BandedRows rows(drawing, scale);
        // The target holds a 64 KiB buffer, kept on the heap.
        auto target = std::make_unique<JpegTarget>();
        target->file = &file;
        JpegErrors errors;
        encoded = encodeJpeg(*target, errors, rows, UINT16(dotsPerInch(scale)));
        // Used only when encoding failed: the file's error when a write failed, else libjpeg's
        // message.
        reason = target->writeFailed ? file.errorString() : QString::fromUtf8(errors.message);
    }
    if (!encoded)
        return Unexpected{ExportError{saveFailure(
            file.fileName(), reason.isEmpty() ? Texts::tr("the image could not be encoded") : reason)}};
    return std::monostate{};
}

// The whole drawing on a vector device: a PDF page or an SVG document.
Expected<std::monostate, ExportError> paintWhole(const ExportDrawing& drawing, QPaintDevice& device,
                                                 const QSaveFile& file, const QString& failure) {
    QPainter painter;
    // With no visible rectangle, paint draws the whole drawing.
    if (!painter.begin(&device))
        return Unexpected{ExportError{saveFailure(file.fileName(), failure)}};
    painter.setRenderHint(QPainter::Antialiasing);
    drawing.paint(painter);
    painter.end();
    return std::monostate{};
}

Expected<std::monostate, ExportError> writePdf(const ExportDrawing& drawing, QSaveFile& file) {
    QPdfWriter writer(&file);
    writer.setCreator(QStringLiteral("Ketterly"));
    writer.setTitle(Texts::tr("Diagram"));
    // One point per unit, one page exactly the drawing's size.
    writer.setResolution(72);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // ExactMatch keeps the drawing's own size instead of snapping it to a standard paper size;
    // false means the writer could not take that size.
    if (!writer.setPageSize(QPageSize(drawing.size(), QPageSize::Point, QString(), QPageSize::ExactMatch)))
        return Unexpected{
            ExportError{saveFailure(file.fileName(), Texts::tr("the page size is not supported"))}};
    return paintWhole(drawing, writer, file, Texts::tr("the PDF could not be started"));
}

Expected<std::monostate, ExportError> writeSvg(const ExportDrawing& drawing, QSaveFile& file) {
    QSvgGenerator generator;
    generator.setOutputDevice(&file);
    generator.setTitle(Texts::tr("Diagram"));
    generator.setDescription(Texts::tr("Drawn by Ketterly"));
    const QSizeF size = drawing.size();
    // The nominal size is rounded up to whole points, while the view box keeps the exact size so
    // that coordinates pass unscaled.
    generator.setSize(
        QSize(static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))));
    generator.setViewBox(QRectF(QPointF(0, 0), size));
    generator.setResolution(72);
    return paintWhole(drawing, generator, file, Texts::tr("the SVG could not be started"));
}

} // namespace

// Only text formats map to a TextFormat; the nullopt for pictures is what routes them to the
// painted writers.
std::optional<TextFormat> textFormatOf(ExportFormat format) {
    switch (format) {
    case ExportFormat::mermaid:
        return TextFormat::mermaid;
    case ExportFormat::dbml:
        return TextFormat::dbml;
    case ExportFormat::plantUml:
        return TextFormat::plantUml;
    case ExportFormat::dot:
        return TextFormat::dot;
    default:
        return std::nullopt;
    }
}

QString exportFormatText(ExportFormat format) {
    if (auto text = textFormatOf(format))
        return QString::fromUtf8(textFormatName(*text));
    // Every format not named here, PNG among them, falls through to "PNG".
    switch (format) {
    default:
        break;
    case ExportFormat::jpeg:
        return QStringLiteral("JPEG");
    case ExportFormat::pdf:
        return QStringLiteral("PDF");
    case ExportFormat::svg:
        return QStringLiteral("SVG");
    }
    return QStringLiteral("PNG");
}

QString exportFormatExtension(ExportFormat format) {
    if (auto text = textFormatOf(format))
        return QString::fromUtf8(textFormatExtension(*text));
    // JPEG alone gets a short extension; the others use their lower-case name, such as "pdf" or
    // "svg".
    return format == ExportFormat::jpeg ? QStringLiteral("jpg") : exportFormatText(format).toLower();
}

std::optional<ExportFormat> exportFormatForFile(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    // "jpeg" is accepted besides the "jpg" the formats list gives. Suffixes are compared in lower
    // case, and the first format with a matching extension wins.
    if (suffix == QLatin1String("jpeg"))
        return ExportFormat::jpeg;
    for (ExportFormat format : allExportFormats)
        if (suffix == exportFormatExtension(format))
            return format;
    return std::nullopt;
}

QString suggestedExportName(const std::optional<std::string>& fileName, ExportFormat format) {
    // Example: file name "shop" and PNG give "shop_erd.png"; with no name the translated word
    // "diagram" is used.
    const QString base = fileName ? QString::fromStdString(*fileName) : Texts::tr("diagram");
    return base + QStringLiteral("_erd.") + exportFormatExtension(format);
}

ExportDrawing::ExportDrawing(DatabaseSchema schema, TableDetail detail, Appearance appearance,
                             LayoutDirection direction)
    : schema_(std::move(schema)), detail_(detail), appearance_(appearance), direction_(direction) {
    // The lines of a picture are routed afresh, always top to bottom, whatever the window shows.
    edges_ = routeEdges(schema_.relationships, schema_.tables, LayoutDirection::topToBottom, detail_,
                        LayoutConfiguration::defaultEdgeCornerRadius);
    const Rect bounds = diagramBounds(schema_.tables, detail_);
    // Example: bounds 800 × 600 at (30, 40) give a plane 900 × 700 starting at (-20, -10).
    size_ = QSizeF(bounds.width + 100, bounds.height + 100);
    // The extra 100 points fall half on each side. The layout puts the top-left-most centre at
    // 100, so a tall or wide node there reaches past 0: the plane starts 50 points before the
    // bounds instead, whatever their sign.
    origin_ = QPointF(bounds.x - 50, bounds.y - 50);
}

// Example: a plane of 800 × 600 points at scale 1.5 gives 1200 × 900 pixels.
QSize ExportDrawing::pixelSize(double scale) const {
    // At least one pixel a side; clamped so that a drawing too large for any image still gives a
    // size to refuse.
    const auto pixels = [&](double points) {
        return static_cast<int>(
            std::clamp(std::round(points * scale), 1.0, double(std::numeric_limits<int>::max())));
    };
    return {pixels(size_.width()), pixels(size_.height())};
}

double ExportDrawing::fitScale() const {
    // The default scale is kept unless the longer side at it would pass fitExportSide; an empty
    // drawing keeps the default.
    const double side = std::max(size_.width(), size_.height());
    return side > 0 ? std::min(defaultExportScale, fitExportSide / side) : defaultExportScale;
}

std::optional<QString> rasterSizeProblem(const ExportDrawing& drawing, ExportFormat format, double scale) {
    const QSize size = drawing.pixelSize(scale);
    // The product is taken in double, since two int sides can overflow int.
    if (double(size.width()) * double(size.height()) > largestRasterPixels)
        return Texts::tr("the image would be %1, more than image programs can open")
            .arg(pixelDimensions(size));
    if (format == ExportFormat::jpeg && std::max(size.width(), size.height()) > largestJpegSide)
        return Texts::tr("the image would be %1 and JPEG holds at most %2 on a side")
            .arg(pixelDimensions(size))
            .arg(largestJpegSide);
    // Bands are drawn into images as wide as the file.
    if (QImage(size.width(), std::min(jpegBandRows, size.height()), QImage::Format_RGB32).isNull())
        return Texts::tr("there is not enough memory to draw an image %1 wide").arg(pixelDimensions(size));
    return std::nullopt;
}

void ExportDrawing::paint(QPainter& painter, const QRectF& visible) const {
    // An empty `visible` means the whole drawing; otherwise the background is clipped to the
    // drawing's area.
    const QRectF area =
        visible.isEmpty() ? QRectF(QPointF(0, 0), size_) : visible & QRectF(QPointF(0, 0), size_);
    painter.fillRect(area, ui::diagramBackgroundColor(appearance_));
    // Nodes and edges lie in diagram coordinates; `visible` is in the drawing's.
    const QRectF shown = visible.isEmpty() ? QRectF() : visible.translated(origin_);
    painter.save();
    painter.translate(-origin_);
    canvas::paintEdges(painter, edges_, std::nullopt, appearance_, shown);
    for (const TableSchema& table : schema_.tables) {
        const QPointF centre(table.position.x, table.position.y);
        // Tables are culled by the rectangle they paint, not their centre, so one that only
        // overhangs the band is still drawn.
        if (shown.isEmpty() || canvas::tableNodePaintedRect(table, detail_, centre).intersects(shown))
            canvas::paintTableNode(painter, table, detail_, centre, false, appearance_);
    }
    painter.restore();
}

QSize ExportDrawing::previewSize(QSize box) const {
    // The whole drawing fits the box at one scale: 1000 × 500 points in a 200 × 200 box give scale
    // 0.2 and 200 × 100 pixels, at least one a side.
    if (size_.isEmpty() || box.isEmpty())
        return {};
    const double scale = std::min(box.width() / size_.width(), box.height() / size_.height());
    return {std::max(1, static_cast<int>(std::round(size_.width() * scale))),
            std::max(1, static_cast<int>(std::round(size_.height() * scale)))};
}

QImage ExportDrawing::preview(QSize box) const {
    const QSize pixels = previewSize(box);
    if (pixels.isEmpty())
        return {};
    // Worked out again as in previewSize, so that the drawing fills exactly the image it sized.
    const double scale = std::min(box.width() / size_.width(), box.height() / size_.height());
    QImage image(pixels, QImage::Format_RGB32);
    image.fill(ui::diagramBackgroundColor(appearance_));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.scale(scale, scale);
    paint(painter);
    return image;
}

namespace {

// Runs `write` into a file beside `path` and moves it over `path` at the end: a failed export
// leaves any file already there as it was.
template <typename Write>
Expected<std::monostate, ExportError> saveAtomically(const QString& path, Write&& write) {
    QSaveFile file(path);
    // Opening fails before anything is written, so there is nothing to cancel.
    if (!file.open(QIODevice::WriteOnly))
        return Unexpected{ExportError{saveFailure(path, file.errorString())}};
    Expected<std::monostate, ExportError> written = write(file);
    if (!written) {
        // Discards the temporary file; whatever is at `path` stays as it was.
        file.cancelWriting();
        return written;
    }
    // Commit moves the temporary file over `path`; a failure here still leaves the old file.
    if (!file.commit())
        return Unexpected{ExportError{saveFailure(path, file.errorString())}};
    return written;
}

Expected<std::monostate, ExportError> writePicture(const ExportDrawing& drawing, ExportFormat format,
                                                   double scale, QSaveFile& file) {
    // Text formats get success here without a byte written: writeExportFile sends them elsewhere
    // before this is reached.
    Expected<std::monostate, ExportError> written = std::monostate{};
    switch (format) {
    case ExportFormat::png:
    case ExportFormat::jpeg:
        written = writeRaster(drawing, format, scale, file);
        break;
    case ExportFormat::pdf:
        written = writePdf(drawing, file);
        break;
    case ExportFormat::svg:
        written = writeSvg(drawing, file);
        break;
    default: // text, written by writeTextExportFile
        break;
    }
    return written;
}

} // namespace

Expected<std::monostate, ExportError> writeTextExportFile(const DatabaseSchema& view, TableDetail detail,
                                                          LayoutDirection direction, TextFormat format,
                                                          const QString& path) {
    return saveAtomically(path, [&](QSaveFile& file) -> Expected<std::monostate, ExportError> {
        // The whole text is built in memory and written with one call; a short write counts as a
        // failure.
        const std::string text = writeTextDiagram(view, detail, format, direction);
        if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()))
            return Unexpected{ExportError{saveFailure(path, file.errorString())}};
        return std::monostate{};
    });
}

QString textExportPreview(const ExportDrawing& drawing, TextFormat format, int lines) {
    const std::string text =
        writeTextDiagram(drawing.schema(), drawing.detail(), format, drawing.direction());
    std::size_t end = 0;
    // Example: two lines of "a\nb\nc" end after "b\n" at 4, and since text remains, an ellipsis
    // line is added.
    for (int line = 0; line < lines && end < text.size(); ++line) {
        const std::size_t next = text.find('\n', end);
        end = next == std::string::npos ? text.size() : next + 1;
    }
    QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(end));
    if (end < text.size())
        shown += QStringLiteral("\u2026\n");
    return shown;
}

Expected<std::monostate, ExportError> writeExportFile(const ExportDrawing& drawing, ExportFormat format,
                                                      const QString& path, double scale) {
    // Text formats are written from the schema alone, without the drawing's routed edges or scale.
    if (auto text = textFormatOf(format))
        return writeTextExportFile(drawing.schema(), drawing.detail(), drawing.direction(), *text, path);
    return saveAtomically(path, [&](QSaveFile& file) { return writePicture(drawing, format, scale, file); });
}

} // namespace ketterly
