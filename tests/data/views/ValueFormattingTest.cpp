/*
 * Tests the text the record form and the inspector show for integers, reals, dates, blobs and
 * sizes, and the text copied for reals. They run under SideViewsTest, so each test starts in
 * American English and UTC; tests that switch the locale or zone rely on the next SetUp resetting
 * them.
 */
#include "data/views/ValueFormatting.h"

#include "data/views/SideViewsFixture.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

using namespace ketterly;
using ketterly::test::SideViewsTest;

namespace {

// Bytes count up from `first` and wrap past 255 through the unsigned char cast: bytesFrom(3, 'A')
// is 41 42 43, and bytesFrom(300) wraps to 00 after FF.
DatabaseValue::Blob bytesFrom(int count, int first = 0) {
    std::vector<unsigned char> bytes;
    for (int i = 0; i < count; ++i)
        bytes.push_back(static_cast<unsigned char>(first + i));
    return DatabaseValue::Blob::of(bytes);
}

Instant at(double seconds) {
    // Building the instant from a double duration allows fractional seconds such as 1.9999.
    return Instant(std::chrono::duration<double>(seconds));
}

} // namespace

using ValueFormatting = SideViewsTest;

TEST_F(ValueFormatting, IntegersAreGroupedWithCommasInEveryLocale) {
    const struct {
        QLocale locale;
        std::int64_t value;
        const char* text;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), 4102444799, "4,102,444,799"},
        {QLocale(QLocale::English, QLocale::UnitedStates), -1234, "-1,234"},
        {QLocale(QLocale::English, QLocale::UnitedStates), 999, "999"},
        {QLocale(QLocale::English, QLocale::UnitedStates), std::numeric_limits<std::int64_t>::min(),
         "-9,223,372,036,854,775,808"},
        // The C locale leaves grouping off and German groups with ".": both group with "," here.
        {QLocale::c(), 1234567, "1,234,567"},
        {QLocale(QLocale::German, QLocale::Germany), 1234567, "1,234,567"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString() + " " + std::to_string(c.value));
        // The default locale is switched before each case, showing that the comma grouping never
        // comes from the locale.
        QLocale::setDefault(c.locale);
        EXPECT_EQ(formatInteger(c.value), QString::fromUtf8(c.text));
    }
}

TEST_F(ValueFormatting, RealsInTheFormAndTheInspector) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        const char* form;       // the record form
        const char* inspector;  // the inspector's large number
        // The cases show the form keeping one decimal for whole numbers below a million and
        // switching to grouping with two decimals from a million up.
        const char* scientific; // "" when the inspector shows no scientific row
    } cases[] = {
        {3.0, "3.0", "3.00", ""},
        {-3.0, "-3.0", "-3.00", ""},
        {2.5, "2.50", "2.50", ""},
        {12.5, "12.50", "12.50", ""},
        {0.0, "0.0", "0.00", ""},
        {999999.0, "999999.0", "999,999.00", ""},
        {1000000.0, "1,000,000.00", "1,000,000.00", "1.000000e+06"},
        {2500000.0, "2,500,000.00", "2,500,000.00", "2.500000e+06"},
        {1.0 / 3, "0.333333", "0.3333333333", ""},
        {0.0001, "0.0001", "0.0001", "1.000000e-04"},
        {-0.0001, "-0.0001", "-0.0001", "-1.000000e-04"},
        {0.001, "0.001", "0.001", ""},
        {1e-12, "0.00", "0.00", "1.000000e-12"},
        {infinity, "inf", "inf", "inf"},
        {nan, "nan", "nan", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(formatRecordReal(c.value), QString::fromUtf8(c.form));
        EXPECT_EQ(formatInspectorReal(c.value), QString::fromUtf8(c.inspector));
        // An empty expected string turns into false, so it doubles as the expectation that no
        // scientific row is shown.
        EXPECT_EQ(showsScientific(c.value), *c.scientific != '\0');
        if (*c.scientific) {
            EXPECT_EQ(scientificText(c.value), QString::fromUtf8(c.scientific));
        }
    }
    // The locale's separators, and the "C" form of the scientific text whatever the locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(formatRecordReal(2.5), "2,50");
    EXPECT_EQ(formatRecordReal(1234567.0), "1.234.567,00");
    // Even in German a whole number keeps its point: "3.0", not "3,0".
    EXPECT_EQ(formatRecordReal(3.0), "3.0");
    EXPECT_EQ(scientificText(0.0001), "1.000000e-04");
}

TEST_F(ValueFormatting, CopiedRealsReadBackAsTheSameDouble) {
    for (double value : {0.1, 3.0, -2.5, 1e20, 1.0 / 3, 5e-324, 1.7976931348623157e308}) {
        SCOPED_TRACE(value);
        const QString text = realCopyText(value);
        // Round-tripping through strtod checks the smallest denormal and the largest finite double
        // as well as 0.1 and 1/3.
        EXPECT_EQ(std::strtod(text.toStdString().c_str(), nullptr), value);
    }
    EXPECT_EQ(realCopyText(3.0), "3.0");
    EXPECT_EQ(realCopyText(0.1), "0.1");
    EXPECT_EQ(realCopyText(std::numeric_limits<double>::infinity()), "inf");
}

