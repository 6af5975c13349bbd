/*
 * Drives CellInspectorView through the SideViewsTest fixture, which loads SQL and hands back a
 * table schema with its rows, and checks what the inspector shows for one cell. The tests cover
 * the info card, the follow button for foreign keys, number, text and blob readings, copying to
 * the clipboard, and fitting the narrowest side pane. The helpers build and show a view for a row
 * and column, read named child widgets back as text, and click copy while waiting on copyFinished,
 * because a copy may end after the click returns. A blob larger than its kept head can only be
 * copied through a WholeBlobReader set on the view; without one, or with an unreadable file, the
 * copy fails and the clipboard keeps its text.
 */
#include "data/views/CellInspectorView.h"

#include "data/views/SidePaneWidgets.h"
#include "data/views/SideViewsFixture.h"
#include "support/Appearances.h"
#include "ui/Palette.h"
#include "ui/SidePane.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

using namespace ketterly;
using ketterly::test::LoadedTable;
using ketterly::test::SideViewsTest;
using ketterly::test::textNamed;
using ketterly::test::textsNamed;

namespace {

// Sets the cell only when the row index exists, so an out-of-range index leaves an empty
// inspector. Processing events after show lets layout and any queued work finish before the test
// reads widgets.
std::unique_ptr<CellInspectorView> inspect(const LoadedTable& loaded, const QString& column,
                                           std::size_t rowIndex = 0) {
    auto view = std::make_unique<CellInspectorView>();
    view->resize(320, 900);
    if (rowIndex < loaded.rows.size())
        view->setCell(loaded.table, loaded.rows[rowIndex], column);
    view->show();
    QCoreApplication::processEvents();
    return view;
}

// The info card's rows as "label: value".
QStringList infoRows(const CellInspectorView& view) {
    // Takes every child named infoRow in findChildren order, joining its label property and the
    // text of its infoValue child.
    QStringList rows;
    for (const QWidget* row : view.findChildren<QWidget*>("infoRow"))
        rows << row->property("label").toString() + ": " + textNamed(row, "infoValue");
    return rows;
}

// A missing area records a failure and yields empty text, so the calling test fails without
// dereferencing null.
QString textAreaText(const QWidget& view, const QString& name) {
    const auto* area = view.findChild<QPlainTextEdit*>(name);
    if (!area) {
        ADD_FAILURE() << "no text area " << name.toStdString();
        return {};
    }
    return area->toPlainText();
}

// Clicks the copy button and waits for the copy to end; whether it put the value on the clipboard.
bool clickCopy(CellInspectorView& view) {
    auto* button = view.findChild<QAbstractButton*>("copyButton");
    if (!button) {
        ADD_FAILURE() << "no copy button";
        return false;
    }
    EXPECT_EQ(button->toolTip(), "Copy value to clipboard");
    // The spy exists before the click, so an emission made during the click is caught. It waits up
    // to 20 seconds only when nothing has arrived yet, and the result is the first argument of the
    // first emission.
    QSignalSpy finished(&view, &CellInspectorView::copyFinished);
    QTest::mouseClick(button, Qt::LeftButton);
    if (finished.isEmpty() && !finished.wait(20000)) {
        ADD_FAILURE() << "the copy never finished";
        return false;
    }
    return finished.front().front().toBool();
}

// Reads the raw bytes stored under application/octet-stream, or returns empty when the clipboard
// holds no data, which tells a blob copy from a text copy.
QByteArray clipboardBytes() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data ? data->data("application/octet-stream") : QByteArray();
}

} // namespace

using CellInspector = SideViewsTest;

