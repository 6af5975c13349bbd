#include "model/Utf8.h"

#include <gtest/gtest.h>

using namespace ketterly;

TEST(ToValidUtf8, ReplacesEachInvalidSequence) {
    struct Case {
        std::string in, out;
    };
    const std::string fffd = "\xEF\xBF\xBD";
    const Case cases[] = {
        {"plain", "plain"},
        {"Stra\xC3\x9F"
         "e",
         "Stra\xC3\x9F"
         "e"},
        {"a\xFF"
         "b",
         "a" + fffd + "b"},
        {"\xC3", fffd}, // truncated at the end
        {"\xE2\x82"
         "x",
         fffd + "x"},                             // truncated three-byte form is one replacement
        {"\xC0\xAF", fffd + fffd},                // overlong
        {"\xED\xA0\x80", fffd + fffd + fffd},     // surrogate
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"}, // emoji kept
    };
    for (const auto& c : cases)
        EXPECT_EQ(toValidUtf8(c.in), c.out) << c.in;
}

// The one decoder the parser, the lower-casing and the validation share: every boundary of the
// well-formed ranges decodes and encodes back to the same bytes; every kind of ill-formed start
// decodes to length 0, whatever follows it.
TEST(DecodeUtf8, DecodesExactlyTheWellFormedSequences) {
    const struct {
        std::string bytes;
        char32_t codePoint; // 0 with length 0: ill-formed
        std::size_t length;
    } cases[] = {
        {"A", U'A', 1},
        {std::string(1, '\0'), 0, 1},
        {"\x7F", 0x7F, 1},
        {"\xC2\x80", 0x80, 2},
        {"\xDF\xBF", 0x7FF, 2},
        {"\xE0\xA0\x80", 0x800, 3},
        {"\xED\x9F\xBF", 0xD7FF, 3},
        {"\xEE\x80\x80", 0xE000, 3},
        {"\xEF\xBF\xBF", 0xFFFF, 3},
        {"\xF0\x90\x80\x80", 0x10000, 4},
        {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
        {"\x80", 0, 0},             // a continuation byte on its own
        {"\xC0\xAF", 0, 0},         // overlong two-byte form
        {"\xC1\xBF", 0, 0},         // overlong two-byte form
        {"\xE0\x9F\xBF", 0, 0},     // overlong three-byte form
        {"\xF0\x8F\xBF\xBF", 0, 0}, // overlong four-byte form
        {"\xED\xA0\x80", 0, 0},     // a surrogate
        {"\xF4\x90\x80\x80", 0, 0}, // above U+10FFFF
        {"\xF5\x80\x80\x80", 0, 0}, // no lead byte
        {"\xE2\x82", 0, 0},         // cut short (by the end, or by a byte that is no continuation)
        {"\xE2\x28\xA1", 0, 0},     // a third byte that is no continuation
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        // Alone, and followed by a byte that never joins the sequence.
        const std::string text = c.bytes + "z";
        EXPECT_EQ(decodeUtf8(c.bytes, 0).length, c.length);
        const Utf8Sequence decoded = decodeUtf8(text, 0);
        EXPECT_EQ(decoded.length, c.length);
        if (c.length == 0)
            continue;
        EXPECT_EQ(decoded.codePoint, c.codePoint);
        std::string encoded;
        appendUtf8(encoded, decoded.codePoint);
        EXPECT_EQ(encoded, c.bytes);
        EXPECT_EQ(decodeUtf8(text, c.length).codePoint, U'z');
    }
}
