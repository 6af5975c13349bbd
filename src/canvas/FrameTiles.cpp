#include "canvas/FrameTiles.h"

#include "canvas/DiagramFrame.h"
#include "drawing/TableNodePainter.h"

#include <QSemaphore>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace ketterly::canvas {

namespace {

// FNV-1a over 64-bit words.
class Digest {
  public:
    void mix(std::uint64_t value) {
        for (int byte = 0; byte < 8; ++byte) {
            hash_ ^= (value >> (8 * byte)) & 0xff;
            hash_ *= 1099511628211ull;
        }
    }
    void mix(double value) { mix(std::bit_cast<std::uint64_t>(value)); }
    std::uint64_t value() const { return hash_; }

  private:
    std::uint64_t hash_ = 14695981039346656037ull;
};

// A tile's side in device pixels, or 0 when the ratio makes it no whole number of them.
int tilePixels(double devicePixelRatio) {
    const double pixels = FrameTiles::tilePoints * devicePixelRatio;
    return devicePixelRatio > 0 && pixels == std::floor(pixels) ? static_cast<int>(pixels) : 0;
}

long long floorDivide(long long value, long long divisor) {
    return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
}

// The pixels of `picture` in `area`, sharing its memory rather than copying it (a new picture's
// memory costs a page fault per 4 KiB on first use): the picture's memory stays until the last of
// them is gone. Nothing writes to either.
QImage viewOf(const QImage& picture, const QRect& area) {
    auto* holder = new QImage(picture);
    auto* bits =
        const_cast<uchar*>(holder->constBits()) + area.top() * holder->bytesPerLine() + area.left() * 4;
    return QImage(
        bits, area.width(), area.height(), holder->bytesPerLine(), holder->format(),
        [](void* info) { delete static_cast<QImage*>(info); }, holder);
}

// A part of `scene` with what every part shares; its rectangle, pixels, offset, area and nodes are
// its own.
FrameScene partScene(const FrameScene& scene) {
    FrameScene part;
    part.zoom = scene.zoom;
    part.travelling = scene.travelling;
    part.style = scene.style;
    part.selected = scene.selected;
    part.diagram = scene.diagram;
    part.diagramSerial = scene.diagramSerial;
    part.pictureEpoch = scene.pictureEpoch;
    part.overviewLabels = false;
    return part;
}

// Gives `part` the nodes of `scene` that meet its area, shadows included.
void takeNodesMeeting(const FrameScene& scene, FrameScene& part) {
    const double margin = tableNodeShadowMargin();
    for (const FrameScene::Node& node : scene.nodes)
        if (part.visible.intersects(
                scene.diagram->nodes[node.index].adjusted(-margin, -margin, margin, margin)))
            part.nodes.push_back(node);
}

// The tiles a frame shows: a grid fixed to the diagram as drawn at the frame's zoom, in device
// pixels, which the frame puts down a whole number of pixels away; the tiles keep the fraction.
struct TileGrid {
    explicit TileGrid(const FrameScene& scene)
        : ratio(scene.style.devicePixelRatio), side(canvas::tilePixels(ratio)), zoom(scene.zoom),
          offset(scene.offset) {
        const QPointF shift = offset * ratio;
        whole = QPointF(std::floor(shift.x()), std::floor(shift.y()));
        phase = shift - whole;
        left = tileOf(-whole.x());
        top = tileOf(-whole.y());
        columns = tileOf(scene.pixels.width() - 1 - whole.x()) - left + 1;
        rows = tileOf(scene.pixels.height() - 1 - whole.y()) - top + 1;
    }

