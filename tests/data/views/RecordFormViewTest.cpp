/*
 * Checks the record form that shows one row field by field. Tables come from SQL through the
 * SideViewsTest fixture's load and oneValue, and formOf builds a 320 px form from a loaded table's
 * first row. fieldOf finds a field by its "column" property. fieldsAsShown flattens each field's
 * visible parts into a sorted string, so that a reused form can be compared whole with a freshly
 * built one. The tests cover the header, how integers, booleans, reals, texts, blobs and nulls are
 * drawn, the foreign-key follow button, badge and type colours, oversized content in the narrowest
 * pane, and the reuse of fields when the row changes.
 */
#include "data/views/RecordFormView.h"

#include "data/views/SidePaneWidgets.h"
#include "data/views/SideViewsFixture.h"
#include "support/Appearances.h"
#include "support/ShownText.h"
#include "ui/Palette.h"
#include "ui/SidePane.h"

#include <QAbstractButton>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

using namespace ketterly;
using ketterly::test::LoadedTable;
using ketterly::test::SideViewsTest;
using ketterly::test::textColor;
using ketterly::test::textNamed;
using ketterly::test::textsNamed;

namespace {

// Shortcut for a named colour in the light appearance; dark-appearance cases call namedColor
// directly.
QColor named(ui::NamedColor color) {
    return ui::namedColor(color, Appearance::light);
}

// The form of the first row of `loaded`, shown at its ideal width.
std::unique_ptr<RecordFormView> formOf(const LoadedTable& loaded) {
    // setRecord is called only when there is a row, so an empty LoadedTable gives an empty form.
    // processEvents lets the layout finish before sizes or visibility are read.
    auto form = std::make_unique<RecordFormView>();
    form->resize(320, 900);
    if (!loaded.rows.empty())
        form->setRecord(loaded.table, loaded.rows.front());
    form->show();
    QCoreApplication::processEvents();
    return form;
}

// The field of the column `v`.
QWidget* fieldOf(const RecordFormView& form, const QString& column) {
    // Returns the first field whose "column" property matches. When none does, it records a
    // non-fatal failure and returns nullptr.
    for (QWidget* field : form.findChildren<QWidget*>("field"))
        if (field->property("column").toString() == column)
            return field;
    ADD_FAILURE() << "no field " << column.toStdString();
    return nullptr;
}

// What each field shows, field by field: its visible labels, text areas, symbols and the follow
// button's help, sorted within the field.
QStringList fieldsAsShown(const RecordFormView& form) {
    // Each part is written as objectName=text, so the parts of a field can be sorted and two
    // fields compared regardless of child order. Symbols contribute their name and ARGB colour,
    // and the follow button contributes its help.
    QStringList shown;
    for (const QWidget* field : form.findChildren<QWidget*>("field")) {
        QStringList parts;
        for (const QWidget* part : field->findChildren<QWidget*>()) {
            // isVisibleTo judges against the form, so a part the form has hidden is skipped even
            // when the form window itself is not on screen.
            if (!part->isVisibleTo(&form))
                continue;
            if (const auto* label = qobject_cast<const QLabel*>(part))
                parts << part->objectName() + "=" + label->text();
            else if (const auto* text = qobject_cast<const QPlainTextEdit*>(part))
                parts << part->objectName() + "=" + text->toPlainText();
            else if (const auto* symbol = dynamic_cast<const views::SymbolView*>(part))
                parts << QString::fromStdString(symbol->symbol()) + " " +
                             symbol->color().name(QColor::HexArgb);
            else if (part->objectName() == "followKeyButton")
                parts << part->toolTip();
        }
        parts.sort();
        // One entry per field, shaped as "column: part | part".
        shown << field->property("column").toString() + ": " + parts.join(" | ");
    }
    return shown;
}

} // namespace

using RecordForm = SideViewsTest;