// The card lists the field, the row id, the declared type, the constraint and the foreign key. The
// follow button's detail names the target and this cell's value, and one click emits
// navigateToForeignKey once, with the table, the column and the value as qint64.
TEST_F(CellInspector, InfoCardDescribesTheColumnAndFollowsItsKey) {
    const LoadedTable loaded = load("CREATE TABLE customers(id INTEGER PRIMARY KEY);"
                                    "CREATE TABLE orders(id INTEGER PRIMARY KEY, note TEXT,"
                                    " customer INTEGER NOT NULL REFERENCES customers(id));"
                                    "INSERT INTO orders VALUES (5, 'x', 7), (6, 'y', -3);",
                                    "orders");
    auto view = inspect(loaded, "customer");
    EXPECT_EQ(textNamed(view.get(), "inspectorTitle"), "Cell Inspector");
    EXPECT_EQ(textNamed(view.get(), "cellName"), "orders.customer");
    EXPECT_EQ(infoRows(*view), (QStringList{"Field: customer", "Row ID: #5", "Type: INTEGER",
                                            "Constraint: NOT NULL", "Foreign Key: customers.id"}));
    auto* follow = view->findChild<QAbstractButton*>("followKeyButton");
    ASSERT_TRUE(follow);
    EXPECT_EQ(textNamed(follow, "followDetail"), "customers where id = 7");
    QSignalSpy spy(view.get(), &CellInspectorView::navigateToForeignKey);
    QTest::mouseClick(follow, Qt::LeftButton);
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy[0], (QList<QVariant>{"customers", "id", QVariant::fromValue<qint64>(7)}));

    // A negative key is followed as it is; the primary key shows its constraint in the card.
    view->setCell(loaded.table, loaded.rows[1], "customer");
    EXPECT_EQ(textNamed(view->findChild<QAbstractButton*>("followKeyButton"), "followDetail"),
              "customers where id = -3");
    view->setCell(loaded.table, loaded.rows[0], "id");
    EXPECT_EQ(infoRows(*view),
              (QStringList{"Field: id", "Row ID: #5", "Type: INTEGER", "Constraint: PRIMARY KEY"}));
    // The id column has no foreign key, so no follow button may be left over from the previous
    // cell.
    EXPECT_FALSE(view->findChild<QAbstractButton*>("followKeyButton"));

    // A column the table does not have: only the field and the row, and a null value.
    view->setCell(loaded.table, loaded.rows[0], "gone");
    EXPECT_EQ(infoRows(*view), (QStringList{"Field: gone", "Row ID: #5"}));
    EXPECT_EQ(textNamed(view.get(), "nullValue"), "NULL");
}

// " 42" with its leading space and NULL do not read as whole integers, so the key is listed but
// cannot be followed. The text "42" does read, and is followed with 42; these are the same rules
// the ReferencedValue test pins down.
TEST_F(CellInspector, KeyWithoutAnIntegerValueOffersNoFollowButton) {
    const LoadedTable loaded = load("CREATE TABLE target(key INTEGER PRIMARY KEY);"
                                    "CREATE TABLE t(id INTEGER PRIMARY KEY, ref REFERENCES target(key));"
                                    "INSERT INTO t VALUES (1, ' 42'), (2, NULL), (3, '42');",
                                    "t");
    for (std::size_t row : {0u, 1u}) {
        auto view = inspect(loaded, "ref", row);
        EXPECT_TRUE(infoRows(*view).contains("Foreign Key: target.key"));
        EXPECT_FALSE(view->findChild<QAbstractButton*>("followKeyButton")) << row;
    }
    auto view = inspect(loaded, "ref", 2);
    EXPECT_EQ(textNamed(view.get(), "followDetail"), "target where key = 42");
}

// textsNamed returns every matching child's text, so an empty list asserts that a reading is
// absent. Integers appear grouped with their raw digits, and with a timestamp only when they fall
// inside the date range: 1234567 gets one, but 0 and -5 do not. Reals appear grouped with two
// decimals, some also in scientific form, and SQLite reads 9e999 as infinity.
TEST_F(CellInspector, NumbersLargeWithTheirRawScientificAndDateReadings) {
    const struct {
        const char* type;
        const char* literal;
        const char* large;
        const char* raw;        // integers only
        const char* scientific; // reals only; "" for none
        const char* timestamp;  // "" for none
    } cases[] = {
        {"INTEGER", "1234567", "1,234,567", "1234567", "", "Jan 15, 1970, 6:56:07 AM"},
        {"INTEGER", "0", "0", "0", "", ""},
        {"INTEGER", "-5", "-5", "-5", "", ""},
        {"REAL", "0.0001", "0.0001", "", "1.000000e-04", ""},
        {"REAL", "0.0", "0.00", "", "", ""},
        {"REAL", "12.5", "12.50", "", "", ""},
        {"REAL", "2500000.0", "2,500,000.00", "", "2.500000e+06", ""},
        {"REAL", "9e999", "inf", "", "inf", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.literal);
        auto view = inspect(oneValue(c.type, c.literal), "v");
        const bool integer = std::string(c.type) == "INTEGER";
        EXPECT_EQ(textNamed(view.get(), integer ? "integerValue" : "realValue"), c.large);
        EXPECT_EQ(textsNamed(view.get(), "rawValue"), integer ? QStringList{c.raw} : QStringList{});
        EXPECT_EQ(textsNamed(view.get(), "scientificValue"),
                  *c.scientific ? QStringList{c.scientific} : QStringList{});
        EXPECT_EQ(textsNamed(view.get(), "timestampDate"),
                  *c.timestamp ? QStringList{c.timestamp} : QStringList{});
    }
}

