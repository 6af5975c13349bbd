#pragma once

// A big diagram's frames put together from tiles: squares of the diagram as drawn at one zoom,
// kept while what they show stays the same. Panning by whole pixels then paints only the tiles it
// brings into view, and going back to a zoom shown before finds its tiles again, so that a frame
// costs what comes into view rather than what the diagram holds. The names placed over the
// overview form are laid out across the whole view and so are drawn over the tiles, frame by frame.

#include "model/LayoutConfiguration.h"

#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ketterly::canvas {

struct FrameScene;

class FrameTiles {
  public:
    static constexpr int tilePoints = 256; // a tile's side, in points
    // The tiles kept, in device pixels (four bytes each), counted over all zooms: a few frames' worth.
    static constexpr std::size_t budgetPixels = std::size_t{12} << 20;

    // Whether the scene may be put together from tiles: it may be painted in bands (bandsServe),
    // nothing fades or glides (every frame of that would paint every tile), the view is not
    // travelling (whose pictures stand in at nearby scales), and a tile is a whole number of
    // device pixels.
    static bool serves(const FrameScene& scene);

    // The diagram area whose nodes a frame from tiles lists (FrameScene::nodes) when `visible` is in
    // view at `zoom`: every tile that meets the view is then painted with all of its nodes.
    static QRectF reach(const QRectF& visible, double zoom);

    // Paints `scene` (which it serves) but the names over the overview form on `painter`, which
    // draws on the frame in points: each tile kept for the same look is put down as it is, every other
    // one is painted by `paintPart` (on a painter of the tile, with the part of the scene the tile
    // shows) and kept. A frame missing most of its tiles has them painted as bands by `paintPart`
    // instead, and cut from them; the first frame of a look with none kept is painted by `paintPart`
    // as two bands of its own rows, keeping none. `paintPart` paints a scene without those names.
    using PaintPart = std::function<void(QPainter& painter, QImage& image, const FrameScene& part)>;
    void paint(QPainter& painter, const FrameScene& scene, const PaintPart& paintPart);

    // Whether a frame that tiles do not serve may be painted as two bands of its own rows: no table
    // is dragged, lifted or leaving.
    static bool bandsServe(const FrameScene& scene);
    // Paints `scene` but the names over the overview form as two bands of its own rows, side by
    // side, each by `paintPart`: a big diagram's frame in half the time, as each band strokes the
    // edges that cross it.
    static void paintInBands(QPainter& painter, const FrameScene& scene, const PaintPart& paintPart);

    // Forgets every tile.
    void clear();

    // How many tiles the last frame showed (none for the first of a look), and how many of them it
    // had to paint.
    int shownTiles() const { return shown_; }
    int paintedTiles() const { return painted_; }

  private:
    // Everything a tile's pixels depend on besides the nodes in it.
    struct Look {
        std::uint64_t diagramSerial = 0;
        double zoom = 0;
        QPointF phase; // the offset's fraction of a device pixel
        double devicePixelRatio = 1;
        TableDetail detail = TableDetail::all;
        Appearance appearance = Appearance::light;
        std::string selected;
        std::uint64_t pictureEpoch = 0;
        bool operator==(const Look&) const = default;
    };
    struct Key {
        Look look;
        long long column = 0, row = 0;
        std::uint64_t nodes = 0; // a digest of the nodes the tile shows and how they look
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };
    struct Tile {
        Key key;
        QImage image;
        std::uint64_t frame = 0; // the last frame that showed it
        // The larger picture whose memory the image shows part of (painted as a band or a run of
        // tiles, or a frame), and its pixels; none when the image is its own.
        const uchar* sheet = nullptr;
        std::size_t sheetPixels = 0;
    };

    void keepWithinBudget();

    // A frame painted as two bands of its own rows: the bands, the device pixel row where each
    // begins, the frame's whole-pixel offset, and the tiles lying wholly inside it.
    struct OwnRows {
        std::vector<QImage> bands;
        std::vector<int> tops;
        QPointF whole;
        std::vector<Key> inside;
        // The frame's pixels in `area`, and the band they show part of (none: a copy).
        std::pair<QImage, const QImage*> cut(const QRect& area) const;
    };
    static OwnRows paintOwnRows(QPainter& painter, const FrameScene& scene, const PaintPart& paintPart);

    std::list<Tile> tiles_; // the most recently shown first
    std::unordered_map<Key, std::list<Tile>::iterator, KeyHash> index_;
    std::size_t pixels_ = 0; // of the tiles' own images and of the pictures they show parts of
    std::unordered_map<const uchar*, int> sheetTiles_; // per picture shown in part: the tiles showing it
    std::uint64_t frame_ = 0;
    Look lastLook_;                  // of the last frame
    std::optional<OwnRows> ownRows_; // of the last frame, when it was the first of its look
    int shown_ = 0, painted_ = 0;
};

} // namespace ketterly::canvas