TEST_F(ValueFormatting, DatesInTheMediumStylesOfTheLocaleAndZone) {
    EXPECT_EQ(formatDateTime(at(4102444799)), "Dec 31, 2099, 11:59:59 PM");
    EXPECT_EQ(formatDateTime(at(1)), "Jan 1, 1970, 12:00:01 AM");
    // A fraction never rounds up into the next second.
    EXPECT_EQ(formatDateTime(at(1.9999)), "Jan 1, 1970, 12:00:01 AM");
    setTimeZone("XYZ-02"); // two hours east of UTC
    // 23:59:59 on Dec 31, 2099 plus two hours crosses into the next year: 1:59:59 AM on Jan 1,
    // 2100.
    EXPECT_EQ(formatDateTime(at(4102444799)), "Jan 1, 2100, 1:59:59 AM");
    setTimeZone("UTC");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString german = formatDateTime(at(1709287200)); // 2024-03-01 10:00:00 UTC
    // Only pieces are checked, so the test does not depend on the exact German date pattern in
    // Qt's locale data.
    EXPECT_TRUE(german.contains("2024")) << german.toStdString();
    EXPECT_TRUE(german.contains("10:00:00")) << german.toStdString();
    EXPECT_FALSE(german.contains("Freitag")) << german.toStdString(); // no weekday
}

TEST_F(ValueFormatting, HexBytesShowTheFirst64) {
    const QString sixtyFour = hexBytes(bytesFrom(64, 0xC0));
    // Each byte is two hex digits plus a separating space, with none after the last: 64 * 3 - 1 =
    // 191 characters.
    EXPECT_EQ(sixtyFour.size(), 64 * 3 - 1);
    EXPECT_TRUE(sixtyFour.startsWith("C0 C1 C2"));
    EXPECT_TRUE(sixtyFour.endsWith("FF"));
    const QString sixtyFive = hexBytes(bytesFrom(65));
    // A 65th byte is not shown; "..." is appended with no space after the 64 bytes.
    EXPECT_EQ(sixtyFive, hexBytes(bytesFrom(64)) + "...");
    EXPECT_EQ(hexBytes(bytesFrom(0)), "");
    EXPECT_EQ(hexBytes(bytesFrom(1, 10)), "0A");
}

TEST_F(ValueFormatting, HexDumpLinesUpItsCharacterColumn) {
    // Printable letters from "A" on, so the character column can be read too.
    const QString twenty = hexDump(bytesFrom(20, 'A'));
    const QStringList lines = twenty.split('\n');
    // Every dump line ends with a line feed, so splitting leaves a trailing empty string.
    ASSERT_EQ(lines.size(), 3); // two lines, each ended by a line feed
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[0], "00000000  41 42 43 44 45 46 47 48  49 4A 4B 4C 4D 4E 4F 50  |ABCDEFGHIJKLMNOP|");
    // A short last line is padded with spaces up to the character column.
    EXPECT_EQ(lines[1], "00000010  51 52 53 54                                       |QRST|");
    EXPECT_EQ(lines[0].indexOf('|'), lines[1].indexOf('|'));

    // Short last lines on both sides of the middle gap keep the column too.
    for (int count : {1, 7, 8, 9, 15, 16, 17}) {
        SCOPED_TRACE(count);
        // Adding 16 bytes puts `count` bytes on the second line, covering short lines on both
        // sides of the gap after the eighth byte.
        const QStringList dump = hexDump(bytesFrom(count + 16)).split('\n');
        EXPECT_EQ(dump[1].indexOf('|'), dump[0].indexOf('|'));
    }

    const QString unprintable =
        hexDump(DatabaseValue::Blob::of(std::vector<unsigned char>{0, 31, 32, 126, 127, 255}));
    // Only bytes 32 through 126 are shown as themselves; 0, 31, 127 and 255 each become a dot.
    EXPECT_TRUE(unprintable.endsWith("|.. ~..|\n")) << unprintable.toStdString();

    const QString three = hexDump(bytesFrom(300));
    const QStringList dumped = three.split('\n');
    // 300 bytes show 16 full lines (256 bytes) and then a summary of the other 44, and the summary
    // line has no trailing line feed.
    ASSERT_EQ(dumped.size(), 17);
    EXPECT_TRUE(dumped[15].startsWith("000000F0  F0 F1"));
    EXPECT_EQ(dumped[16], "... (44 more bytes)");
    // Exactly 256 bytes fill the 16 lines with nothing left over, so no summary line appears.
    EXPECT_EQ(hexDump(bytesFrom(256)).count('\n'), 16);
    EXPECT_FALSE(hexDump(bytesFrom(256)).contains("more bytes"));
    EXPECT_EQ(hexDump(bytesFrom(0)), "");
}

TEST_F(ValueFormatting, ByteCountsAtTheirBoundaries) {
    const struct {
        std::int64_t count;
        const char* text;
    } cases[] = {
        {0, "0 bytes"},         {1023, "1023 bytes"}, {1024, "1.0 KB"},        {1536, "1.5 KB"},
        {1048575, "1024.0 KB"}, {1048576, "1.0 MB"},  {104857600, "100.0 MB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(byteCountText(c.count), QString::fromUtf8(c.text)) << c.count;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Byte counts keep a point as the decimal separator even in German.
    EXPECT_EQ(byteCountText(1536), "1.5 KB");
}