// Characters are counted so that the combining marks and the last pair of code points join the
// characters before them, giving 3 for that literal. A trailing newline still makes 2 lines, and
// single-line text shows no line count. Only date-shaped text gets a parsed date.
TEST_F(CellInspector, TextCountsCharactersLinesAndDates) {
    const struct {
        const char* literal;
        const char* characters;
        const char* lines; // "" for none
        const char* date;  // "" for none
    } cases[] = {
        {"'plain words'", "11 characters", "", ""},
        {"'a' || char(10) || 'b'", "3 characters", "2 lines", ""},
        {"'ab' || char(10)", "3 characters", "2 lines", ""},
        {"'e' || char(769) || 'e' || char(769) || char(127482, 127480)", "3 characters", "", ""},
        {"'2024-03-01'", "10 characters", "", "Mar 1, 2024, 12:00:00 AM"},
        {"''", "0 characters", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.literal);
        const LoadedTable loaded = oneValue("TEXT", c.literal);
        auto view = inspect(loaded, "v");
        EXPECT_EQ(textNamed(view.get(), "characterCount"), c.characters);
        EXPECT_EQ(textsNamed(view.get(), "lineCount"), *c.lines ? QStringList{c.lines} : QStringList{});
        EXPECT_EQ(textsNamed(view.get(), "parsedDate"), *c.date ? QStringList{c.date} : QStringList{});
        // The text area must hold exactly the stored text, newlines included.
        EXPECT_EQ(textAreaText(*view, "textValue").toStdString(), *loaded.rows[0].value("v").asText());
    }
}

// The dump holds at most 16 lines of 16 bytes, then a remark counting what was left out: 300 bytes
// leave 300 − 256 = 44. Sizes switch to KB at 1024 and to MB at 1048576, with one decimal place.
TEST_F(CellInspector, BlobsShowTheirSizeAndADumpOfTheirFirstBytesOnly) {
    const struct {
        const char* literal;
        const char* count;
        int dumpLines;
        const char* remark; // the dump's last line when bytes were left out
    } cases[] = {
        {"x'4142434445464748494A4B4C4D4E4F5051525354'", "20 bytes", 2, ""},
        {"zeroblob(300)", "300 bytes", 16, "... (44 more bytes)"},
        {"zeroblob(1023)", "1023 bytes", 16, "... (767 more bytes)"},
        {"zeroblob(1024)", "1.0 KB", 16, "... (768 more bytes)"},
        {"zeroblob(1048575)", "1024.0 KB", 16, "... (1048319 more bytes)"},
        {"zeroblob(1048576)", "1.0 MB", 16, "... (1048320 more bytes)"},
        {"zeroblob(104857600)", "100.0 MB", 16, "... (104857344 more bytes)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.literal);
        auto view = inspect(oneValue("BLOB", c.literal), "v");
        EXPECT_EQ(textNamed(view.get(), "byteCount"), c.count);
        const QStringList lines = textAreaText(*view, "hexDump").split('\n');
        // One extra line holds the remark when bytes were left out.
        ASSERT_EQ(lines.size(), c.dumpLines + (*c.remark ? 1 : 0));
        if (*c.remark) {
            EXPECT_EQ(lines.back(), c.remark);
        }
        // Every full dump line must put its "|" in the same column as the first line, so the
        // columns line up.
        for (int i = 1; i < c.dumpLines; ++i)
            EXPECT_EQ(lines[i].indexOf('|'), lines[0].indexOf('|'));
    }
}

// Each copy starts from "before" on the clipboard, so a stale value cannot pass. Numbers copy in
// their grid form, null and a missing column both as "NULL", and text with its newline and markup
// unchanged; no octet-stream bytes are ever set.
TEST_F(CellInspector, CopiesTextsAndNumbersAsPlainText) {
    const LoadedTable loaded =
        load("CREATE TABLE t(id INTEGER PRIMARY KEY, i, r, s, n);"
             "INSERT INTO t VALUES (1, -1234567, 0.1, 'Zürich ' || char(10) || '<b>', NULL);",
             "t");
    const struct {
        const char* column;
        QString copied;
    } cases[] = {
        {"i", "-1234567"}, {"r", "0.1"},        {"s", QString::fromUtf8("Zürich \n<b>")},
        {"n", "NULL"},     {"missing", "NULL"},
    };
    auto view = inspect(loaded, "i");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        view->setCell(loaded.table, loaded.rows[0], c.column);
        QApplication::clipboard()->setText("before");
        EXPECT_TRUE(clickCopy(*view));
        EXPECT_EQ(QApplication::clipboard()->text(), c.copied);
        EXPECT_TRUE(clipboardBytes().isEmpty());
    }
}

