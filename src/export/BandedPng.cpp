#include "export/BandedPng.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <vector>
#include <zlib.h>

namespace ketterly {

namespace {

// zlib's default level for all but the sparse rows: faster levels double the files (a diagram is
// long runs of background that level 6 finds and levels 1 to 3 cut short).
constexpr int deflateLevel = 6;
// The bytes of pixels a band holds when the caller leaves it to us.
constexpr std::size_t bandBytes = std::size_t(16) << 20;
// Workers at most when the caller leaves it to us: each holds some 30 MB of band, filtered rows and
// output, and the encoder's gain flattens out before this many.
constexpr int largestThreads = 4;
// Sparse rows deflated by run length only from this many bytes on.
constexpr std::size_t minimumRunBytes = std::size_t(64) << 10;
// Deflated bytes go out in IDAT chunks of at most this size.
constexpr std::size_t idatChunkBytes = std::size_t(1) << 20;

enum Filter : unsigned char { filterSub = 1, filterUp = 2 };

void putBigEndian(unsigned char* out, std::uint32_t value) {
    out[0] = static_cast<unsigned char>(value >> 24);
    out[1] = static_cast<unsigned char>(value >> 16);
    out[2] = static_cast<unsigned char>(value >> 8);
    out[3] = static_cast<unsigned char>(value);
}

// Chunks of the file, each with its length, type and CRC, handed to `write`.
class ChunkWriter {
  public:
    explicit ChunkWriter(const WritePngBytes& write) : write_(write) {}

    bool bytes(const void* data, std::size_t size) {
        return ok_ = ok_ && write_(static_cast<const char*>(data), size);
    }
    bool chunk(const char* type, const unsigned char* data, std::size_t size) {
        unsigned char head[8];
        putBigEndian(head, static_cast<std::uint32_t>(size));
        std::memcpy(head + 4, type, 4);
        uLong crc = crc32(0L, head + 4, 4);
        if (size > 0)
            crc = crc32_z(crc, data, size);
        unsigned char tail[4];
        putBigEndian(tail, static_cast<std::uint32_t>(crc));
        return bytes(head, 8) && (size == 0 || bytes(data, size)) && bytes(tail, 4);
    }
    bool ok() const { return ok_; }

  private:
    const WritePngBytes& write_;
    bool ok_ = true;
};

// The zlib stream, gathered into IDAT chunks of idatChunkBytes.
class IdatWriter {
  public:
    explicit IdatWriter(ChunkWriter& chunks) : chunks_(chunks) { pending_.reserve(idatChunkBytes); }

    bool append(const unsigned char* data, std::size_t size) {
        while (size > 0 && chunks_.ok()) {
            const std::size_t taken = std::min(size, idatChunkBytes - pending_.size());
            pending_.insert(pending_.end(), data, data + taken);
            data += taken;
            size -= taken;
            if (pending_.size() == idatChunkBytes)
                flush();
        }
        return chunks_.ok();
    }
    bool flush() {
        if (!pending_.empty())
            chunks_.chunk("IDAT", pending_.data(), pending_.size());
        pending_.clear();
        return chunks_.ok();
    }

  private:
    ChunkWriter& chunks_;
    std::vector<unsigned char> pending_;
};

// The RGB bytes of a row of 0xffRRGGBB pixels.
void toRgb(const std::uint32_t* pixels, int width, unsigned char* out) {
    for (int x = 0; x < width; ++x) {
        const std::uint32_t pixel = pixels[x];
        out[3 * x] = static_cast<unsigned char>(pixel >> 16);
        out[3 * x + 1] = static_cast<unsigned char>(pixel >> 8);
        out[3 * x + 2] = static_cast<unsigned char>(pixel);
    }
}

// The filtered bytes' absolute values (as signed bytes) added up: the usual guess at how well a row
// will deflate, smaller being better.
unsigned sumSub(const unsigned char* row, std::size_t size) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < std::min<std::size_t>(3, size); ++i)
        sum += static_cast<unsigned>(std::abs(static_cast<signed char>(row[i])));
    for (std::size_t i = 3; i < size; ++i)
        sum += static_cast<unsigned>(std::abs(static_cast<signed char>(row[i] - row[i - 3])));
    return sum;
}

unsigned sumUp(const unsigned char* row, const unsigned char* above, std::size_t size) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < size; ++i)
        sum += static_cast<unsigned>(std::abs(static_cast<signed char>(row[i] - above[i])));
    return sum;
}

