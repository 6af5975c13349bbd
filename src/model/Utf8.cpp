/*
 * Checks and repairs UTF-8 and supplies the ASCII-only case helpers. validUtf8Length and
 * toValidUtf8 walk the text with the inline decodeUtf8 from the header. When a sequence fails,
 * illFormedLength decides how many bytes one replacement character covers. The case helpers change
 * only the bytes 'A' to 'Z', so multi-byte sequences pass through them unchanged.
 */
#include "model/Utf8.h"

namespace ketterly {

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

// How many bytes of the ill-formed sequence at `i` one replacement character stands for:
// the longest prefix of a well-formed sequence, at least one byte.
std::size_t illFormedLength(std::string_view s, std::size_t i) {
    // A byte that cannot lead a sequence gets length 0 here and counts as a one-byte sequence. For
    // example, E0 80 yields 1, because 80 is below E0's low bound of A0. A truncated E1 80 at the
    // end of the text yields 2, one replacement for both bytes.
    const Utf8Lead lead = utf8Lead(static_cast<unsigned char>(s[i]));
    const std::size_t expected = lead.length == 0 ? 1 : lead.length;
    std::size_t k = i + 1;
    while (k < s.size() && k - i < expected) {
        const auto b = static_cast<unsigned char>(s[k]);
        const bool second = k == i + 1;
        if (b < (second ? lead.low : 0x80) || b > (second ? lead.high : 0xBF))
            break;
        ++k;
    }
    return k - i;
}

} // namespace

std::size_t validUtf8Length(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t length = decodeUtf8(bytes, i).length;
        if (length == 0)
            break;
        i += length;
    }
    return i;
}

std::string toValidUtf8(std::string_view bytes) {
    // When the whole input is valid, the bytes are copied unchanged. Otherwise the result starts
    // with the valid prefix, so decoding resumes at the first bad byte.
    std::size_t i = validUtf8Length(bytes);
    if (i == bytes.size())
        return std::string(bytes);

    std::string result(bytes.substr(0, i));
    while (i < bytes.size()) {
        const std::size_t length = decodeUtf8(bytes, i).length;
        if (length > 0) {
            result.append(bytes.substr(i, length));
            i += length;
        } else {
            result.append(replacement);
            i += illFormedLength(bytes, i);
        }
    }
    return result;
}

char toLowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string toLowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        c = toLowerAscii(c);
    return lower;
}

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (toLowerAscii(a[i]) != toLowerAscii(b[i]))
            return false;
    return true;
}

std::size_t codePointCount(std::string_view utf8) {
    std::size_t count = 0;
    // Only bytes of the form 10xxxxxx are not counted, leaving one lead per code point. For
    // example, C3 A9 counts 1. On ill-formed input, each stray byte that is not a continuation
    // byte also counts.
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80)
            ++count;
    return count;
}

} // namespace ketterly
