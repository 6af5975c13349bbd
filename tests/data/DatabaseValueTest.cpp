/*
 * Tests the data browser's value model: how each DatabaseValue kind is written for the grid, how
 * values compare and hash, and how a large blob keeps only a head and a byte count yet still tells
 * tails apart. Further tests cover TableRow, ValueMap and DataGridSelection equality and lookup,
 * reading numbers and text layouts as dates, reading whole integers from values, and picking a
 * column's foreign key. Most tests are tables of cases run in a loop, with each case traced by its
 * input so a failure names it. The text date test swaps the process time zone through a scoped
 * guard that restores it on exit.
 */
#include "data/DatabaseValue.h"

#include "data/ValuePrinting.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

using namespace ketterly;

namespace {

// Builds a blob value from a brace list so small byte patterns can be written inline; an empty
// list gives a zero-byte blob.
DatabaseValue blobOf(std::initializer_list<unsigned char> bytes) {
    return DatabaseValue::blob(std::vector<unsigned char>(bytes));
}

// Shared by the display, equality, date and integer tables, which all need the non-finite reals.
constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// Fills count bytes with one value, so a blob of a given size can be made without caring about its
// content; for example, bytes(16) displays as "<16 bytes>".
std::vector<unsigned char> bytes(std::size_t count, unsigned char fill = 0xAB) {
    return std::vector<unsigned char>(count, fill);
}

// Gives the tick count of an optional Instant, or NaN when it is absent, so one EXPECT_EQ can
// compare against the tables; the tables give those counts as seconds, fractions included.
double seconds(const std::optional<Instant>& instant) {
    return instant ? instant->time_since_epoch().count() : std::nan("");
}

// Sets the process's time zone for one test and puts the previous one back.
class TimeZone {
  public:
    // TZ is saved only when it is set, so the destructor can tell an unset variable from an empty
    // one; tzset makes the C library reread TZ at once rather than keep the zone it had cached.
    explicit TimeZone(const char* zone) {
        if (const char* previous = std::getenv("TZ"))
            previous_ = previous;
        setenv("TZ", zone, 1);
        tzset();
    }
    // Restores the saved zone, or removes TZ when there was none, and calls tzset again so that
    // later tests see the original local time.
    ~TimeZone() {
        if (previous_)
            setenv("TZ", previous_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

  private:
    // Empty when TZ was unset before the guard was made.
    std::optional<std::string> previous_;
};

} // namespace

// Each case pairs a value with its exact grid text. Integers are written in full without grouping,
// and a whole real gets ".0". Reals like 1234567.891 and 1e-7 take six significant digits in
// exponent form, while 1e20 is written in fixed digits. Non-finite reals are written in lower
// case, text is shown as it is, blobs as "<n bytes>" and null as "NULL".
TEST(DisplayText, WritesEachKindAsTheGridShowsIt) {
    const struct {
        DatabaseValue value;
        std::string text;
    } cases[] = {
        {DatabaseValue::integer(-42), "-42"},
        {DatabaseValue::integer(0), "0"},
        {DatabaseValue::integer(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
        {DatabaseValue::integer(1234567), "1234567"}, // no grouping
        {DatabaseValue::real(3.0), "3.0"},
        {DatabaseValue::real(3.25), "3.25"},
        {DatabaseValue::real(1234567.891), "1.23457e+06"},
        {DatabaseValue::real(1e20), "100000000000000000000.0"},
        {DatabaseValue::real(-0.0), "-0.0"},
        {DatabaseValue::real(0.1), "0.1"},
        {DatabaseValue::real(1e-7), "1e-07"},
        {DatabaseValue::real(infinity), "inf"},
        {DatabaseValue::real(-infinity), "-inf"},
        {DatabaseValue::real(notANumber), "nan"},
        {DatabaseValue::text(""), ""},
        {DatabaseValue::text("xAbY"), "xAbY"},
        {DatabaseValue::blob(bytes(16)), "<16 bytes>"},
        {DatabaseValue::blob(bytes(0)), "<0 bytes>"},
        {DatabaseValue::blob(bytes(100'000)), "<100000 bytes>"},
        {DatabaseValue::null(), "NULL"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(displayText(c.value), c.text);
    // The largest double is whole: all of its 309 digits, then ".0".
    const std::string largest = displayText(DatabaseValue::real(std::numeric_limits<double>::max()));
    // 309 digits plus "." and "0" make 311 characters, so checking the length and both ends covers
    // the text without spelling it out.
    EXPECT_EQ(largest.size(), 311u);
    EXPECT_TRUE(largest.starts_with("17976931348623157") && largest.ends_with(".0")) << largest;
}

// Integer 1 and real 1.0 differ because the kind is part of equality. NaN is unequal to itself, as
// in IEEE comparison, while 0.0 and -0.0 are equal and so must also hash alike, or hashed
// containers would split equal keys. A default value is null, and empty text, an empty blob and
// null are three distinct values.
TEST(DatabaseValue, EqualsByKindAndPayloadAndHashesAlike) {
    EXPECT_NE(DatabaseValue::integer(1), DatabaseValue::real(1.0));
    EXPECT_NE(DatabaseValue::real(notANumber), DatabaseValue::real(notANumber));
    EXPECT_EQ(DatabaseValue::real(0.0), DatabaseValue::real(-0.0));
    EXPECT_EQ(hashValue(DatabaseValue::real(0.0)), hashValue(DatabaseValue::real(-0.0)));
    EXPECT_NE(DatabaseValue::text("1"), DatabaseValue::integer(1));
    EXPECT_NE(DatabaseValue::text(""), DatabaseValue::null());
    EXPECT_EQ(DatabaseValue::null(), DatabaseValue());
    EXPECT_EQ(blobOf({1, 2, 3}), blobOf({1, 2, 3}));
    EXPECT_NE(blobOf({1, 2, 3}), blobOf({1, 2, 4}));
    EXPECT_NE(blobOf({}), DatabaseValue::text(""));
    EXPECT_EQ(hashValue(DatabaseValue::text("x")), hashValue(DatabaseValue::text("x")));
}

TEST(DatabaseValue, KeepsOnlyTheHeadOfALargeBlobYetTellsTailsApart) {
    // Three times blobHeadLimit bytes: byteCount keeps the full size, but head holds only the
    // first blobHeadLimit bytes, so isComplete is false; a blob of exactly blobHeadLimit bytes is
    // still complete.
    auto large = bytes(blobHeadLimit * 3);
    const auto blob = DatabaseValue::Blob::of(large);
    EXPECT_EQ(blob.byteCount, static_cast<std::int64_t>(large.size()));
    EXPECT_EQ(blob.head, bytes(blobHeadLimit));
    EXPECT_FALSE(blob.isComplete());
    EXPECT_TRUE(DatabaseValue::Blob::of(bytes(blobHeadLimit)).isComplete());

    // Equal heads and equal counts, but the last byte differs; the values must still be unequal,
    // so equality covers bytes past the kept head. The longer blob differs through its count as
    // well.
    auto otherTail = large;
    otherTail.back() = 0;
    EXPECT_EQ(DatabaseValue::blob(large), DatabaseValue::blob(large));
    EXPECT_EQ(hashValue(DatabaseValue::blob(large)), hashValue(DatabaseValue::blob(large)));
    EXPECT_NE(DatabaseValue::blob(large), DatabaseValue::blob(otherTail));
    auto longer = large;
    longer.push_back(0xAB);
    EXPECT_NE(DatabaseValue::blob(large), DatabaseValue::blob(longer));
}

// Row equality takes the id and the set of name/value pairs, so the order of entries does not
// matter, but another id, a missing pair or a renamed column does.
TEST(TableRow, ComparesIdsAndValueMapsWhateverTheOrderOfEntries) {
    const TableRow row{7, {{"a", DatabaseValue::integer(1)}, {"b", DatabaseValue::text("x")}}};
    EXPECT_EQ(row, (TableRow{7, {{"b", DatabaseValue::text("x")}, {"a", DatabaseValue::integer(1)}}}));
    EXPECT_NE(row, (TableRow{8, {{"a", DatabaseValue::integer(1)}, {"b", DatabaseValue::text("x")}}}));
    EXPECT_NE(row, (TableRow{7, {{"a", DatabaseValue::integer(1)}}}));
    EXPECT_NE(row, (TableRow{7, {{"a", DatabaseValue::integer(1)}, {"c", DatabaseValue::text("x")}}}));
    // A missing column reads as null; a listed one keeps its value.
    EXPECT_TRUE(row.value("missing").isNull());
    EXPECT_EQ(*row.value("b").asText(), "x");
    // set on a name that is already present replaces its value rather than adding a second entry,
    // so the size stays 1.
    ValueMap map{{"a", DatabaseValue::integer(1)}};
    map.set("a", DatabaseValue::integer(2));
    EXPECT_EQ(map.size(), 1u);
    EXPECT_EQ(*map.find("a"), DatabaseValue::integer(2));
}

// A selection is none, a row or a cell, and it equals another only in the same case with equal
// payloads; column names are compared case-sensitively. rowId gives the id of a cell and nullopt
// for none.
TEST(DataGridSelection, EqualWhenCaseAndPayloadsAre) {
    EXPECT_EQ(DataGridSelection::row(1), DataGridSelection::row(1));
    EXPECT_NE(DataGridSelection::row(1), DataGridSelection::row(2));
    EXPECT_NE(DataGridSelection::row(1), DataGridSelection::cell(1, "a"));
    EXPECT_EQ(DataGridSelection::cell(1, "a"), DataGridSelection::cell(1, "a"));
    EXPECT_NE(DataGridSelection::cell(1, "a"), DataGridSelection::cell(1, "A"));
    EXPECT_EQ(DataGridSelection::none(), DataGridSelection());
    EXPECT_EQ(DataGridSelection::cell(5, "a").rowId(), 5);
    EXPECT_EQ(DataGridSelection::none().rowId(), std::nullopt);
}

// A number reads as seconds since 1970 only when it is above zero and below 4102444800, and
// fractions are kept (0.5 stays 0.5). Zero, negatives, NaN, infinity, blobs and null give no date.
TEST(DateValue, ReadsNumbersAsSecondsSince1970WithinTheirRanges) {
    const struct {
        DatabaseValue value;
        double expected; // NaN: absent
    } cases[] = {
        {DatabaseValue::integer(0), notANumber},
        {DatabaseValue::integer(-5), notANumber},
        {DatabaseValue::integer(1), 1},
        {DatabaseValue::integer(4102444799), 4102444799},
        {DatabaseValue::integer(4102444800), notANumber},
        {DatabaseValue::real(0.0), notANumber},
        {DatabaseValue::real(-0.5), notANumber},
        {DatabaseValue::real(0.5), 0.5},
        {DatabaseValue::real(4102444799.5), 4102444799.5},
        {DatabaseValue::real(4102444800.0), notANumber},
        {DatabaseValue::real(notANumber), notANumber},
        {DatabaseValue::real(infinity), notANumber},
        {blobOf({1, 2}), notANumber},
        {DatabaseValue::null(), notANumber},
    };
    for (const auto& c : cases) {
        // Names the value in any failure from this case.
        SCOPED_TRACE(displayText(c.value));
        const auto date = dateValue(c.value);
        if (std::isnan(c.expected))
            EXPECT_FALSE(date);
        else
            EXPECT_EQ(seconds(date), c.expected);
    }
}

// Text is read as local time in the guarded zone unless it carries a +hhmm or -hhmm offset, which
// then decides the instant. Near misses are all rejected: unpadded fields, surrounding spaces,
// "Z", colon offsets, 24:00, minute 60, year 0000, year-first slashes, impossible days like
// February 30 or a non-leap 29th, and ten megabytes of digits.
TEST(DateValue, ReadsTheSixTextLayoutsInTheLocalTimeZone) {
    TimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3"); // Central European time, without needing tzdata
    const struct {
        std::string text;
        double expected; // NaN: absent
    } cases[] = {
        {"2024-03-01", 1709247600},               // midnight, local
        {"2024-03-01 10:00:00", 1709283600},      // 09:00 UTC
        {"2024-03-01T10:00:00", 1709283600},      //
        {"2024-03-01T10:00:00+0100", 1709283600}, // the third layout, offset as written
        {"2024-07-01T10:00:00-0230", 1719837000}, // 12:30 UTC
        {"2024-07-01 10:00:00", 1719820800},      // summer time: 08:00 UTC
        {"03/01/2024", 1709247600},               // month first wins
        {"13/01/2024", 1705100400},               // no month 13: day first, 13 January
        {"2024-02-29", 1709161200},
        {"2023-02-29", notANumber},
        {"2024-02-30", notANumber},
        {"2024-3-1", notANumber},
        {" 2024-03-01", notANumber},
        {"2024-03-01 ", notANumber},
        {"2024-03-01T10:00:00Z", notANumber},
        {"2024-03-01T10:00:00+01:00", notANumber},
        {"2024-03-01 24:00:00", notANumber},
        {"2024-03-01 10:60:00", notANumber},
        {"0000-01-01", notANumber},
        {"2024/03/01", notANumber},
        {"", notANumber},
        {"free prose", notANumber},
        {std::string(10 * 1024 * 1024, '1'), notANumber},
    };
    for (const auto& c : cases) {
        // Only the first 40 characters are traced, so the ten-megabyte case does not flood the
        // failure output.
        SCOPED_TRACE(c.text.substr(0, 40));
        const auto date = dateValue(DatabaseValue::text(c.text));
        if (std::isnan(c.expected))
            EXPECT_FALSE(date);
        else
            EXPECT_EQ(seconds(date), c.expected);
    }
}

// Reals are truncated toward zero (42.9 gives 42, -42.9 gives -42) and must fit int64: -2^63 is
// exact, while 2^63 is one past the maximum. Text must be an optional single sign followed by
// ASCII digits, with leading zeros allowed but no spaces or decimal point, and within int64 range.
TEST(ReferencedValue, ReadsIntegersRealsAndWholeDecimalTexts) {
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    const struct {
        DatabaseValue value;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {DatabaseValue::integer(42), 42},
        {DatabaseValue::real(42.9), 42},
        {DatabaseValue::real(-42.9), -42},
        {DatabaseValue::real(-9223372036854775808.0), min},
        {DatabaseValue::real(9223372036854775808.0), std::nullopt},
        {DatabaseValue::real(notANumber), std::nullopt},
        {DatabaseValue::real(-infinity), std::nullopt},
        {DatabaseValue::text("42"), 42},
        {DatabaseValue::text(" 42"), std::nullopt},
        {DatabaseValue::text("42 "), std::nullopt},
        {DatabaseValue::text("+42"), 42},
        {DatabaseValue::text("-42"), -42},
        {DatabaseValue::text("007"), 7},
        {DatabaseValue::text("4.2"), std::nullopt},
        {DatabaseValue::text(""), std::nullopt},
        {DatabaseValue::text("+"), std::nullopt},
        {DatabaseValue::text("-"), std::nullopt},
        {DatabaseValue::text("+-1"), std::nullopt},
        {DatabaseValue::text("9223372036854775807"), max},
        {DatabaseValue::text("9223372036854775808"), std::nullopt},
        {DatabaseValue::text("-9223372036854775808"), min},
        {DatabaseValue::text("\xD9\xA4\xD9\xA2"), std::nullopt}, // Arabic-Indic four, two
        {blobOf({4, 2}), std::nullopt},
        {DatabaseValue::null(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(displayText(c.value));
        EXPECT_EQ(referencedValue(c.value), c.expected);
    }
}

// The column match is exact and case-sensitive, and the first listed key wins, so "owner" gives
// people, not teams, while "team" and a column with no key give nothing.
TEST(ForeignKeyForColumn, TakesTheFirstKeyFromThatColumnExactly) {
    TableSchema table;
    table.foreignKeys = {{"a", "t", "owner", "people", "id"},
                         {"b", "t", "owner", "teams", "id"},
                         {"c", "t", "Team", "teams", "id"}};
    EXPECT_EQ(foreignKeyForColumn(table, "owner")->toTable, "people");
    EXPECT_EQ(foreignKeyForColumn(table, "Team")->toTable, "teams");
    EXPECT_FALSE(foreignKeyForColumn(table, "team"));
    EXPECT_FALSE(foreignKeyForColumn(table, "id"));
}
