#pragma once

// A PNG file written band by band on every core: each worker draws a band of rows, filters it and
// deflates it as a run of its own, and the runs are joined in order into the file's one zlib
// stream. Memory holds a few bands at a time, however large the picture. Rows that are (nearly)
// all zeros once filtered are deflated by run length, the rest at zlib's default level; the same
// picture gives the same file whichever worker took which band.

#include <QImage>
#include <QSize>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace ketterly {

struct BandedPngOptions {
    QSize size; // the picture's, in pixels
    // Rows drawn, filtered and deflated at a time; 0 picks bands of some 16 MiB of pixels.
    int bandRows = 0;
    // Workers drawing and deflating at once; 0 is one per core, four at most.
    int threads = 0;
    // The pHYs chunk's pixels per metre; 0 writes none.
    std::uint32_t pixelsPerMetre = 0;
};

// Draws the rows [top, top + band.height()) of the picture into `band` (Format_RGB32, as wide as
// the picture, its contents undefined). Called from several threads at once, each with its own band.
using DrawPngBand = std::function<void(QImage& band, int top)>;
// Takes the file's next bytes, in order, on the calling thread; false stops the writing.
using WritePngBytes = std::function<bool(const char* data, std::size_t size)>;

enum class BandedPngResult { written, writeFailed, outOfMemory };

// Writes an 8-bit RGB, non-interlaced PNG of `options.size` through `write`.
BandedPngResult writeBandedPng(const BandedPngOptions& options, const DrawPngBand& draw,
                               const WritePngBytes& write);

// The rows a band holds when `options.bandRows` is 0, for a picture `width` pixels wide.
int defaultPngBandRows(int width);

} // namespace ketterly
