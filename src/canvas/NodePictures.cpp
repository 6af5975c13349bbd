/*
 * Draws table node pictures off-screen and keeps them in a cache whose key is the table's id plus
 * everything that changes how it is drawn. Lookups and inserts run under one mutex, but the
 * drawing runs outside it. An epoch counter, raised by clear and forget, lets picture refuse to
 * keep an image whose drawing began before pictures were forgotten.
 */
#include "canvas/NodePictures.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace ketterly::canvas {

namespace {

// The cache's cost is counted in kilobytes, so this budget is 96 MiB of pixels.
constexpr int cacheKilobytes = 96 * 1024;

} // namespace

NodePictures::NodePictures() {
    cache_.setMaxCost(cacheKilobytes);
}

QRectF NodePictures::area(QSizeF nodeSize) {
    const double margin = tableNodeShadowMargin();
    // Centred on the node's centre: a 200 × 100 node with margin m covers (−100 − m, −50 − m) to
    // (100 + m, 50 + m).
    return QRectF(-nodeSize.width() / 2, -nodeSize.height() / 2, nodeSize.width(), nodeSize.height())
        .adjusted(-margin, -margin, margin, margin);
}

// A key starts with its table's id and a line break.
QString NodePictures::keyOf(const TableSchema& table, const NodeLook& look, const NodeStyle& style,
                            double scale) {
    // The id comes first, up to the line break, so forget can read it back. The table's contents
    // are not in the key, so a changed table's pictures must be forgotten.
    QString key = QStringLiteral("%1\n%2%3%4%5%6")
                      .arg(QString::fromStdString(table.id))
                      .arg(static_cast<int>(style.detail))
                      .arg(look.selected ? 1 : 0)
                      .arg(style.appearance == Appearance::dark ? 1 : 0)
                      .arg(look.form == NodeForm::overview ? 1 : 0)
                      .arg(scale, 0, 'g', 6);
    for (std::size_t column : look.marks.columns)
        key += QLatin1Char(',') + QString::number(column);
    // The comparison's marks: the table's, then its added and its changed columns.
    if (look.marks.change != TableChangeMark::none) {
        key += look.marks.change == TableChangeMark::added ? QStringLiteral("+") : QStringLiteral("~");
        for (std::size_t column : look.marks.addedColumns)
            key += QLatin1Char('+') + QString::number(column);
        for (std::size_t column : look.marks.changedColumns)
            key += QLatin1Char('~') + QString::number(column);
    }
    return key;
}

std::optional<QImage> NodePictures::kept(const TableSchema& table, const NodeLook& look,
                                         const NodeStyle& style, double scale) const {
    const QString key = keyOf(table, look, style, scale);
    const std::lock_guard lock(mutex_);
    if (const QImage* cached = cache_.object(key))
        return *cached;
    return std::nullopt;
}

QImage NodePictures::picture(const TableSchema& table, QSizeF nodeSize, const NodeLook& look,
                             const NodeStyle& style, double scale, std::uint64_t epoch) {
    if (auto cached = kept(table, look, style, scale))
        return *cached;
    const QRectF covered = area(nodeSize);
    // Rounded up so the shadow's edge is not cut: 220.5 × 120 points at scale 2 give 441 × 240
    // pixels.
    const QSize pixels(static_cast<int>(std::ceil(covered.width() * scale)),
                       static_cast<int>(std::ceil(covered.height() * scale)));
    auto* picture = new QImage(pixels.expandedTo({1, 1}), QImage::Format_ARGB32_Premultiplied);
    picture->fill(Qt::transparent);
    {
        QPainter painter(picture);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                               QPainter::SmoothPixmapTransform);
        painter.scale(scale, scale);
        // Because the scale is applied first, the covered area's top-left corner lands on pixel
        // (0, 0).
        painter.translate(-covered.topLeft());
        if (look.form == NodeForm::overview)
            paintTableNodeOverview(painter, table, style.detail, {0, 0}, look.selected, style.appearance,
                                   look.marks);
        else
            paintTableNode(painter, table, style.detail, {0, 0}, look.selected, style.appearance, {},
                           look.marks);
    }
    picture->setDevicePixelRatio(style.devicePixelRatio);
    // Copied before the insert, which hands the picture to the cache and may delete it at once.
    const QImage result = *picture;
    // Four bytes a pixel: 441 × 240 pixels cost 413 kilobytes.
    const int kilobytes = std::max(1, pixels.width() * pixels.height() * 4 / 1024);
    const std::lock_guard lock(mutex_);
    // A newer epoch means clear or forget ran during this drawing, which may show the table as it
    // was.
    if (epoch == epoch_)
        cache_.insert(keyOf(table, look, style, scale), picture, kilobytes);
    else
        delete picture;
    return result;
}

std::uint64_t NodePictures::epoch() const {
    const std::lock_guard lock(mutex_);
    return epoch_;
}

void NodePictures::clear() {
    const std::lock_guard lock(mutex_);
    ++epoch_;
    cache_.clear();
}

void NodePictures::forget(const std::set<std::string>& tableIds) {
    const std::lock_guard lock(mutex_);
    // Raised even though only some pictures go, because a picture drawn meanwhile may be of a
    // forgotten table.
    ++epoch_;
    for (const QString& key : cache_.keys())
        if (tableIds.count(key.section(QLatin1Char('\n'), 0, 0).toStdString()))
            cache_.remove(key);
}

} // namespace ketterly::canvas