    std::size_t count() const { return static_cast<std::size_t>(std::max(0LL, columns * rows)); }
    std::size_t slot(long long column, long long row) const {
        return static_cast<std::size_t>((row - top) * columns + (column - left));
    }
    std::size_t tilePixels() const { return static_cast<std::size_t>(side) * static_cast<std::size_t>(side); }
    // A tile's corner in the frame, in device pixels, and the part of the diagram it shows.
    QPointF corner(long long column, long long row) const {
        return {static_cast<double>(column * side) + whole.x(), static_cast<double>(row * side) + whole.y()};
    }
    // A tile's pixels in the frame.
    QRect pixelsOf(long long column, long long row) const {
        const QPointF at = corner(column, row);
        return {QPoint(static_cast<int>(at.x()), static_cast<int>(at.y())), QSize(side, side)};
    }
    QRectF areaOf(long long column, long long row) const {
        return {(corner(column, row) / ratio - offset) / zoom,
                QSizeF(FrameTiles::tilePoints, FrameTiles::tilePoints) / zoom};
    }
    // The first and last tile (column, row) of the frame that an area of the diagram may meet.
    std::pair<std::pair<long long, long long>, std::pair<long long, long long>>
    tilesMeeting(const QRectF& area) const {
        const QPointF from = (area.topLeft() * zoom + offset) * ratio - whole;
        const QPointF to = (area.bottomRight() * zoom + offset) * ratio - whole;
        const auto clamped = [](double pixel, long long first, long long count) {
            return std::clamp(static_cast<long long>(std::floor(pixel)), first, first + count - 1);
        };
        return {{clamped(from.x() / side, left, columns), clamped(from.y() / side, top, rows)},
                {clamped(to.x() / side, left, columns), clamped(to.y() / side, top, rows)}};
    }
    // The scene of `across` by `down` tiles from the tile at (column, row), without nodes.
    FrameScene partOf(const FrameScene& scene, long long column, long long row, long long across,
                      long long down) const {
        FrameScene part = partScene(scene);
        part.canvas = QRect(0, 0, static_cast<int>(across) * FrameTiles::tilePoints,
                            static_cast<int>(down) * FrameTiles::tilePoints);
        part.pixels = QSize(static_cast<int>(across) * side, static_cast<int>(down) * side);
        part.offset =
            (phase - QPointF(static_cast<double>(column * side), static_cast<double>(row * side))) / ratio;
        part.visible = areaOf(column, row).united(areaOf(column + across - 1, row + down - 1));
        return part;
    }

    double ratio;
    int side;
    double zoom;
    QPointF offset, whole, phase;
    long long left = 0, top = 0, columns = 0, rows = 0;

  private:
    long long tileOf(double pixel) const { return floorDivide(static_cast<long long>(pixel), side); }
};

// A digest of the nodes a tile shows and how they look.
std::uint64_t digestOf(const FrameScene& scene, const std::vector<std::size_t>& nodes) {
    Digest digest;
    for (std::size_t n : nodes) {
        const FrameScene::Node& node = scene.nodes[n];
        digest.mix(static_cast<std::uint64_t>(node.index));
        digest.mix(node.opacity);
        digest.mix(node.selection);
        for (const auto* marked :
             {&node.marks.columns, &node.marks.addedColumns, &node.marks.changedColumns}) {
            for (std::size_t column : *marked)
                digest.mix(static_cast<std::uint64_t>(column));
            digest.mix(~std::uint64_t{0});
        }
        digest.mix(static_cast<std::uint64_t>(node.marks.change));
    }
    return digest.value();
}

// Each part painted into a picture of its own, on this thread and, when the global pool has a
// thread free, on one more. Painting runs on pool threads: Qt's raster engine then fills large
// shapes itself rather than handing them to the pool and waiting.
std::vector<QImage> paintSideBySide(const std::vector<FrameScene>& parts,
                                    const FrameTiles::PaintPart& paintPart) {
    std::vector<QImage> pictures(parts.size());
    std::atomic<std::size_t> next = 0;
    const auto work = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < parts.size();) {
            QImage image(parts[i].pixels, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(parts[i].style.devicePixelRatio);
            {
                QPainter painter(&image);
                paintPart(painter, image, parts[i]);
            }
            pictures[i] = std::move(image);
        }
    };
    QSemaphore done;
    const bool helped = parts.size() > 1 && QThreadPool::globalInstance()->tryStart([&] {
        work();
        done.release();
    });
    work();
    if (helped)
        done.acquire();
    return pictures;
}

} // namespace

