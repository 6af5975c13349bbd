/*
 * Draws named symbols from embedded SVG files, tinted to one colour, on any painter and as icons.
 * A name is looked up in the symbol table, its SVG text is read once per thread, and a renderer is
 * kept per thread for each symbol-and-colour pair, with that colour written into the SVG. Raster
 * and OpenGL painters under a plain scale draw a pre-rendered image at the symbol's device size
 * from a per-thread cache; other painters render the vectors. A colour's alpha is never written
 * into the SVG but applied as painter opacity.
 */
#include "ui/Icons.h"

#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QLinearGradient>
#include <QPaintEngine>
#include <QPixmap>
#include <QSvgRenderer>
#include <cmath>
#include <memory>
#include <mutex>
#include <unordered_map>

// Q_INIT_RESOURCE must be used outside any namespace. The resource lives in a static library, so
// nothing would pull it into the program unless something names it.
static void initSymbolResources() {
    // Registers the embedded symbol files. svgText calls this once through call_once, before its
    // first read.
    Q_INIT_RESOURCE(ketterly_symbols);
}

static void initApplicationIconResource() {
    // Registers the application icon's resource; applicationIcon calls it once.
    Q_INIT_RESOURCE(ketterly);
}

namespace ketterly::ui {

namespace {

// name is what callers pass to drawSymbol, symbolIcon and the other functions; file selects the
// embedded SVG. Two names may share one file, as "tablecells" and "tablecells.badge.ellipsis" both
// use "table".
struct Symbol {
    std::string_view name;
    std::string_view file; // a Bootstrap Icons file name without ".svg"
};

// Every symbol name the views use and the icon drawn for it. The build reads this table to embed
// exactly these files, so keep each entry a pair of quoted names in braces.
// clang-format off
constexpr Symbol symbols[] = {
    {"tablecells", "table"},
    {"key.fill", "key-fill"},
    {"number", "hash"},
    {"textformat", "fonts"},
    {"function", "calculator"},
    {"doc.fill", "file-earmark-fill"},
    {"calendar", "calendar"},
    {"checkmark.square", "check-square"},
    {"questionmark.circle", "question-circle"},
    {"arrow.right.circle", "arrow-right-circle"},
    {"arrow.right.circle.fill", "arrow-right-circle-fill"},
    {"arrow.left.circle.fill", "arrow-left-circle-fill"},
    {"arrow.right", "arrow-right"},
    {"arrow.down", "arrow-down"},
    {"arrow.triangle.branch", "diagram-2"},
    {"cylinder.split.1x2", "database"},
    {"cylinder.fill", "database-fill"},
    {"swift", "file-earmark-code"},
    {"folder", "folder"},
    {"square.and.arrow.up", "box-arrow-up"},
    {"viewfinder", "bounding-box"},
    {"viewfinder.rectangular", "bounding-box-circles"},
    {"minus.magnifyingglass", "zoom-out"},
    {"plus.magnifyingglass", "zoom-in"},
    {"arrow.up.left.and.arrow.down.right", "arrows-angle-expand"},
    {"arrow.counterclockwise", "arrow-counterclockwise"},
    {"tablecells.badge.ellipsis", "table"},
    {"arrow.down.circle.fill", "arrow-down-circle-fill"},
    {"arrow.down.doc", "file-earmark-arrow-down"},
    {"rectangle.connected.to.line.below", "diagram-3"},
    {"magnifyingglass", "search"},
    {"xmark.circle.fill", "x-circle-fill"},
    {"xmark.circle", "x-circle"},
    {"arrow.clockwise", "arrow-clockwise"},
    {"sidebar.left", "layout-sidebar"},
    {"exclamationmark.triangle", "exclamation-triangle"},
    {"tray", "inbox"},
    {"hand.tap", "hand-index"},
    {"cursorarrow.click", "cursor"},
    {"cursorarrow.click.2", "cursor-fill"},
    {"doc.text", "file-earmark-text"},
    {"checkmark.circle.fill", "check-circle-fill"},
    {"circle", "circle"},
    {"square.and.pencil", "pencil-square"},
    {"chevron.left.forwardslash.chevron.right", "code-slash"},
    {"exclamationmark.circle", "exclamation-circle"},
    {"chevron.right", "chevron-right"},
    {"chevron.left", "chevron-left"},
    {"chevron.down", "chevron-down"},
    {"doc.on.doc", "files"},
    {"circle.slash", "slash-circle"},
    {"list.bullet.indent", "list-nested"},
};
// clang-format on

constexpr int symbolCount = static_cast<int>(std::size(symbols));

// Raster images larger than this are not worth keeping: draw the vectors instead.
constexpr int largestCachedPixels = 256;
// This counts images per thread. Reaching the limit clears the whole cache instead of evicting
// single entries.
constexpr int rasterCacheLimit = 4096;

// The name map is built on the first call. An unknown name gives −1, and every public function
// below checks for it before drawing.
int symbolIndex(std::string_view name) {
    static const auto byName = [] {
        std::unordered_map<std::string_view, int> map;
        for (int i = 0; i < symbolCount; ++i)
            map.emplace(symbols[i].name, i);
        return map;
    }();
    const auto found = byName.find(name);
    return found == byName.end() ? -1 : found->second;
}

// The resources are registered once across all threads, but each thread keeps its own copy of a
// file's text, keyed by table index.
const QByteArray& svgText(int index) {
    static std::once_flag initialised;
    std::call_once(initialised, initSymbolResources);
    // Per thread, like the caches below: exports draw on a worker while the canvas paints.
    thread_local QHash<int, QByteArray> texts;
    auto found = texts.find(index);
    if (found == texts.end()) {
        QFile file(QStringLiteral(":/symbols/%1.svg").arg(QLatin1String(symbols[index].file)));
        file.open(QIODevice::ReadOnly);
        found = texts.insert(index, file.readAll());
    }
    return *found;
}

// The tint is applied to the SVG itself, so the renderer draws plain filled vectors of the colour;
// its opacity is left to the painter.
quint64 tintKey(int index, const QColor& color) {
    // Only the RGB bits are kept: index 5 in #FF8000 gives (5 << 32) | 0xFF8000. Any alpha in the
    // colour is ignored here because drawSymbolAt applies it as opacity.
    return (quint64(index) << 32) | (color.rgb() & 0xffffffu);
}

// Renderers are created on first use for each symbol-and-colour pair and kept for the thread's
// lifetime.
QSvgRenderer& renderer(int index, const QColor& color) {
    thread_local std::unordered_map<quint64, std::unique_ptr<QSvgRenderer>> renderers;
    auto& slot = renderers[tintKey(index, color)];
    if (!slot) {
        QByteArray text = svgText(index);
        // Each "currentColor" in the SVG becomes the colour's #RRGGBB, so the file's shapes fill
        // with the tint.
        text.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
        slot = std::make_unique<QSvgRenderer>(text);
    }
    return *slot;
}

const QImage& rasterSymbol(int index, const QColor& color, int pixels) {
    thread_local QHash<quint64, QImage> images;
    // The nine low bits hold the size, up to 511, which covers every cached size (1 to 256). For
    // example, a 32-pixel image has key (tintKey << 9) | 32.
    const quint64 key = (tintKey(index, color) << 9) | quint64(pixels);
    auto found = images.find(key);
    if (found == images.end()) {
        // Cached images are square, transparent-backed and premultiplied, rendered once per tint
        // and pixel size.
        if (images.size() >= rasterCacheLimit)
            images.clear(); // zooming through many sizes; the ones in use come back at once
        QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer(index, color).render(&painter, QRectF(0, 0, pixels, pixels));
        painter.end();
        found = images.insert(key, image);
    }
    return *found;
}

bool isVectorDevice(const QPainter& painter) {
    const QPaintEngine* engine = painter.paintEngine();
    // A painter with no engine is treated as a vector device. Only raster and OpenGL engines count
    // as pixel devices; every other engine type gets vectors.
    if (!engine)
        return true;
    switch (engine->type()) {
    case QPaintEngine::Raster:
    case QPaintEngine::OpenGL:
    case QPaintEngine::OpenGL2:
        return false;
    default:
        return true;
    }
}

void drawSymbolAt(QPainter& painter, int index, const QRectF& square, const QColor& color) {
    const double previousOpacity = painter.opacity();
    // The tinted SVG is opaque, so the colour's alpha is multiplied into the painter's opacity
    // here and restored at the end.
    painter.setOpacity(previousOpacity * color.alphaF());
    const QTransform device = painter.deviceTransform();
    // For a uniform scale s the determinant is s², so this gives s back. A 14-unit square under a
    // 2× device transform covers ceil(28) = 28 pixels.
    const double scale = std::sqrt(std::abs(device.determinant()));
    const int pixels = static_cast<int>(std::ceil(square.width() * scale));
    // Screens and images take a cached raster at the size the symbol covers on the device, which is
    // far cheaper than the vectors for a thousand nodes; vector devices (PDF, SVG) get vectors.
    if (!isVectorDevice(painter) && device.type() <= QTransform::TxScale && pixels > 0 &&
        pixels <= largestCachedPixels) {
        const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
        // Smooth transform is forced so the whole-pixel image is filtered when drawn into a
        // fractional square; the caller's setting is restored after.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(square, rasterSymbol(index, color, pixels));
        painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    } else {
        renderer(index, color).render(&painter, square);
    }
    painter.setOpacity(previousOpacity);
}

// The largest square centred in the box: a 20 × 14 box at the origin gives a 14 × 14 square at (3,
// 0).
QRectF centredSquare(const QRectF& box) {
    const double side = std::min(box.width(), box.height());
    return QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
}

// An icon engine that draws one symbol in one colour at any requested size, through the same path
// as drawSymbol.
class SymbolIconEngine : public QIconEngine {
  public:
    SymbolIconEngine(int index, QColor color) : index_(index), color_(color) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        // Disabled icons are drawn at 35% of the colour's alpha; every other mode uses the colour
        // unchanged.
        const QColor color = mode == QIcon::Disabled ? withAlpha(color_, 0.35) : color_;
        drawSymbolAt(*painter, index_, centredSquare(rect), color);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }

    // The pixmap has size × scale device pixels and that device pixel ratio, so a 16 × 16 request
    // at scale 2 is drawn into 32 × 32 pixels and still shows at 16 × 16.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        QPixmap pixmap(size * scale);
        pixmap.fill(Qt::transparent);
        {
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            paint(&painter, QRect(QPoint(0, 0), pixmap.size()), mode, state);
        }
        pixmap.setDevicePixelRatio(scale);
        return pixmap;
    }

    // Vectors fit any size, so the requested size is always the actual one.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine* clone() const override { return new SymbolIconEngine(index_, color_); }
    QString key() const override { return QStringLiteral("ketterly-symbol"); }

  private:
    static QColor withAlpha(QColor color, double factor) {
        color.setAlphaF(static_cast<float>(color.alphaF() * factor));
        return color;
    }

    int index_;
    QColor color_;
};

} // namespace

bool paintsVectors(const QPainter& painter) {
    return isVectorDevice(painter);
}

bool hasSymbol(std::string_view symbol) {
    return symbolIndex(symbol) >= 0;
}

void drawSymbol(QPainter& painter, std::string_view symbol, const QRectF& box, const QColor& color) {
    const int index = symbolIndex(symbol);
    // Nothing is drawn for an unknown name, an empty box or a fully transparent colour.
    if (index < 0 || box.isEmpty() || color.alpha() == 0)
        return;
    drawSymbolAt(painter, index, centredSquare(box), color);
}

