#pragma once

// UTF-8 for the whole program: decoding a code point, encoding one, validating and repairing
// text, and the ASCII case rules table names are matched by. The decoder is inline: the model-file
// parser and the data browser's lower-casing call it once per character.

#include <cstddef>
#include <string>
#include <string_view>

namespace ketterly {

// One code point read from UTF-8 text; `length` is 0 when the bytes there are not a well-formed
// sequence (a stray continuation byte, an overlong form, a surrogate, a code point above U+10FFFF,
// or a sequence cut short by the end of the text).
struct Utf8Sequence {
    char32_t codePoint = 0;
    std::size_t length = 0;
};

// How a sequence may start: its length by its lead byte, and the range its second byte must lie
// in (narrower than 0x80...0xBF after E0, ED, F0 and F4, which is what rules out overlong forms,
// surrogates and code points above U+10FFFF). Length 0 for a byte that cannot lead a sequence.
struct Utf8Lead {
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
};

inline Utf8Lead utf8Lead(unsigned char b0) {
    if (b0 < 0x80)
        return {1, 0, 0};
    if (b0 < 0xC2)
        return {};
    if (b0 <= 0xDF)
        return {2};
    if (b0 <= 0xEF)
        return {3, static_cast<unsigned char>(b0 == 0xE0 ? 0xA0 : 0x80),
                static_cast<unsigned char>(b0 == 0xED ? 0x9F : 0xBF)};
    if (b0 <= 0xF4)
        return {4, static_cast<unsigned char>(b0 == 0xF0 ? 0x90 : 0x80),
                static_cast<unsigned char>(b0 == 0xF4 ? 0x8F : 0xBF)};
    return {};
}

// The code point whose sequence starts at byte `i` (i < text.size()).
inline Utf8Sequence decodeUtf8(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80)
        return {b0, 1};
    const Utf8Lead lead = utf8Lead(b0);
    if (lead.length == 0 || text.size() - i < lead.length)
        return {};
    const unsigned char b1 = byte(i + 1);
    if (b1 < lead.low || b1 > lead.high)
        return {};
    // The lead byte's payload: 5, 4 or 3 bits for two, three or four bytes.
    char32_t codePoint = b0 & (0x7F >> lead.length);
    codePoint = (codePoint << 6) | (b1 & 0x3F);
    for (std::size_t k = 2; k < lead.length; ++k) {
        const unsigned char b = byte(i + k);
        if ((b & 0xC0) != 0x80)
            return {};
        codePoint = (codePoint << 6) | (b & 0x3F);
    }
    return {codePoint, lead.length};
}

// Appends the UTF-8 form of a code point (at most U+10FFFF, not a surrogate).
inline void appendUtf8(std::string& out, char32_t c) {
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

// Returns `bytes` as valid UTF-8: each invalid or truncated sequence becomes U+FFFD.
std::string toValidUtf8(std::string_view bytes);

// The length of the longest prefix of `bytes` that is valid UTF-8; bytes.size() when all of it is.
std::size_t validUtf8Length(std::string_view bytes);

// The number of Unicode code points in valid UTF-8 text.
std::size_t codePointCount(std::string_view utf8);

// ASCII letters lower-cased; every other byte, UTF-8 sequences included, left as it is.
char toLowerAscii(char c);
std::string toLowerAscii(std::string_view text);

// Equal once ASCII letters are lower-cased: how table names are matched everywhere.
bool equalIgnoringAsciiCase(std::string_view a, std::string_view b);

} // namespace ketterly
