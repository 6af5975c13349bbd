/*
 * Lower-cases UTF-8 text code point by code point: ASCII letters directly, other code points
 * through a sorted table of ranges, each of which maps every stride-th code point from its first
 * by adding one offset. appendLowerCase walks the bytes, copies ASCII runs and undecodable bytes
 * as they are, and re-encodes only the code points that change; toLowerCase wraps it into a new
 * string.
 */
#include "data/UnicodeLowerCase.h"

#include "model/Utf8.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace ketterly {

namespace {

// Maps first, first + stride and so on up to last, each by adding offset; code points in between
// keep their case.
struct LowerCaseRange {
    char32_t first;
    char32_t last;
    std::uint32_t stride;
    std::int32_t offset;
};

constexpr LowerCaseRange lowerCaseRanges[] = {
#include "data/LowerCaseRanges.inc"
};

constexpr char32_t capitalIWithDotAbove = 0x130;
constexpr char32_t combiningDotAbove = 0x307;

} // namespace

char32_t lowerCaseCodePoint(char32_t c) {
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c + 32 : c;
    if (c == capitalIWithDotAbove)
        return 'i';
    // lower_bound finds the first range whose last is not below c, which needs the ranges sorted;
    // c is mapped only when it is at or after that range's first and on its stride.
    const auto* range =
        std::lower_bound(std::begin(lowerCaseRanges), std::end(lowerCaseRanges), c,
                         [](const LowerCaseRange& r, char32_t value) { return r.last < value; });
    if (range == std::end(lowerCaseRanges) || c < range->first || (c - range->first) % range->stride != 0)
        return c;
    return static_cast<char32_t>(static_cast<std::int64_t>(c) + range->offset);
}

void appendLowerCase(std::string& out, std::string_view utf8) {
    const std::size_t size = utf8.size();
    std::size_t i = 0;
    while (i < size) {
        // Runs of ASCII, the common case, go through without decoding.
        std::size_t runEnd = i;
        while (runEnd < size && static_cast<unsigned char>(utf8[runEnd]) < 0x80)
            ++runEnd;
        if (runEnd > i) {
            const std::size_t start = out.size();
            out.append(utf8.data() + i, runEnd - i);
            for (std::size_t k = start; k < out.size(); ++k)
                if (out[k] >= 'A' && out[k] <= 'Z')
                    out[k] = static_cast<char>(out[k] + 32);
            i = runEnd;
            continue;
        }
        const auto [c, length] = decodeUtf8(utf8, i);
        // A byte that does not decode is copied as it is, and the walk moves one byte on.
        if (length == 0) {
            out += utf8[i++];
            continue;
        }
        if (c == capitalIWithDotAbove) {
            out += 'i';
            appendUtf8(out, combiningDotAbove);
        } else {
            const char32_t lower = lowerCaseCodePoint(c);
            if (lower == c)
                out.append(utf8.data() + i, length);
            else
                appendUtf8(out, lower);
        }
        i += length;
    }
}

std::string toLowerCase(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    appendLowerCase(out, utf8);
    return out;
}

} // namespace ketterly