void writeSub(const unsigned char* row, std::size_t size, unsigned char* out) {
    std::memcpy(out, row, std::min<std::size_t>(3, size));
    for (std::size_t i = 3; i < size; ++i)
        out[i] = static_cast<unsigned char>(row[i] - row[i - 3]);
}

// Whether at most one byte in fifty of a filtered row is not zero: a row through the background
// and the tables' sides only, or one that repeats the row above. Deflating such rows by run length
// costs a tenth of the file's size and saves a fifth of the time.
bool isSparse(const unsigned char* filtered, std::size_t size) {
    std::size_t nonZero = 0;
    for (std::size_t i = 0; i < size; ++i)
        nonZero += filtered[i] != 0;
    return nonZero * 50 <= size;
}

void writeUp(const unsigned char* row, const unsigned char* above, std::size_t size, unsigned char* out) {
    for (std::size_t i = 0; i < size; ++i)
        out[i] = static_cast<unsigned char>(row[i] - above[i]);
}

// Adler-32, the zlib stream's checksum, as its two sums; a block's bytes are added at once in a
// loop the vectoriser takes, and a run of zeros without looking at it.
class Adler32 {
  public:
    void add(const unsigned char* data, std::size_t size) {
        while (size > 0) {
            // 4,096 bytes of 255 keep the weighted sum below 2^32.
            const std::size_t block = std::min<std::size_t>(size, 4096);
            std::uint32_t sum = 0, weighted = 0;
            for (std::size_t i = 0; i < block; ++i) {
                sum += data[i];
                weighted += static_cast<std::uint32_t>(block - i) * data[i];
            }
            b_ = (b_ + block * a_ + weighted) % base;
            a_ = (a_ + sum) % base;
            data += block;
            size -= block;
        }
    }
    // Zeros leave the first sum as it is and add it to the second once each.
    void addZeros(std::size_t count) { b_ = (b_ + (count % base) * a_) % base; }
    std::uint32_t value() const { return static_cast<std::uint32_t>(b_ << 16 | a_); }

  private:
    static constexpr std::uint64_t base = 65521;
    std::uint64_t a_ = 1, b_ = 0;
};