TEST_F(CellInspector, CopiesABlobsBytesReadingTheWholeValueWhenOnlyItsStartIsAtHand) {
    // 5,000 bytes: more than a row keeps, so the inspector must read the rest from the file.
    const LoadedTable loaded = load("CREATE TABLE t(id INTEGER PRIMARY KEY, b BLOB);"
                                    "INSERT INTO t VALUES (1, x'00FF0A41'), (2, randomblob(5000));",
                                    "t");
    // The second row's blob must really be held only as its head, or the reader paths below would
    // test nothing.
    ASSERT_EQ(loaded.rows.size(), 2u);
    const DatabaseValue::Blob& large = *loaded.rows[1].value("b").asBlob();
    ASSERT_FALSE(large.isComplete());

    // The first row's four bytes are complete in memory, so they copy with no reader, and no text
    // is set.
    auto view = inspect(loaded, "b");
    EXPECT_TRUE(clickCopy(*view));
    EXPECT_EQ(clipboardBytes(), QByteArray("\x00\xFF\x0A\x41", 4));
    EXPECT_EQ(QApplication::clipboard()->text(), ""); // the bytes, not "<4 bytes>"

    // Without the file the rest cannot be read: nothing is copied and the clipboard keeps its text.
    view->setCell(loaded.table, loaded.rows[1], "b");
    QApplication::clipboard()->setText("before");
    EXPECT_FALSE(clickCopy(*view));
    EXPECT_EQ(QApplication::clipboard()->text(), "before");
    EXPECT_FALSE(view->copyStatus().isEmpty());
    EXPECT_TRUE(view->findChild<QLabel*>("copyStatus")->isVisibleTo(view.get()));

    // Adapts readWholeBlob for one file path to the WholeBlobReader signature, passing the held
    // blob along with the table, the row id and the column.
    const auto readingFrom = [](std::string file) -> WholeBlobReader {
        return [file](const TableSchema& table, std::int64_t rowId, const std::string& column,
                      const DatabaseValue::Blob& expected) {
            return readWholeBlob(file, table, rowId, column, expected);
        };
    };
    // A file that does not exist fails the copy with a status naming the open error, and leaves
    // the clipboard alone.
    view->setWholeBlobReader(readingFrom(dir.file("missing.sqlite")));
    EXPECT_FALSE(clickCopy(*view));
    EXPECT_TRUE(view->copyStatus().contains("Cannot open database")) << view->copyStatus().toStdString();
    EXPECT_EQ(QApplication::clipboard()->text(), "before");

    // With the table's own file the whole 5000 bytes are read. A Blob built from them must equal
    // the held one in head, count and tail, and afterwards the status clears and hides.
    view->setWholeBlobReader(readingFrom(loaded.path));
    EXPECT_TRUE(clickCopy(*view));
    const QByteArray copied = clipboardBytes();
    ASSERT_EQ(copied.size(), 5000);
    EXPECT_EQ(DatabaseValue::Blob::of(copied.constData(), static_cast<std::size_t>(copied.size())), large);
    EXPECT_TRUE(view->copyStatus().isEmpty());
    EXPECT_FALSE(view->findChild<QLabel*>("copyStatus")->isVisibleTo(view.get()));
}

