#include "export/DiagramExport.h"

#include "drawing/EdgePainter.h"
#include "drawing/TableNodePainter.h"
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
#include <png.h>

namespace ketterly {

namespace {

// What the export says to people (messages, the document's title, the name it suggests), translated
// under one context.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(DiagramExport)
};

constexpr bool littleEndian = QSysInfo::ByteOrder == QSysInfo::LittleEndian;

// Rows drawn at a time into a raster file: a band of a 40,000-pixel-wide image is some 40 MB.
constexpr int bandRows = 256;

QString saveFailure(const QString& path, const QString& reason) {
    return Texts::tr("The diagram could not be saved as \u201c%1\u201d: %2.")
        .arg(QFileInfo(path).fileName(), reason);
}

// Draws the rows [top, top + rows) of the image at exportScale into `band`.
void drawBand(const ExportDrawing& drawing, QImage& band, int top) {
    band.fill(ui::diagramBackgroundColor(drawing.appearance()));
    QPainter painter(&band);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(0, -top);
    painter.scale(exportScale, exportScale);
    const QRectF visible(0, top / exportScale, band.width() / exportScale, band.height() / exportScale);
    drawing.paint(painter, visible);
}

// Hands the image's rows to `writeRow` one at a time, drawing a band whenever the last one is used up.
class BandedRows {
  public:
    explicit BandedRows(const ExportDrawing& drawing) : drawing_(drawing), size_(drawing.pixelSize()) {}

    QSize size() const { return size_; }

    // The next row: 32-bit pixels 0xffRRGGBB, the painter's fastest format; both encoders take
    // them as they lie in memory.
    const uchar* next() {
        if (row_ == bandTop_ + band_.height() || band_.isNull()) {
            bandTop_ = row_;
            const int rows = std::min(bandRows, size_.height() - row_);
            if (band_.isNull() || band_.height() != rows)
                band_ = QImage(size_.width(), rows, QImage::Format_RGB32);
            drawBand(drawing_, band_, bandTop_);
        }
        return band_.constScanLine(row_++ - bandTop_);
    }

  private:
    const ExportDrawing& drawing_;
    QSize size_;
    QImage band_;
    int bandTop_ = 0;
    int row_ = 0;
};

// --- PNG through libpng, streamed into a QSaveFile ---------------------------------------------

struct PngTarget {
    QSaveFile* file;
    bool writeFailed = false;
    char message[200] = {};
};

void pngWrite(png_structp png, png_bytep data, png_size_t length) {
    auto* target = static_cast<PngTarget*>(png_get_io_ptr(png));
    if (!target->writeFailed &&
        target->file->write(reinterpret_cast<const char*>(data), qint64(length)) != qint64(length))
        target->writeFailed = true;
}

void pngFlush(png_structp) {}

[[noreturn]] void pngError(png_structp png, png_const_charp message) {
    auto* target = static_cast<PngTarget*>(png_get_error_ptr(png));
    std::snprintf(target->message, sizeof target->message, "%s", message);
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

// Only plain data lives in this frame: libpng leaves it with a long jump when it fails.
bool encodePng(PngTarget& target, BandedRows& rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &target, pngError, pngWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &target, pngWrite, pngFlush);
    const QSize size = rows.size();
    png_set_IHDR(png, info, png_uint_32(size.width()), png_uint_32(size.height()), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Pixels per metre for 144 pixels per inch: the picture is drawn at two pixels per point.
    png_set_pHYs(png, info, 5669, 5669, PNG_RESOLUTION_METER);
    // A diagram is mostly flat background and rows like the one above: trying every filter on
    // every row costs a third of the time and gains nothing over these two.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB | PNG_FILTER_UP);
    png_write_info(png, info);
    if constexpr (littleEndian) {
        png_set_bgr(png);
        png_set_filler(png, 0, PNG_FILLER_AFTER);
    } else {
        png_set_filler(png, 0, PNG_FILLER_BEFORE);
    }
    for (int y = 0; y < size.height() && !target.writeFailed; ++y)
        png_write_row(png, const_cast<png_bytep>(rows.next()));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return !target.writeFailed;
}

// --- JPEG through libjpeg, streamed into a QSaveFile --------------------------------------------

struct JpegTarget {
    jpeg_destination_mgr destination; // first: libjpeg hands back a pointer to it
    QSaveFile* file;
    bool writeFailed = false;
    JOCTET buffer[64 * 1024];
};

struct JpegErrors {
    jpeg_error_mgr manager; // first, for the same reason
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = {};
};

void jpegInit(j_compress_ptr info) {
    auto* target = reinterpret_cast<JpegTarget*>(info->dest);
    target->destination.next_output_byte = target->buffer;
    target->destination.free_in_buffer = sizeof target->buffer;
}

boolean jpegEmpty(j_compress_ptr info) {
    auto* target = reinterpret_cast<JpegTarget*>(info->dest);
    if (!target->writeFailed &&
        target->file->write(reinterpret_cast<const char*>(target->buffer), qint64(sizeof target->buffer)) !=
            qint64(sizeof target->buffer))
        target->writeFailed = true;
    jpegInit(info);
    return TRUE;
}

void jpegTerm(j_compress_ptr info) {
    auto* target = reinterpret_cast<JpegTarget*>(info->dest);
    const auto used = qint64(sizeof target->buffer - target->destination.free_in_buffer);
    if (!target->writeFailed &&
        target->file->write(reinterpret_cast<const char*>(target->buffer), used) != used)
        target->writeFailed = true;
}

[[noreturn]] void jpegError(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// As for PNG: plain data only, libjpeg may jump out of here.
bool encodeJpeg(JpegTarget& target, JpegErrors& errors, BandedRows& rows) {
    jpeg_compress_struct info;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegError;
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
    info.input_components = 4;
    info.in_color_space = littleEndian ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    info.density_unit = 1; // dots per inch
    info.X_density = info.Y_density = 144;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height && !target.writeFailed) {
        JSAMPROW row = const_cast<JSAMPROW>(rows.next());
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return !target.writeFailed;
}

// Why a raster file of the drawing cannot be written, if it cannot.
std::optional<QString> rasterRefusal(const ExportDrawing& drawing, ExportFormat format) {
    const QSizeF pixels = drawing.size() * exportScale;
    const QString dimensions = Texts::tr("%1 \u00d7 %2 pixels")
                                   .arg(QLocale::system().toString(std::ceil(pixels.width()), 'f', 0),
                                        QLocale::system().toString(std::ceil(pixels.height()), 'f', 0));
    if (std::ceil(pixels.width()) * std::ceil(pixels.height()) > largestRasterPixels)
        return Texts::tr("the image would be %1, more than image programs can open; choose PDF or SVG, "
                         "which keep the diagram as vectors")
            .arg(dimensions);
    const QSize size = drawing.pixelSize();
    if (format == ExportFormat::jpeg && std::max(size.width(), size.height()) > largestJpegSide)
        return Texts::tr("the image would be %1 and JPEG holds at most %2 on a side; choose PNG, PDF or SVG")
            .arg(dimensions)
            .arg(largestJpegSide);
    // Bands are drawn into an image as wide as the file.
    if (QImage(size.width(), std::min(bandRows, size.height()), QImage::Format_RGB32).isNull())
        return Texts::tr("there is not enough memory to draw an image %1 wide").arg(dimensions);
    return std::nullopt;
}

Expected<std::monostate, ExportError> writeRaster(const ExportDrawing& drawing, ExportFormat format,
                                                  QSaveFile& file) {
    if (const auto refusal = rasterRefusal(drawing, format))
        return Unexpected{ExportError{saveFailure(file.fileName(), *refusal)}};
    BandedRows rows(drawing);
    bool encoded = false;
    QString reason;
    if (format == ExportFormat::png) {
        PngTarget target{&file};
        encoded = encodePng(target, rows);
        reason = target.writeFailed ? file.errorString() : QString::fromUtf8(target.message);
    } else {
        auto target = std::make_unique<JpegTarget>();
        target->file = &file;
        JpegErrors errors;
        encoded = encodeJpeg(*target, errors, rows);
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
    generator.setSize(
        QSize(static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))));
    generator.setViewBox(QRectF(QPointF(0, 0), size));
    generator.setResolution(72);
    return paintWhole(drawing, generator, file, Texts::tr("the SVG could not be started"));
}

} // namespace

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
    return format == ExportFormat::jpeg ? QStringLiteral("jpg") : exportFormatText(format).toLower();
}