// One worker's buffers and deflate stream, kept from band to band.
class BandEncoder {
  public:
    explicit BandEncoder(int width) : width_(width), rowBytes_(std::size_t(width) * 3) {
        stream_.zalloc = Z_NULL;
        stream_.zfree = Z_NULL;
        stream_.opaque = Z_NULL;
        // Raw deflate: the stream's header and checksum are written once, around all bands.
        if (deflateInit2(&stream_, deflateLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::bad_alloc();
        rows_[0].resize(rowBytes_);
        rows_[1].resize(rowBytes_);
    }
    ~BandEncoder() { deflateEnd(&stream_); }
    BandEncoder(const BandEncoder&) = delete;
    BandEncoder& operator=(const BandEncoder&) = delete;

    // Filters the band's rows and deflates them into `out` (its size exactly what they took). The
    // last band ends the deflate stream; the others end on a byte boundary with nothing pending,
    // so that the next band's run follows. Returns the Adler-32 checksum of the filtered bytes.
    std::uint32_t encode(const QImage& band, bool last, std::vector<unsigned char>& out) {
        const std::size_t lineBytes = rowBytes_ + 1;
        filtered_.resize(lineBytes * std::size_t(band.height()));
        sparse_.assign(std::size_t(band.height()), false);
        Adler32 adler;
        int above = 0; // which of rows_ holds the row above, as RGB
        for (int y = 0; y < band.height(); ++y) {
            unsigned char* line = filtered_.data() + lineBytes * std::size_t(y);
            const uchar* pixels = band.constScanLine(y);
            // Most rows of a diagram are the row above again (background, a table's sides, the
            // lines): all zeros once filtered, counted without being looked at. A band's first row
            // looks at nothing above it, so that bands are filtered apart.
            if (y > 0 && std::memcmp(pixels, band.constScanLine(y - 1), std::size_t(width_) * 4) == 0) {
                line[0] = filterUp;
                std::memset(line + 1, 0, rowBytes_);
                adler.add(line, 1);
                adler.addZeros(rowBytes_);
                sparse_[std::size_t(y)] = true;
                continue;
            }
            unsigned char* row = rows_[1 - above].data();
            toRgb(reinterpret_cast<const std::uint32_t*>(pixels), width_, row);
            if (y > 0 && sumUp(row, rows_[above].data(), rowBytes_) < sumSub(row, rowBytes_)) {
                line[0] = filterUp;
                writeUp(row, rows_[above].data(), rowBytes_, line + 1);
            } else {
                line[0] = filterSub;
                writeSub(row, rowBytes_, line + 1);
            }
            adler.add(line, lineBytes);
            sparse_[std::size_t(y)] = isSparse(line + 1, rowBytes_);
            above = 1 - above;
        }

        // A reset keeps the strategy the last band ended with: back to the default.
        deflateReset(&stream_);
        deflateParams(&stream_, deflateLevel, Z_DEFAULT_STRATEGY);
        produced_ = 0;
        // A diagram deflates to a few per cent: room for an eighth, made larger when needed.
        deflated_.resize(filtered_.size() / 8 + (std::size_t(64) << 10));
        // Runs of sparse rows are nearly all zeros, which run-length matching deflates nearly as
        // small as the default does and many times faster; the rest takes the default. A run
        // shorter than minimumRunBytes is not worth the two blocks the switches end.
        int strategy = Z_DEFAULT_STRATEGY;
        for (int y = 0; y < band.height();) {
            int end = y + 1;
            while (end < band.height() && sparse_[std::size_t(end)] == sparse_[std::size_t(y)])
                ++end;
            const std::size_t bytes = lineBytes * std::size_t(end - y);
            const int wanted =
                sparse_[std::size_t(y)] && bytes >= minimumRunBytes ? Z_RLE : Z_DEFAULT_STRATEGY;
            if (wanted != strategy) {
                setStrategy(wanted);
                strategy = wanted;
            }
            stream_.next_in = filtered_.data() + lineBytes * std::size_t(y);
            stream_.avail_in = static_cast<uInt>(bytes);
            deflateAll(Z_NO_FLUSH);
            y = end;
        }
        deflateAll(last ? Z_FINISH : Z_SYNC_FLUSH);
        // Bands wait for their turn in `out`: only what they took, not the room deflate asked for.
        out.assign(deflated_.begin(), deflated_.begin() + static_cast<std::ptrdiff_t>(produced_));
        out.shrink_to_fit();
        return adler.value();
    }

  private:
    // Room for deflate's next output, at least `room` bytes.
    void makeRoom(std::size_t room) {
        if (deflated_.size() - produced_ < room)
            deflated_.resize(std::max(deflated_.size() * 2, produced_ + room));
        stream_.next_out = deflated_.data() + produced_;
        stream_.avail_out = static_cast<uInt>(deflated_.size() - produced_);
    }
    // Deflates all the input given with `flush`, making room as it goes.
    void deflateAll(int flush) {
        for (;;) {
            makeRoom(4096);
            const int status = deflate(&stream_, flush);
            produced_ = deflated_.size() - stream_.avail_out;
            if (status == Z_STREAM_ERROR)
                throw std::bad_alloc();
            if (status == Z_STREAM_END ||
                (flush != Z_FINISH && stream_.avail_in == 0 && stream_.avail_out > 0))
                return;
        }
    }
    // Switches the strategy; deflate ends the block so far with the old one.
    void setStrategy(int strategy) {
        for (int attempt = 0; attempt < 8; ++attempt) {
            makeRoom(std::size_t(1) << 16);
            const int status = deflateParams(&stream_, deflateLevel, strategy);
            produced_ = deflated_.size() - stream_.avail_out;
            if (status == Z_OK)
                return;
            if (status != Z_BUF_ERROR)
                break;
            makeRoom(deflated_.size());
        }
        throw std::bad_alloc();
    }

    int width_;
    std::size_t rowBytes_;
    z_stream stream_{};
    std::array<std::vector<unsigned char>, 2> rows_;
    std::vector<unsigned char> filtered_;
    std::vector<bool> sparse_; // which rows of the band are (nearly) all zeros once filtered
    std::vector<unsigned char> deflated_;
    std::size_t produced_ = 0; // bytes of deflated_ written
};

struct Slot {
    std::vector<unsigned char> deflated;
    std::uint32_t adler = 1;
    std::size_t filteredBytes = 0;
    bool ready = false;
};

} // namespace

int defaultPngBandRows(int width) {
    const std::size_t rowBytes = std::size_t(std::max(width, 1)) * 4;
    return static_cast<int>(std::clamp<std::size_t>(bandBytes / rowBytes, 16, 4096));
}

BandedPngResult writeBandedPng(const BandedPngOptions& options, const DrawPngBand& draw,
                               const WritePngBytes& write) {
    const int width = options.size.width(), height = options.size.height();
    const int bandRows = options.bandRows > 0 ? options.bandRows : defaultPngBandRows(width);
    const int bands = (height + bandRows - 1) / bandRows;
    const int threads =
        std::clamp(options.threads > 0 ? options.threads
                                       : std::min(int(std::thread::hardware_concurrency()), largestThreads),
                   1, std::max(1, bands));
    // Bands finished ahead of the one written next: enough for every worker to go on while one
    // band waits for its turn.
    const int window = 2 * threads;

    ChunkWriter chunks(write);
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    unsigned char header[13];
    putBigEndian(header, static_cast<std::uint32_t>(width));
    putBigEndian(header + 4, static_cast<std::uint32_t>(height));
    header[8] = 8;  // bits per sample
    header[9] = 2;  // RGB
    header[10] = 0; // deflate
    header[11] = 0; // adaptive filtering
    header[12] = 0; // not interlaced
    chunks.bytes(signature, sizeof signature);
    chunks.chunk("IHDR", header, sizeof header);
    if (options.pixelsPerMetre > 0) {
        unsigned char physical[9];
        putBigEndian(physical, options.pixelsPerMetre);
        putBigEndian(physical + 4, options.pixelsPerMetre);
        physical[8] = 1; // per metre
        chunks.chunk("pHYs", physical, sizeof physical);
    }
    IdatWriter idat(chunks);
    // The zlib header: deflate, a 32 KiB window, the default level; its check bits make it a
    // multiple of 31.
    const unsigned char zlibHeader[2] = {0x78, 0x9c};
    idat.append(zlibHeader, 2);
    if (!chunks.ok())
        return BandedPngResult::writeFailed;

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Slot> bandsDone(static_cast<std::size_t>(window));
    int next = 0, written = 0;
    bool stop = false, outOfMemory = false;

    const auto work = [&] {
        try {
            BandEncoder encoder(width);
            QImage band;
            std::vector<unsigned char> deflated;
            for (;;) {
                int k;
                {
                    std::unique_lock lock(mutex);
                    changed.wait(lock, [&] { return stop || next >= bands || next < written + window; });
                    if (stop || next >= bands)
                        return;
                    k = next++;
                }
                const int top = k * bandRows, rows = std::min(bandRows, height - top);
                if (band.height() != rows)
                    band = QImage(width, rows, QImage::Format_RGB32);
                if (band.isNull())
                    throw std::bad_alloc();
                draw(band, top);
                const std::uint32_t adler = encoder.encode(band, k == bands - 1, deflated);
                std::lock_guard lock(mutex);
                Slot& slot = bandsDone[std::size_t(k % window)];
                slot.deflated.swap(deflated);
                slot.adler = adler;
                slot.filteredBytes = (std::size_t(width) * 3 + 1) * std::size_t(rows);
                slot.ready = true;
                changed.notify_all();
            }
        } catch (const std::bad_alloc&) {
            std::lock_guard lock(mutex);
            stop = outOfMemory = true;
            changed.notify_all();
        }
    };
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back(work);

    uLong adler = 1;
    std::vector<unsigned char> deflated;
    for (int k = 0; k < bands; ++k) {
        std::size_t filteredBytes = 0;
        std::uint32_t bandAdler = 1;
        {
            std::unique_lock lock(mutex);
            Slot& slot = bandsDone[std::size_t(k % window)];
            changed.wait(lock, [&] { return slot.ready || outOfMemory; });
            if (outOfMemory)
                break;
            slot.ready = false;
            deflated.swap(slot.deflated);
            filteredBytes = slot.filteredBytes;
            bandAdler = slot.adler;
        }
        adler = adler32_combine(adler, bandAdler, static_cast<z_off_t>(filteredBytes));
        const bool appended = idat.append(deflated.data(), deflated.size());
        std::lock_guard lock(mutex);
        written = k + 1;
        stop = stop || !appended;
        changed.notify_all();
        if (!appended)
            break;
    }
    {
        std::lock_guard lock(mutex);
        stop = true;
        changed.notify_all();
    }
    for (std::thread& worker : workers)
        worker.join();
    if (outOfMemory)
        return BandedPngResult::outOfMemory;
    if (!chunks.ok())
        return BandedPngResult::writeFailed;

    unsigned char checksum[4];
    putBigEndian(checksum, static_cast<std::uint32_t>(adler));
    idat.append(checksum, 4);
    idat.flush();
    chunks.chunk("IEND", nullptr, 0);
    return chunks.ok() ? BandedPngResult::written : BandedPngResult::writeFailed;
}

} // namespace ketterly
