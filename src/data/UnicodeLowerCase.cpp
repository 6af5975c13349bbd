#include "data/UnicodeLowerCase.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace ketterly {

namespace {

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

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes the well-formed sequence at `i`; its length, or 0 when the bytes there are not one.
std::size_t decode(std::string_view s, std::size_t i, char32_t& c) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    std::size_t length;
    char32_t min;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2, c = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3, c = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4, c = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (i + length > s.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

char32_t lowerCaseCodePoint(char32_t c) {
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c + 32 : c;
    if (c == capitalIWithDotAbove)
        return 'i';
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
        char32_t c = 0;
        const std::size_t length = decode(utf8, i, c);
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