std::size_t FrameTiles::KeyHash::operator()(const Key& key) const {
    Digest digest;
    digest.mix(key.look.diagramSerial);
    digest.mix(key.look.zoom);
    digest.mix(key.look.phase.x());
    digest.mix(key.look.phase.y());
    digest.mix(static_cast<std::uint64_t>(key.column));
    digest.mix(static_cast<std::uint64_t>(key.row));
    digest.mix(key.nodes);
    return static_cast<std::size_t>(digest.value());
}

QRectF FrameTiles::reach(const QRectF& visible, double zoom) {
    const double tile = tilePoints / zoom;
    return visible.adjusted(-tile, -tile, tile, tile);
}

bool FrameTiles::serves(const FrameScene& scene) {
    return bandsServe(scene) && !scene.travelling && !scene.animating &&
           tilePixels(scene.style.devicePixelRatio) > 0;
}

void FrameTiles::paint(QPainter& painter, const FrameScene& scene, const PaintPart& paintPart) {
    ++frame_;
    shown_ = painted_ = 0;
    const TileGrid grid(scene);
    if (grid.columns <= 0 || grid.rows <= 0)
        return;
    const Look look{scene.diagramSerial,
                    scene.zoom,
                    grid.phase,
                    grid.ratio,
                    scene.style.detail,
                    scene.style.appearance,
                    scene.selected ? scene.selected->id : std::string(),
                    scene.pictureEpoch};

    // The nodes of the frame by tile, in drawing order; the tiles wanted, and where they are kept.
    std::vector<std::vector<std::size_t>> nodesOf(grid.count());
    const ShownDiagram& diagram = *scene.diagram;
    const double margin = tableNodeShadowMargin();
    for (std::size_t n = 0; n < scene.nodes.size(); ++n) {
        const QRectF reach = diagram.nodes[scene.nodes[n].index].adjusted(-margin, -margin, margin, margin);
        const auto [from, to] = grid.tilesMeeting(reach);
        for (long long row = from.second; row <= to.second; ++row)
            for (long long column = from.first; column <= to.first; ++column)
                if (grid.areaOf(column, row).intersects(reach))
                    nodesOf[grid.slot(column, row)].push_back(n);
    }
    struct Wanted {
        Key key;
        std::list<Tile>::iterator kept;
        bool found = false;
    };
    std::vector<Wanted> wanted;
    wanted.reserve(grid.count());
    std::vector<std::size_t> missing; // in `wanted`
    for (long long row = grid.top; row < grid.top + grid.rows; ++row)
        for (long long column = grid.left; column < grid.left + grid.columns; ++column) {
            Wanted tile{{look, column, row, digestOf(scene, nodesOf[grid.slot(column, row)])}, {}, false};
            if (const auto found = index_.find(tile.key); found != index_.end()) {
                tile.kept = found->second;
                tile.found = true;
                tiles_.splice(tiles_.begin(), tiles_, tile.kept);
                tile.kept->frame = frame_;
            } else {
                missing.push_back(wanted.size());
            }
            wanted.push_back(std::move(tile));
        }
    // The first frame of a look with no tile kept paints what it shows alone, its rows as two bands
    // side by side, and keeps no tile: a view that changes from frame to frame (a zoom, a focus)
    // would keep none that serves again. It keeps its bands for the frame after it, which cuts from
    // them the tiles that lay wholly inside it and looked then as they look now.
    const bool firstOfItsLook = missing.size() == wanted.size() && !(look == lastLook_);
    lastLook_ = look;
    std::optional<OwnRows> before = std::exchange(ownRows_, std::nullopt);
    if (firstOfItsLook) {
        OwnRows rows = paintOwnRows(painter, scene, paintPart);
        rows.whole = grid.whole;
        const QRect frame(QPoint(0, 0), scene.pixels);
        for (const Wanted& tile : wanted)
            if (frame.contains(grid.pixelsOf(tile.key.column, tile.key.row)))
                rows.inside.push_back(tile.key);
        ownRows_ = std::move(rows);
        return;
    }
    // A tile's image may show part of a larger picture's memory: the budget counts that picture
    // once, for as long as a tile shows part of it.
    const auto keep = [&](Wanted& tile, QImage image, const QImage* sheet) {
        image.setDevicePixelRatio(grid.ratio);
        Tile kept{tile.key, std::move(image), frame_};
        if (sheet) {
            kept.sheet = sheet->constBits();
            kept.sheetPixels =
                static_cast<std::size_t>(sheet->width()) * static_cast<std::size_t>(sheet->height());
            if (sheetTiles_[kept.sheet]++ == 0)
                pixels_ += kept.sheetPixels;
        } else {
            pixels_ += grid.tilePixels();
        }
        tiles_.push_front(std::move(kept));
        tile.kept = tiles_.begin();
        index_.emplace(tile.key, tile.kept);
    };
    if (before) {
        std::vector<std::size_t> left;
        const QPointF moved = before->whole - grid.whole; // where this frame's pixels were in that one
        for (std::size_t m : missing) {
            Wanted& tile = wanted[m];
            if (std::find(before->inside.begin(), before->inside.end(), tile.key) == before->inside.end()) {
                left.push_back(m);
                continue;
            }
            auto [image, sheet] =
                before->cut(grid.pixelsOf(tile.key.column, tile.key.row)
                                .translated(static_cast<int>(moved.x()), static_cast<int>(moved.y())));
            keep(tile, std::move(image), sheet);
        }
        missing.swap(left);
    }
    shown_ = static_cast<int>(wanted.size());
    painted_ = static_cast<int>(missing.size());

    // Painted tile by tile, a frame costs more than painted whole, as every tile strokes the edges
    // that cross it: the tiles missing from a row are painted as one part for each run of them, and
    // a run below another of the same columns joins its part, up to half the rows, so that two threads
    // share the work (after a zoom, the whole grid as two parts; after a pan, a column as two).
    std::vector<char> isMissing(grid.count(), 0);
    for (std::size_t m : missing)
        isMissing[grid.slot(wanted[m].key.column, wanted[m].key.row)] = 1;
    struct Part {
        long long column, row, across, down;
    };
    std::vector<Part> runs;
    const long long tallest = std::max<long long>(1, (grid.rows + 1) / 2);
    for (long long row = grid.top; row < grid.top + grid.rows; ++row)
        for (long long column = grid.left; column < grid.left + grid.columns;) {
            if (!isMissing[grid.slot(column, row)]) {
                ++column;
                continue;
            }
            long long across = 1;
            while (column + across < grid.left + grid.columns && isMissing[grid.slot(column + across, row)])
                ++across;
            const auto above = std::find_if(runs.begin(), runs.end(), [&](const Part& part) {
                return part.column == column && part.across == across && part.row + part.down == row &&
                       part.down < tallest;
            });
            if (above != runs.end())
                ++above->down;
            else
                runs.push_back({column, row, across, 1});
            column += across;
        }
    std::vector<FrameScene> parts;
    for (const Part& run : runs) {
        FrameScene part = grid.partOf(scene, run.column, run.row, run.across, run.down);
        takeNodesMeeting(scene, part);
        parts.push_back(std::move(part));
    }
    std::vector<QImage> pictures = paintSideBySide(parts, paintPart);
    for (std::size_t p = 0; p < runs.size(); ++p) {
        const Part& run = runs[p];
        for (long long row = run.row; row < run.row + run.down; ++row)
            for (long long column = run.column; column < run.column + run.across; ++column) {
                Wanted& tile = wanted[grid.slot(column, row)];
                if (run.across == 1 && run.down == 1)
                    keep(tile, std::move(pictures[p]), nullptr);
                else
                    keep(tile,
                         viewOf(pictures[p],
                                QRect(static_cast<int>((column - run.column) * grid.side),
                                      static_cast<int>((row - run.row) * grid.side), grid.side, grid.side)),
                         &pictures[p]);
            }
    }
    for (const Wanted& tile : wanted)
        painter.drawImage(grid.corner(tile.key.column, tile.key.row) / grid.ratio, tile.kept->image);
    keepWithinBudget();
}

