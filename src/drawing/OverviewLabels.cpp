#include "drawing/OverviewLabels.h"

#include "ui/Fonts.h"

#include <QCache>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace ketterly::canvas {

namespace {

constexpr double labelSize = 12;
constexpr double inset = 2;          // kept free inside the node's sides
constexpr double clearance = 3;      // kept free between two labels
constexpr double haloWidth = 3;      // the halo's stroke
constexpr int shortestShortened = 2; // characters before the ellipsis, at the least
constexpr int labelCacheKilobytes = 16 * 1024;

// Where a name breaks best onto two lines: after a separator or between a lower-case letter and
// an upper-case one, the break nearest the middle; -1 when it has none.
int breakPoint(const QString& name) {
    int best = -1;
    const int middle = static_cast<int>(name.size()) / 2;
    for (int i = 1; i < name.size(); ++i) {
        const QChar before = name[i - 1], at = name[i];
        const bool separator = before == u'_' || before == u'-' || before == u' ' || before == u'.';
        const bool camel = before.isLower() && at.isUpper();
        if ((separator || camel) && (best < 0 || std::abs(i - middle) < std::abs(best - middle)))
            best = i;
    }
    return best;
}

// Placed rectangles, each with its owner, found by the cells of a coarse grid they touch.
class Occupied {
  public:
    // Whether `rect` meets a rectangle of an owner other than `except`.
    bool overlaps(const QRectF& rect, std::size_t except = SIZE_MAX) const {
        bool found = false;
        forCells(rect, [&](std::int64_t cell) {
            const auto it = cells_.find(cell);
            if (it == cells_.end())
                return;
            for (std::size_t index : it->second)
                found = found || (owners_[index] != except && rects_[index].intersects(rect));
        });
        return found;
    }
    void add(const QRectF& rect, std::size_t owner) {
        const std::size_t index = rects_.size();
        rects_.push_back(rect);
        owners_.push_back(owner);
        forCells(rect, [&](std::int64_t cell) { cells_[cell].push_back(index); });
    }

  private:
    static constexpr double cellSize = 128;
    template <typename Visit> static void forCells(const QRectF& rect, Visit visit) {
        const auto first = [](double v) { return static_cast<std::int64_t>(std::floor(v / cellSize)); };
        for (std::int64_t y = first(rect.top()); y <= first(rect.bottom()); ++y)
            for (std::int64_t x = first(rect.left()); x <= first(rect.right()); ++x)
                visit((y << 32) ^ (x & 0xffffffff));
    }
    std::vector<QRectF> rects_;
    std::vector<std::size_t> owners_;
    std::unordered_map<std::int64_t, std::vector<std::size_t>> cells_;
};

// Widths and shortened names measured once: every frame of a zoom places the same names again.
class Measures {
  public:
    explicit Measures(const QFont& font) : metrics_(font) {}
    double width(const QString& text) {
        const auto found = widths_.constFind(text);
        if (found != widths_.constEnd())
            return *found;
        trim();
        return *widths_.insert(text, metrics_.horizontalAdvance(text));
    }
    // The text shortened with an ellipsis to at most `room` whole pixels.
    QString shortened(const QString& text, double room) {
        const int pixels = static_cast<int>(std::floor(room));
        const auto key = std::pair(text, pixels);
        const auto found = shortened_.constFind(key);
        if (found != shortened_.constEnd())
            return *found;
        trim();
        return *shortened_.insert(key, metrics_.elidedText(text, Qt::ElideRight, std::max(0, pixels)));
    }
    double lineHeight() const { return metrics_.height(); }

  private:
    void trim() {
        if (widths_.size() + shortened_.size() > limit) {
            widths_.clear();
            shortened_.clear();
        }
    }
    static constexpr qsizetype limit = 100000;
    QFontMetricsF metrics_;
    QHash<QString, double> widths_;
    QHash<std::pair<QString, int>, QString> shortened_;
};

// Per thread and per font, like the painter's other caches.
Measures& measuresFor(const QFont& font) {
    thread_local std::unordered_map<std::string, std::unique_ptr<Measures>> all;
    auto& slot = all[font.key().toStdString()];
    if (!slot)
        slot = std::make_unique<Measures>(font);
    return *slot;
}

QRectF centredOn(const QRectF& node, double width, double height) {
    return QRectF(node.center().x() - width / 2, node.center().y() - height / 2, width, height);
}

QRectF padded(const QRectF& rect) {
    return rect.adjusted(-clearance, -clearance, clearance, clearance);
}

} // namespace

