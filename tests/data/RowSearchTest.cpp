#include "data/RowSearch.h"

#include "data/UnicodeLowerCase.h"
#include "data/ValuePrinting.h"

#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

using namespace ketterly;

TEST(LowerCase, MapsEveryCodePointByItsFullLowerCaseForm) {
    const struct {
        std::string text;
        std::string lower;
    } cases[] = {
        {"ABC xyz 123", "abc xyz 123"},
        {"\xC3\x84\xC3\x96\xC3\x9C", "\xC3\xA4\xC3\xB6\xC3\xBC"}, // ÄÖÜ
        {"\xC4\x80\xC4\x81", "\xC4\x81\xC4\x81"},                 // Āā: upper and lower alternate
        {"\xCE\xA3\xCE\x91\xCE\xA3", "\xCF\x83\xCE\xB1\xCF\x83"}, // ΣΑΣ: sigma without context
        {"\xC4\xB0", "i\xCC\x87"},                                // İ: i and a combining dot
        {"\xE2\x84\xAA", "k"},                                    // Kelvin sign
        {"\xE1\xBA\x9E", "\xC3\x9F"},                             // capital sharp s
        {"\xC3\x9F", "\xC3\x9F"},                                 // ß has no lower form of its own
        {"\xD0\x96\xD0\xB8\xD0\x9B", "\xD0\xB6\xD0\xB8\xD0\xBB"}, // Cyrillic
        {"\xE1\xB2\x90", "\xE1\x83\x90"},                         // Georgian Mtavruli
        {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},                 // Deseret, beyond the BMP
        {"\xE2\x85\xA0", "\xE2\x85\xB0"},                         // Roman numeral one
        {"\xE6\xBC\xA2\xE5\xAD\x97", "\xE6\xBC\xA2\xE5\xAD\x97"}, // no case at all
        {"A\xFF"
         "B\xC3",
         "a\xFF"
         "b\xC3"},                          // invalid bytes kept as they are
        {"\xED\xA0\x80Z", "\xED\xA0\x80z"}, // an encoded surrogate too
    };
    for (const auto& c : cases)
        EXPECT_EQ(toLowerCase(c.text), c.lower) << c.text;
    EXPECT_EQ(lowerCaseCodePoint(U'\u0100'), U'\u0101');
    EXPECT_EQ(lowerCaseCodePoint(U'\u0101'), U'\u0101');
    EXPECT_EQ(lowerCaseCodePoint(U'\U0001E900'), U'\U0001E922'); // Adlam, the last range
    EXPECT_EQ(lowerCaseCodePoint(U'\U0010FFFF'), U'\U0010FFFF');
}

namespace {

DatabaseValue blobOf(std::initializer_list<unsigned char> bytes) {
    return DatabaseValue::blob(std::vector<unsigned char>(bytes));
}

DatabaseValue text(std::string value) {
    return DatabaseValue::text(std::move(value));
}

} // namespace

TEST(RowSearch, MatchesLowerCasedDisplayTextsThenTheRowId) {
    const struct {
        std::string search;
        TableRow row;
        bool matches;
    } cases[] = {
        {"ab", {1, {{"name", text("xAbY")}}}, true},
        {"AB", {1, {{"name", text("xaby")}}}, true},
        {"abz", {1, {{"name", text("xAbY")}}}, false},
        // Nothing holds a 4, but the row id 14 does.
        {"4", {14, {{"n", DatabaseValue::integer(3)}, {"t", text("x")}}}, true},
        {"4", {13, {{"n", DatabaseValue::integer(3)}, {"t", text("x")}}}, false},
        // The id is compared with the text as typed.
        {"-", {-5, {{"t", text("x")}}}, true},
        {"null", {1, {{"a", text("x")}, {"b", DatabaseValue::null()}}}, true},
        {"NULL", {1, {{"b", DatabaseValue::null()}}}, true},
        {"ul", {1, {{"b", DatabaseValue::null()}}}, true},
        {"null", {1, {{"a", text("x")}}}, false},
        {"bytes", {1, {{"data", blobOf({1, 2, 3})}}}, true},
        {"<3 bytes>", {1, {{"data", blobOf({1, 2, 3})}}}, true},
        {"bytes", {1, {{"a", text("x")}, {"b", DatabaseValue::integer(2)}}}, false},
        {"-42", {1, {{"n", DatabaseValue::integer(-42)}}}, true},
        {"3.0", {1, {{"r", DatabaseValue::real(3)}}}, true},
        {"e+06", {1, {{"r", DatabaseValue::real(1234567.891)}}}, true},
        {"1234567", {1, {{"r", DatabaseValue::real(1234567.891)}}}, false}, // written as 1.23457e+06
        {"INF", {1, {{"r", DatabaseValue::real(std::numeric_limits<double>::infinity())}}}, true},
        {"caf\xC3\x89", {1, {{"t", text("CAF\xC3\x89 noir")}}}, true}, // É matches é
        {"k", {1, {{"t", text("\xE2\x84\xAA")}}}, true},               // Kelvin sign
        {"\xCF\x83", {1, {{"t", text("\xCE\xA3")}}}, true},            // σ matches Σ
        {"stra\xC3\x9F"
         "e",
         {1, {{"t", text("STRASSE")}}},
         false}, // no folding of ß
        {"", {1, {{"t", text("x")}}}, true},
        {"", {1, {}}, true},
        {"x", {1, {}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("search '" + c.search + "' in row " + std::to_string(c.row.id));
        EXPECT_EQ(rowMatchesSearch(c.row, c.search), c.matches);
    }
}

TEST(RowSearch, FiltersRowsInOrderAndFindsTheEndOfAHugeText) {
    std::string huge(10 * 1024 * 1024, 'x');
    huge += "Needle";
    const std::vector<TableRow> rows = {
        {1, {{"t", text("needle")}}},
        {2, {{"t", text("hay")}}},
        {3, {{"t", text(huge)}}},
        {4, {{"t", DatabaseValue::null()}}},
    };
    EXPECT_EQ(RowSearch("NEEDLE").filter(rows), (std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(RowSearch("").filter(rows), (std::vector<std::size_t>{0, 1, 2, 3}));
    EXPECT_EQ(RowSearch("nothing").filter(rows), std::vector<std::size_t>{});
}
