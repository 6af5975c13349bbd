/*
 * Checks that counting and cutting text go by characters as a reader sees them, so combining
 * marks, joined emoji, flag pairs and CRLF each count as one.
 */
#include "data/views/UserCharacters.h"

#include <gtest/gtest.h>

using namespace ketterly;

TEST(UserCharacters, CountAndCutByWhatAReaderSees) {
    const QString accented = QString::fromUtf8("e\u0301"); // e + combining acute
    const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467"); // one emoji
    const QString flag = QString::fromUtf8("\U0001F1E9\U0001F1EA"); // two regional indicators
    // A cut never splits a character: family + "ab" cut to two keeps the whole family, which spans
    // 8 UTF-16 units, plus "a".
    const struct {
        QString text;
        qsizetype count;
        QString firstTwo;
    } cases[] = {
        {"", 0, ""},
        {"abc", 3, "ab"},
        {accented + accented + "x", 3, accented + accented},
        {family + "ab", 3, family + "a"},
        {flag + flag + flag, 3, flag + flag},
        {"a\r\nb", 3, "a\r\n"}, // a carriage return and line feed are one
        {QString::fromUtf8("\U0001F600"), 1, QString::fromUtf8("\U0001F600")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(userCharacterCount(c.text), c.count);
        EXPECT_EQ(firstUserCharacters(c.text, 2), c.firstTwo);
    }
    EXPECT_EQ(firstUserCharacters("abc", 0), "");
    // With plain ASCII each character is one code unit, so cutting 250 x's to 100 leaves exactly
    // 100 units.
    EXPECT_EQ(firstUserCharacters(QString(250, 'x'), 100).size(), 100);
}