TEST_F(RecordForm, HeaderAndFieldsFollowTheColumns) {
    const LoadedTable loaded =
        load("CREATE TABLE parts(code TEXT PRIMARY KEY, name TEXT NOT NULL, weight REAL);"
             "INSERT INTO parts VALUES ('A1', 'Bolt', 2.5);",
             "parts");
    auto form = formOf(loaded);
    // The title takes the row id, 1, even though the declared key is the text column code.
    EXPECT_EQ(textNamed(form.get(), "recordTitle"), "Record #1");
    EXPECT_EQ(textNamed(form.get(), "tableName"), "parts");
    EXPECT_EQ(textsNamed(form.get(), "fieldName"), (QStringList{"code", "name", "weight"}));
    EXPECT_EQ(textsNamed(form.get(), "typeBadge"), (QStringList{"TEXT", "TEXT", "REAL"}));
    // Only code is a key, so exactly one PK badge appears and no FK badge.
    EXPECT_EQ(textsNamed(form.get(), "primaryKeyBadge"), (QStringList{"PK"}));
    EXPECT_TRUE(textsNamed(form.get(), "foreignKeyBadge").isEmpty());
    // A real is shown with two decimals (2.5 becomes "2.50") in blue.
    EXPECT_EQ(textNamed(fieldOf(*form, "weight"), "realValue"), "2.50");
    EXPECT_EQ(textColor(test::labelsNamed(fieldOf(*form, "weight"), "realValue").front()),
              named(ui::NamedColor::blue));
    // A divider between fields, none after the last.
    const QWidget* list = form->findChild<QWidget*>("fieldList");
    ASSERT_TRUE(list);
    const QLayout* stack = list->layout();
    // Three fields interleave with two dividers, giving five items: field, divider, field,
    // divider, field. Index 4 is the last field, with nothing after it.
    ASSERT_EQ(stack->count(), 5);
    EXPECT_EQ(stack->itemAt(1)->widget()->objectName(), "divider");
    EXPECT_EQ(stack->itemAt(4)->widget()->objectName(), "field");
}