bool FrameTiles::bandsServe(const FrameScene& scene) {
    return scene.diagram && !scene.dragging && !scene.lifted && scene.leaving.empty() && scene.zoom > 0 &&
           scene.style.devicePixelRatio > 0 && scene.pixels.height() >= 2;
}

void FrameTiles::paintInBands(QPainter& painter, const FrameScene& scene, const PaintPart& paintPart) {
    paintOwnRows(painter, scene, paintPart);
}

FrameTiles::OwnRows FrameTiles::paintOwnRows(QPainter& painter, const FrameScene& scene,
                                             const PaintPart& paintPart) {
    const double ratio = scene.style.devicePixelRatio;
    std::vector<FrameScene> bands;
    OwnRows rows;
    for (int b = 0, height = scene.pixels.height(); b < 2; ++b) {
        const int top = height * b / 2, bottom = height * (b + 1) / 2;
        FrameScene band = partScene(scene);
        band.pixels = QSize(scene.pixels.width(), bottom - top);
        band.canvas = QRect(0, 0, scene.canvas.width(), static_cast<int>(std::ceil((bottom - top) / ratio)));
        band.offset = scene.offset - QPointF(0, top / ratio);
        band.visible = QRectF(-band.offset / scene.zoom, QSizeF(band.pixels) / ratio / scene.zoom);
        takeNodesMeeting(scene, band);
        bands.push_back(std::move(band));
        rows.tops.push_back(top);
    }
    rows.bands = paintSideBySide(bands, paintPart);
    painter.drawImage(QPointF(0, 0), rows.bands[0]);
    painter.drawImage(QPointF(0, bands[0].pixels.height() / ratio), rows.bands[1]);
    return rows;
}