std::optional<ExportFormat> exportFormatForFile(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("jpeg"))
        return ExportFormat::jpeg;
    for (ExportFormat format : allExportFormats)
        if (suffix == exportFormatExtension(format))
            return format;
    return std::nullopt;
}

QString suggestedExportName(const std::optional<std::string>& fileName, ExportFormat format) {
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
    size_ = QSizeF(bounds.width + 100, bounds.height + 100);
    // The extra 100 points fall half on each side. The layout puts the top-left-most centre at
    // 100, so a tall or wide node there reaches past 0: the plane starts 50 points before the
    // bounds instead, whatever their sign.
    origin_ = QPointF(bounds.x - 50, bounds.y - 50);
}

QSize ExportDrawing::pixelSize() const {
    // Clamped so that a drawing too large for any image still gives a size to refuse.
    const auto pixels = [](double points) {
        return static_cast<int>(
            std::min(std::ceil(points * exportScale), double(std::numeric_limits<int>::max())));
    };
    return {pixels(size_.width()), pixels(size_.height())};
}

void ExportDrawing::paint(QPainter& painter, const QRectF& visible) const {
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
        if (shown.isEmpty() || canvas::tableNodePaintedRect(table, detail_, centre).intersects(shown))
            canvas::paintTableNode(painter, table, detail_, centre, false, appearance_);
    }
    painter.restore();
}

QImage ExportDrawing::preview(QSize box) const {
    if (size_.isEmpty() || box.isEmpty())
        return {};
    const double scale = std::min(box.width() / size_.width(), box.height() / size_.height());
    QImage image(std::max(1, static_cast<int>(std::round(size_.width() * scale))),
                 std::max(1, static_cast<int>(std::round(size_.height() * scale))), QImage::Format_RGB32);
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
    if (!file.open(QIODevice::WriteOnly))
        return Unexpected{ExportError{saveFailure(path, file.errorString())}};
    Expected<std::monostate, ExportError> written = write(file);
    if (!written) {
        file.cancelWriting();
        return written;
    }
    if (!file.commit())
        return Unexpected{ExportError{saveFailure(path, file.errorString())}};
    return written;
}

Expected<std::monostate, ExportError> writePicture(const ExportDrawing& drawing, ExportFormat format,
                                                   QSaveFile& file) {
    Expected<std::monostate, ExportError> written = std::monostate{};
    switch (format) {
    case ExportFormat::png:
    case ExportFormat::jpeg:
        written = writeRaster(drawing, format, file);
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
                                                      const QString& path) {
    if (auto text = textFormatOf(format))
        return writeTextExportFile(drawing.schema(), drawing.detail(), drawing.direction(), *text, path);
    return saveAtomically(path, [&](QSaveFile& file) { return writePicture(drawing, format, file); });
}

} // namespace ketterly