// The integer 4102444799 gets a date hint and 4102444800 gets none, so the hint's range ends
// between them. Zero and negatives get no hint. Booleans, including a lower-case "bool" holding 7,
// read Yes unless 0. A non-zero boolean still gets a hint as seconds after 1970, while 0 gets none
// in either type.
TEST_F(RecordForm, IntegersBooleansAndTheirDateHints) {
    const struct {
        const char* type;
        const char* literal;
        const char* number;  // "" for a boolean
        const char* boolean; // "" for a number
        const char* symbol;
        const char* dateHint; // "" for none
    } cases[] = {
        {"INTEGER", "4102444799", "4,102,444,799", "", "", "Dec 31, 2099, 11:59:59 PM"},
        {"INTEGER", "4102444800", "4,102,444,800", "", "", ""},
        {"INTEGER", "0", "0", "", "", ""},
        {"INTEGER", "-1234", "-1,234", "", "", ""},
        {"BOOLEAN", "1", "", "Yes", "checkmark.circle.fill", "Jan 1, 1970, 12:00:01 AM"},
        {"BOOLEAN", "0", "", "No", "circle", ""},
        {"bool", "7", "", "Yes", "checkmark.circle.fill", "Jan 1, 1970, 12:00:07 AM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.literal);
        auto form = formOf(oneValue(c.type, c.literal));
        const QWidget* field = fieldOf(*form, "v");
        ASSERT_TRUE(field);
        // An empty number string marks a boolean case.
        if (*c.number) {
            EXPECT_EQ(textNamed(field, "integerValue"), c.number);
            EXPECT_EQ(textColor(test::labelsNamed(field, "integerValue").front()),
                      named(ui::NamedColor::blue));
            EXPECT_TRUE(textsNamed(field, "booleanValue").isEmpty());
        } else {
            EXPECT_EQ(textNamed(field, "booleanValue"), c.boolean);
            const auto* icon = field->findChild<views::SymbolView*>("booleanIcon");
            ASSERT_TRUE(icon);
            EXPECT_EQ(icon->symbol(), c.symbol);
            // The icon is in the secondary text colour for "0" and green for any other value.
            EXPECT_EQ(icon->color(), *c.literal == '0' ? ui::secondaryTextColor(Appearance::light)
                                                       : named(ui::NamedColor::green));
            EXPECT_TRUE(textsNamed(field, "integerValue").isEmpty());
        }
        EXPECT_EQ(textsNamed(field, "dateHint"), *c.dateHint ? QStringList{c.dateHint} : QStringList{});
    }
}

TEST_F(RecordForm, TextsLongerThan200CharactersOrWithALineFeedGetABox) {
    // These two code points form one character, so 200 of them are 400 code points and 600 UTF-8
    // bytes.
    const std::string accented = "e\xCC\x81"; // a letter and a combining mark: one character
    std::string twoHundredAccented;
    for (int i = 0; i < 200; ++i)
        twoHundredAccented += accented;
    // Exactly 200 x's stays unboxed and 201 gets a box. The 200 accented letters also stay
    // unboxed, so the limit counts characters, not code points or bytes. A line feed boxes even a
    // short text, and the empty text is not boxed.
    const struct {
        std::string literal;
        bool boxed;
    } cases[] = {
        {"printf('%.*c', 200, 'x')", false},
        {"printf('%.*c', 201, 'x')", true},
        {"'" + twoHundredAccented + "'", false},
        {"'short' || char(10) || 'text'", true},
        {"''", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.literal.substr(0, 40));
        const LoadedTable loaded = oneValue("TEXT", c.literal);
        auto form = formOf(loaded);
        const QWidget* field = fieldOf(*form, "v");
        ASSERT_TRUE(field);
        const auto* box = field->findChild<views::RoundedBox*>("textBox");
        EXPECT_EQ(box != nullptr, c.boxed);
        const auto* text = field->findChild<QPlainTextEdit*>("textValue");
        ASSERT_TRUE(text);
        // The full text reaches the text area whether boxed or not.
        EXPECT_EQ(text->toPlainText().toStdString(), *loaded.rows.front().value("v").asText());
        if (box) {
            // A box is between 80 and 200 px tall.
            EXPECT_GE(box->height(), 80);
            EXPECT_LE(box->height(), 200);
        }
    }
}

TEST_F(RecordForm, DatabaseTextIsNeverReadAsMarkupAndDatesAreRead) {
    // Markup in a value must appear literally in the text area, and every label of the form must
    // be plain text.
    auto markup = formOf(oneValue("TEXT", "'<b>bold</b> <img src=\"x\">'"));
    const auto* text = fieldOf(*markup, "v")->findChild<QPlainTextEdit*>("textValue");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->toPlainText(), "<b>bold</b> <img src=\"x\">");
    for (const QLabel* label : markup->findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();

    // A text that reads as a date gets a hint at midnight of that day; prose gets none.
    auto date = formOf(oneValue("TEXT", "'2024-03-01'"));
    EXPECT_EQ(textNamed(fieldOf(*date, "v"), "textDate"), "Mar 1, 2024, 12:00:00 AM");
    auto prose = formOf(oneValue("TEXT", "'the first of March'"));
    EXPECT_TRUE(textsNamed(fieldOf(*prose, "v"), "textDate").isEmpty());
}

// zeroblob bytes are all 00, so counting "00" gives the number of bytes shown. At most 64 bytes
// are shown, with "..." only past 64, even for a 100 MB blob. The empty blob shows none.
TEST_F(RecordForm, BlobsShowTheirSizeAndFirst64Bytes) {
    const struct {
        const char* literal;
        const char* count;
        bool ellipsis;
        int pairs;
    } cases[] = {
        {"zeroblob(64)", "64 bytes", false, 64},
        {"zeroblob(65)", "65 bytes", true, 64},
        {"x''", "0 bytes", false, 0},
        {"zeroblob(104857600)", "104857600 bytes", true, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.literal);
        auto form = formOf(oneValue("BLOB", c.literal));
        const QWidget* field = fieldOf(*form, "v");
        EXPECT_EQ(textNamed(field, "byteCount"), c.count);
        const QString hex = textNamed(field, "hexBytes");
        EXPECT_EQ(hex.endsWith("..."), c.ellipsis);
        EXPECT_EQ(hex.count("00"), c.pairs);
    }
}

// Row 1 has a = NULL, and the partial row built below has no b at all.
TEST_F(RecordForm, NullAndMissingValuesShowNull) {
    LoadedTable loaded = load("CREATE TABLE t(id INTEGER PRIMARY KEY, a TEXT, b TEXT);"
                              "INSERT INTO t VALUES (1, NULL, 'kept');",
                              "t");
    ASSERT_EQ(loaded.rows.size(), 1u);
    // A row whose map lacks a column, as a row read before a column was added would.
    TableRow partial;
    partial.id = loaded.rows[0].id;
    partial.values.set("id", loaded.rows[0].value("id"));
    partial.values.set("a", loaded.rows[0].value("a"));
    RecordFormView form;
    form.setRecord(loaded.table, partial);
    // Both the NULL and the missing value read NULL, and the fields still follow the table's three
    // columns.
    EXPECT_EQ(textsNamed(&form, "nullValue"), (QStringList{"NULL", "NULL"}));
    EXPECT_EQ(textsNamed(&form, "fieldName"), (QStringList{"id", "a", "b"}));
}

TEST_F(RecordForm, FollowsAForeignKeyOnlyWhenItsValueIsAnInteger) {
    // No declared type: SQLite keeps each value's own storage class.
    const LoadedTable loaded =
        load("CREATE TABLE target(key INTEGER PRIMARY KEY);"
             "CREATE TABLE t(id INTEGER PRIMARY KEY, ref REFERENCES target(key));"
             "INSERT INTO t VALUES (1, '42'), (2, ' 42'), (3, '4.2'), (4, ''), (5, NULL),"
             " (6, 42.9), (7, -7), (8, '+9'), (9, '99999999999999999999');",
             "t");
    // Nine rows, one per case below. Row n has id n, which the loop uses to index rows[id - 1].
    ASSERT_EQ(loaded.rows.size(), 9u);
    const struct {
        std::int64_t id;
        std::optional<qint64> target;
    } cases[] = {{1, 42}, {2, {}}, {3, {}}, {4, {}}, {5, {}}, {6, 42}, {7, -7}, {8, 9}, {9, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        RecordFormView form;
        form.setRecord(loaded.table, loaded.rows[static_cast<std::size_t>(c.id - 1)]);
        form.show();
        EXPECT_EQ(textsNamed(&form, "foreignKeyBadge"), (QStringList{"FK"}));
        auto* button = form.findChild<QAbstractButton*>("followKeyButton");
        ASSERT_EQ(button != nullptr, c.target.has_value());
        if (!button)
            continue;
        EXPECT_EQ(test::shownText(button->toolTip()), "Go to target.key = " + QString::number(*c.target));
        // The click emits navigateToForeignKey once, carrying the table, the column and the value.
        QSignalSpy spy(&form, &RecordFormView::navigateToForeignKey);
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_EQ(spy.size(), 1);
        EXPECT_EQ(spy[0][0].toString(), "target");
        EXPECT_EQ(spy[0][1].toString(), "key");
        EXPECT_EQ(spy[0][2].value<qint64>(), *c.target);
        // The keyboard reaches it too.
        button->setFocus();
        // Space on the focused button emits a second time.
        QTest::keyClick(button, Qt::Key_Space);
        EXPECT_EQ(spy.size(), 2);
    }
}

TEST_F(RecordForm, ALastColumnThatIsBothKeysShowsBothBadgesAndNoDivider) {
    const LoadedTable loaded = load("CREATE TABLE target(key INTEGER PRIMARY KEY);"
                                    "CREATE TABLE link(a INTEGER, b INTEGER REFERENCES target(key),"
                                    " PRIMARY KEY (a, b));"
                                    "INSERT INTO link VALUES (3, 4);",
                                    "link");
    // Column b belongs to the composite primary key and is also a foreign key.
    auto form = formOf(loaded);
    const QWidget* last = fieldOf(*form, "b");
    ASSERT_TRUE(last);
    EXPECT_EQ(textNamed(last, "primaryKeyBadge"), "PK");
    EXPECT_EQ(textNamed(last, "foreignKeyBadge"), "FK");
    const QLayout* stack = form->findChild<QWidget*>("fieldList")->layout();
    // Field a, a divider, then field b with nothing after it: three items.
    ASSERT_EQ(stack->count(), 3);
    EXPECT_EQ(stack->itemAt(2)->widget(), last);
}

// The type on the secondary colour at 0.15 in medium letters; PK in orange and FK in blue, bold, on
// their colour at 0.2; the same in both appearances, padded 4 × 2.
TEST_F(RecordForm, BadgesKeepTheirColoursInEitherAppearance) {
    const LoadedTable loaded =
        load("CREATE TABLE target(key INTEGER PRIMARY KEY);"
             "CREATE TABLE link(a INTEGER PRIMARY KEY, b INTEGER REFERENCES target(key));"
             "INSERT INTO link VALUES (3, 4);",
             "link");
    // Column a is the key and column b the foreign key, so all three kinds of badge are present.
    auto form = formOf(loaded);
    for (const test::AppearanceCase& a : test::appearanceCases) {
        SCOPED_TRACE(a.window.name().toStdString());
        test::showIn(*form, a);
        const QColor orange = ui::namedColor(ui::NamedColor::orange, a.appearance);
        const QColor blue = ui::namedColor(ui::NamedColor::blue, a.appearance);
        const struct {
            const char* name;
            QColor fill;
            QColor text;
            QFont::Weight weight;
        } badges[] = {{"typeBadge", ui::withOpacity(ui::secondaryTextColor(a.appearance), 0.15),
                       ui::primaryTextColor(a.appearance), QFont::Medium},
                      {"primaryKeyBadge", ui::withOpacity(orange, 0.2), orange, QFont::Bold},
                      {"foreignKeyBadge", ui::withOpacity(blue, 0.2), blue, QFont::Bold}};
        for (const auto& b : badges) {
            const auto* badge = form->findChild<views::BadgeLabel*>(b.name);
            ASSERT_TRUE(badge) << b.name;
            EXPECT_EQ(badge->colors().fill, b.fill) << b.name;
            EXPECT_EQ(badge->colors().text, b.text) << b.name;
            // Every badge uses a 9 px font with margins of 4 × 2, in either appearance.
            EXPECT_EQ(badge->font().pixelSize(), 9) << b.name;
            EXPECT_EQ(badge->font().weight(), b.weight) << b.name;
            EXPECT_EQ(badge->contentsMargins(), QMargins(4, 2, 4, 2)) << b.name;
        }
    }
}

TEST_F(RecordForm, FollowsTheDarkAppearance) {
    auto form = formOf(oneValue("INTEGER", "5"));
    // Only the palette's window colour changes, yet integers take the dark appearance's cyan.
    QPalette dark = form->palette();
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    form->setPalette(dark);
    const auto numbers = test::labelsNamed(fieldOf(*form, "v"), "integerValue");
    ASSERT_EQ(numbers.size(), 1u);
    EXPECT_EQ(textColor(numbers.front()), ui::namedColor(ui::NamedColor::cyan, Appearance::dark));
}

TEST_F(RecordForm, TypeColoursByKeyAndDeclaredType) {
    const struct {
        const char* type;
        bool primaryKey;
        Appearance appearance;
        QColor color;
    } cases[] = {
        {"INTEGER", true, Appearance::light, named(ui::NamedColor::orange)},
        {"bigint", false, Appearance::light, named(ui::NamedColor::blue)},
        {"DOUBLE PRECISION", false, Appearance::dark, ui::namedColor(ui::NamedColor::cyan, Appearance::dark)},
        {"BLOB", false, Appearance::light, named(ui::NamedColor::purple)},
        {"DATETIME", false, Appearance::light, named(ui::NamedColor::green)},
        {"BOOLEAN", false, Appearance::light, named(ui::NamedColor::teal)},
        {"POINT", false, Appearance::light, named(ui::NamedColor::blue)}, // "INT" inside the name
        {"", false, Appearance::light, ui::secondaryTextColor(Appearance::light)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        ColumnSchema column;
        column.name = "c";
        column.type = c.type;
        column.isPrimaryKey = c.primaryKey;
        EXPECT_EQ(typeColor(column, c.appearance), c.color);
    }
}

TEST_F(RecordForm, ATextOfMegabytesShowsItsStart) {
    // A 10,485,760-character text shows its first 100,000 characters with a note giving both
    // counts. Exactly 100,000 characters gives no note.
    auto form = formOf(oneValue("TEXT", "printf('%.*c', 10485760, 'x')"));
    const auto* text = fieldOf(*form, "v")->findChild<QPlainTextEdit*>("textValue");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->toPlainText().size(), 100'000);
    EXPECT_EQ(textNamed(form.get(), "cutNote"), "Showing the first 100,000 of 10,485,760 characters.");
    EXPECT_TRUE(textsNamed(&*formOf(oneValue("TEXT", "printf('%.*c', 100000, 'x')")), "cutNote").isEmpty());
}

// At the pane's narrowest, with and without the vertical scroll bar, a foreign key to a long table
// name, 19-digit numbers, 1e120 and a long type keep their badges, hints and button inside the
// pane, and the texts that do not fit end in an ellipsis.
TEST_F(RecordForm, LongNamesAndValuesStayInsideTheNarrowestPane) {
    const LoadedTable loaded = load(test::wideValuesSql, "t");
    ASSERT_EQ(loaded.rows.size(), 1u);
    // 1200 px fits the whole form; 300 px forces the vertical scroll bar, which narrows the room
    // for fields.
    for (const int height : {1200, 300}) {
        SCOPED_TRACE(height);
        RecordFormView form;
        form.resize(ui::SidePane::narrowestWidth, height);
        form.setRecord(loaded.table, loaded.rows.front());
        form.show();
        QCoreApplication::processEvents();
        // Checks that nothing in the form reaches past its width.
        test::expectFitsAcross(form);
        const QWidget* key = fieldOf(form, "address_of_the_customer_in_the_north_wing");
        ASSERT_TRUE(key);
        for (const char* part :
             {"typeBadge", "foreignKeyBadge", "dateHint", "followKeyButton", "followTable"}) {
            const auto* widget = key->findChild<QWidget*>(part);
            ASSERT_TRUE(widget) << part;
            EXPECT_TRUE(widget->isVisible()) << part;
            EXPECT_GT(widget->width(), 0) << part;
        }
        const auto* name = key->findChild<views::ElidingLabel*>("fieldName");
        ASSERT_TRUE(name);
        // A column name too long for the pane is cut and ends in the ellipsis character U+2026.
        EXPECT_TRUE(name->shownText().endsWith(QChar(0x2026))) << name->shownText().toStdString();
    }
}

// The follow button's table name is painted blue, not in the button's text colour.
TEST_F(RecordForm, TheFollowButtonPaintsTheTableNameBlue) {
    const LoadedTable loaded = load(test::wideValuesSql, "t");
    ASSERT_EQ(loaded.rows.size(), 1u);
    auto form = formOf(loaded);
    for (const test::AppearanceCase& a : test::appearanceCases) {
        SCOPED_TRACE(a.window.name().toStdString());
        test::showIn(*form, a);
        const QColor ink = test::paintedInk(*form, form->findChild<QLabel*>("followTable"));
        const QColor blue = ui::namedColor(ui::NamedColor::blue, a.appearance);
        // The hue must be within 8 of the appearance's blue, and a saturation above 150 rules out
        // grey text.
        EXPECT_NEAR(ink.hsvHue(), blue.hsvHue(), 8) << ink.name().toStdString();
        EXPECT_GT(ink.hsvSaturation(), 150) << ink.name().toStdString();
    }
}

// Moving to another row of the same table writes its values into the fields already there, and
// the form then reads exactly as one made for that row, whatever kind each value had before.
TEST_F(RecordForm, AnotherRowOfTheSameTableKeepsTheFieldsAndReadsAsANewForm) {
    const LoadedTable loaded = load("CREATE TABLE target(key INTEGER PRIMARY KEY);"
                                    "CREATE TABLE t(id INTEGER PRIMARY KEY, n INTEGER, flag BOOLEAN, r REAL, "
                                    "s, ref REFERENCES target(key));"
                                    "INSERT INTO t VALUES (1, 1700000000, 1, 2.5, 'short', 4),"
                                    " (2, 12, 0, 3.0, '2024-03-01', NULL),"
                                    " (3, NULL, 1, 1e120, printf('%.*c', 300, 'x'), '7'),"
                                    " (4, 4102444799, NULL, 0.0, x'0102', 'x'),"
                                    " (5, 1700000001, 0, 2.5, 'short' || char(10) || 'two', 9),"
                                    " (6, 1700000002, 7, 12, 'other', 4);",
                                    "t");
    // Six rows differing in kind per column: null versus number, boolean 0, 1, 7 and NULL, short,
    // dated, boxed, blob and two-line texts, and keys that do or do not resolve.
    ASSERT_EQ(loaded.rows.size(), 6u);
    RecordFormView form;
    form.resize(320, 900);
    form.setRecord(loaded.table, loaded.rows[0]);
    form.show();
    const QList<QWidget*> fields = form.findChildren<QWidget*>("field");
    // Every row id is a small integer with a time (seconds after 1970) beside it: one label for all.
    const QLabel* id = test::labelsNamed(fieldOf(form, "id"), "integerValue").front();
    // Visits rows 1 to 5, then back to 0, then 5 again, so each field moves between kinds in both
    // directions.
    for (const std::size_t next : {1, 2, 3, 4, 5, 0, 5}) {
        SCOPED_TRACE(next);
        form.setRecord(loaded.table, loaded.rows[next]);
        QCoreApplication::processEvents();
        // The fresh form shows only that row and sets the standard for the reused one.
        auto fresh = formOf({loaded.table, {loaded.rows[next]}, loaded.path});
        EXPECT_EQ(fieldsAsShown(form), fieldsAsShown(*fresh));
        EXPECT_EQ(textNamed(&form, "recordTitle"), textNamed(fresh.get(), "recordTitle"));
        // The same field widgets stay in place; only their contents change.
        EXPECT_EQ(form.findChildren<QWidget*>("field"), fields);
        EXPECT_EQ(test::labelsNamed(fieldOf(form, "id"), "integerValue").front(), id);
    }
    // Another table makes its own fields.
    const LoadedTable other = oneValue("INTEGER", "5");
    // A different table builds its own fields: id and v.
    form.setRecord(other.table, other.rows.front());
    EXPECT_EQ(textsNamed(&form, "fieldName"), (QStringList{"id", "v"}));
}