// 10485760 x's plus "end" make 10485763 characters. The text area shows only the first 100,000,
// but the copy takes them all.
TEST_F(CellInspector, ATextOfMegabytesShowsItsStartAndCopiesWhole) {
    const LoadedTable loaded = oneValue("TEXT", "printf('%.*c', 10485760, 'x') || 'end'");
    auto view = inspect(loaded, "v");
    EXPECT_EQ(textNamed(view.get(), "characterCount"), "10485763 characters");
    EXPECT_EQ(textAreaText(*view, "textValue").size(), 100'000);
    EXPECT_EQ(textNamed(view.get(), "cutNote"),
              "Showing the first 100,000 characters; copying takes the whole text.");
    EXPECT_TRUE(clickCopy(*view));
    const QString copied = QApplication::clipboard()->text();
    EXPECT_EQ(copied.size(), 10485763);
    EXPECT_TRUE(copied.endsWith("xend"));
}

// At the pane's narrowest, with and without the vertical scroll bar, every cell of a row with a
// foreign key to a long table name, 19-digit numbers and 1e120 stays inside the pane: the row id,
// the follow button's chevron and the copy button included.
TEST_F(CellInspector, LongNamesAndValuesStayInsideTheNarrowestPane) {
    const LoadedTable loaded = load(test::wideValuesSql, "t");
    ASSERT_EQ(loaded.rows.size(), 1u);
    // Each column gets a fresh view at a tall and a short height, so both layouts, with and
    // without the scroll bar, are checked at the narrowest width.
    for (const ColumnSchema& column : loaded.table.columns)
        for (const int height : {1200, 300}) {
            SCOPED_TRACE(column.name + " " + std::to_string(height));
            CellInspectorView view;
            view.resize(ui::SidePane::narrowestWidth, height);
            view.setCell(loaded.table, loaded.rows.front(), QString::fromStdString(column.name));
            view.show();
            QCoreApplication::processEvents();
            test::expectFitsAcross(view);
            EXPECT_TRUE(view.findChild<QAbstractButton*>("copyButton")->isVisible());
        }
    // The real value is wider than the pane, so its eliding label must end in an ellipsis rather
    // than run past the edge.
    CellInspectorView view;
    view.resize(ui::SidePane::narrowestWidth, 1200);
    view.setCell(loaded.table, loaded.rows.front(), "r");
    view.show();
    QCoreApplication::processEvents();
    const auto* number = view.findChild<views::ElidingLabel*>("realValue");
    ASSERT_TRUE(number);
    EXPECT_TRUE(number->shownText().endsWith(QChar(0x2026))) << number->shownText().toStdString();
}

// The follow button's title is painted blue and its detail line in the secondary colour, not in
// the button's text colour.
TEST_F(CellInspector, TheFollowButtonPaintsItsTextsInTheirColours) {
    const LoadedTable loaded = load(test::wideValuesSql, "t");
    ASSERT_EQ(loaded.rows.size(), 1u);
    auto view = inspect(loaded, "address_of_the_customer_in_the_north_wing");
    // In each appearance the title's hue must lie within 8 of the named blue and be clearly
    // saturated. The detail's expected lightness is the secondary colour blended over the card by
    // its alpha: a card of 255 and a secondary of 0 at alpha 0.5 give 127.5, with 40 allowed
    // either way.
    for (const test::AppearanceCase& a : test::appearanceCases) {
        SCOPED_TRACE(a.window.name().toStdString());
        test::showIn(*view, a);
        const QColor title = test::paintedInk(*view, view->findChild<QLabel*>("followTitle"));
        const QColor blue = ui::namedColor(ui::NamedColor::blue, a.appearance);
        EXPECT_NEAR(title.hsvHue(), blue.hsvHue(), 8) << title.name().toStdString();
        EXPECT_GT(title.hsvSaturation(), 150) << title.name().toStdString();
        // The secondary colour over the card: grey, half way to black or a little over half way
        // to white.
        const QColor detail = test::paintedInk(*view, view->findChild<QLabel*>("followDetail"));
        const QColor secondary = ui::secondaryTextColor(a.appearance);
        const QColor card = ui::cardColor(a.appearance);
        const double expected =
            card.lightness() + (secondary.lightness() - card.lightness()) * secondary.alphaF();
        EXPECT_LT(detail.hsvSaturation(), 30) << detail.name().toStdString();
        EXPECT_NEAR(detail.lightness(), expected, 40) << detail.name().toStdString();
    }
}