std::pair<QImage, const QImage*> FrameTiles::OwnRows::cut(const QRect& area) const {
    for (std::size_t b = 0; b < bands.size(); ++b)
        if (area.top() >= tops[b] && area.bottom() < tops[b] + bands[b].height())
            return {viewOf(bands[b], area.translated(0, -tops[b])), &bands[b]};
    QImage tile(area.size(), QImage::Format_ARGB32_Premultiplied);
    const auto bytes = static_cast<std::size_t>(area.width()) * 4;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        std::size_t b = tops.size() - 1;
        while (b > 0 && y < tops[b])
            --b;
        std::memcpy(tile.scanLine(y - area.top()), bands[b].constScanLine(y - tops[b]) + area.left() * 4,
                    bytes);
    }
    return {tile, nullptr};
}

void FrameTiles::clear() {
    ownRows_.reset();
    tiles_.clear();
    index_.clear();
    sheetTiles_.clear();
    pixels_ = 0;
}

// The tiles shown longest ago go first; the current frame's stay whatever they take.
void FrameTiles::keepWithinBudget() {
    while (pixels_ > budgetPixels && !tiles_.empty() && tiles_.back().frame != frame_) {
        const Tile& oldest = tiles_.back();
        if (oldest.sheet) {
            const auto showing = sheetTiles_.find(oldest.sheet);
            if (--showing->second == 0) {
                pixels_ -= oldest.sheetPixels;
                sheetTiles_.erase(showing);
            }
        } else {
            pixels_ -= static_cast<std::size_t>(oldest.image.width()) *
                       static_cast<std::size_t>(oldest.image.height());
        }
        index_.erase(oldest.key);
        tiles_.pop_back();
    }
}

} // namespace ketterly::canvas