QFont overviewLabelFont() {
    return ui::systemFont(labelSize, QFont::Bold);
}

std::vector<OverviewLabel> placeOverviewLabels(const std::vector<OverviewName>& names, const QFont& font) {
    Measures& measures = measuresFor(font);
    const double lineHeight = measures.lineHeight();

    // Every node first keeps the room for its own name shortened to its width, so that a name
    // reaching beyond its node never takes the place a later node needs for its own.
    std::vector<OverviewLabel> own(names.size());
    std::vector<bool> hasOwn(names.size(), false), fitsOwn(names.size(), false);
    Occupied reserved;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const double room = names[i].node.width() - 2 * inset;
        QString text = names[i].name;
        fitsOwn[i] = measures.width(text) <= room;
        if (!fitsOwn[i]) {
            text = measures.shortened(text, room);
            if (text.size() < shortestShortened + 1)
                continue; // too narrow for any of it
        }
        own[i] = {i, centredOn(names[i].node, measures.width(text), lineHeight), {text}};
        hasOwn[i] = true;
        reserved.add(padded(own[i].rect), i);
    }

    std::vector<OverviewLabel> labels;
    Occupied placed;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const QRectF& node = names[i].node;
        const QString& name = names[i].name;
        std::vector<OverviewLabel> candidates;
        if (fitsOwn[i]) {
            candidates.push_back(own[i]);
        } else {
            const double room = node.width() - 2 * inset;
            std::optional<OverviewLabel> wrapped;
            if (const int at = breakPoint(name); at > 0) {
                const QStringList lines{name.left(at), name.mid(at)};
                const double width = std::max(measures.width(lines[0]), measures.width(lines[1]));
                wrapped = OverviewLabel{i, centredOn(node, width, 2 * lineHeight), lines};
            }
            const OverviewLabel whole{i, centredOn(node, measures.width(name), lineHeight), {name}};
            if (wrapped && wrapped->rect.width() <= room)
                candidates.push_back(*wrapped); // wrapped, it stays within the node's sides
            candidates.push_back(whole);
            if (wrapped && wrapped->rect.width() > room)
                candidates.push_back(*wrapped);
            if (hasOwn[i])
                candidates.push_back(own[i]);
        }
        for (const OverviewLabel& candidate : candidates) {
            const QRectF around = padded(candidate.rect);
            if (placed.overlaps(around) || reserved.overlaps(around, i))
                continue;
            placed.add(candidate.rect, i);
            labels.push_back(candidate);
            break;
        }
    }
    return labels;
}

void paintOverviewLabel(QPainter& painter, const OverviewLabel& label, const QFont& font, const QColor& color,
                        const QColor& halo) {
    // Drawn once into device pixels and kept (per thread, as every painter cache): a thousand halos
    // a frame would cost far too much.
    thread_local QCache<QString, QImage> pictures(labelCacheKilobytes);
    const double ratio = painter.device()->devicePixelRatio();
    const QString key = QStringLiteral("%1\n%2\n%3\n%4")
                            .arg(label.lines.join(QLatin1Char('\n')))
                            .arg(color.rgba())
                            .arg(halo.rgba())
                            .arg(ratio);
    const QMarginsF margin(haloWidth, haloWidth, haloWidth, haloWidth);
    const QRectF area = label.rect + margin;
    QImage* picture = pictures.object(key);
    if (!picture) {
        const QSize pixels = (area.size() * ratio).toSize() + QSize(1, 1);
        picture = new QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        picture->fill(Qt::transparent);
        {
            QPainter on(picture);
            on.setRenderHint(QPainter::Antialiasing);
            on.scale(ratio, ratio);
            const QFontMetricsF metrics(font);
            QPainterPath text;
            for (int line = 0; line < label.lines.size(); ++line) {
                const double width = metrics.horizontalAdvance(label.lines[line]);
                text.addText(haloWidth + (label.rect.width() - width) / 2,
                             haloWidth + line * metrics.height() + metrics.ascent(), font, label.lines[line]);
            }
            on.strokePath(text, QPen(halo, haloWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            on.fillPath(text, color);
        }
        picture->setDevicePixelRatio(ratio);
        const QImage copy = *picture;
        pictures.insert(key, picture, std::max(1, int(pixels.width() * pixels.height() * 4 / 1024)));
        painter.drawImage(area.topLeft(), copy);
        return;
    }
    painter.drawImage(area.topLeft(), *picture);
}

} // namespace ketterly::canvas