// An unknown name or an empty size gives a transparent image of the requested size.
QImage gradientSymbol(std::string_view symbol, QSize pixels, const QColor& from, const QColor& to) {
    const int index = symbolIndex(symbol);
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (index < 0 || pixels.isEmpty())
        return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer(index, Qt::white).render(&painter, centredSquare(QRectF(QPointF(0, 0), QSizeF(pixels))));
    // The symbol's shape keeps its coverage; the gradient gives it colour.
    QLinearGradient gradient(QPointF(0, 0), QPointF(pixels.width(), pixels.height()));
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    // SourceIn keeps the white symbol's coverage and replaces its colour with the gradient, which
    // runs from the top-left corner to the bottom-right.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), gradient);
    return image;
}

QIcon symbolIcon(std::string_view symbol, const QColor& color) {
    const int index = symbolIndex(symbol);
    if (index < 0)
        return {};
    // Icons are cached for the whole process, keyed by index and full RGBA, unlike tintKey. The
    // same symbol at two alphas therefore gives two icons, each sharing its engine across copies.
    static QHash<quint64, QIcon> icons;
    const quint64 key = (quint64(index) << 32) | color.rgba();
    auto found = icons.find(key);
    if (found == icons.end())
        found = icons.insert(key, QIcon(new SymbolIconEngine(index, color)));
    return *found;
}

QIcon applicationIcon() {
    // The static initialiser registers the icon resource on the first call only.
    static const bool initialised = [] {
        initApplicationIconResource();
        return true;
    }();
    (void)initialised;
    return QIcon(QStringLiteral(":/ketterly.svg"));
}

} // namespace ketterly::ui
