/*
 * Checks what the grid shows and how it reacts to the user. The fixture builds a SQLite file in a
 * temporary directory and reads the named table's schema and every row through the data service.
 * It then hands the grid that one shared row vector with a list of positions, so tests can show
 * subsets or new orders without reloading. Helpers read texts, colours, highlighted rows and row
 * ids back from the view's model, and drive clicks, double-clicks, keys and context menus on its
 * viewport. `load` must run before `show`, which reads `table` and `rows`.
 */
#include "data/views/DataGridView.h"

#include "data/DataService.h"
#include "schema/SchemaLoader.h"
#include "support/TestDatabase.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>
#include <numeric>

using namespace ketterly;
using ketterly::test::TempDir;

namespace {

// Concatenates `count` copies of `piece`; a count of zero or less gives an empty string. Used for
// long SQL literals and column names.
std::string repeat(const std::string& piece, int count) {
    std::string out;
    for (int i = 0; i < count; ++i)
        out += piece;
    return out;
}

// A combining mark: after a base letter it makes one user character of two code points, so the
// tests can tell user characters from code points.
const std::string combiningAcute = "\xCC\x81"; // U+0301

class DataGridViewTest : public ::testing::Test {
  protected:
    // Makes the database with `sql` and reads every row of `tableName` through the data service,
    // as the viewer does, page by page.
    void load(const std::string& sql, const std::string& tableName) {
        // Creates the database file at `path` from the test's SQL before anything opens it.
        test::runSql(path, sql);
        const SchemaLoader loader(path, LayoutConfiguration{});
        auto connection = loader.openReadOnly();
        ASSERT_TRUE(connection);
        auto tables = loader.loadTables(*connection);
        ASSERT_TRUE(tables);
        // If several tables match, the last one wins; if none does, `table` keeps its empty name
        // and the next assertion fails.
        for (const auto& t : tables.value())
            if (t.name == tableName)
                table = t;
        // A fatal assertion in this helper returns only from `load`; the calling test still runs
        // its following lines.
        ASSERT_EQ(table.name, tableName);

        const DataService service(path);
        auto serviceConnection = service.openConnection();
        ASSERT_TRUE(serviceConnection);
        std::vector<TableRow> all;
        // The offset is the number of rows gathered so far, and the loop stops at the first empty
        // page. With a page size of N and 2N+1 rows it fetches at offsets 0, N, 2N and 2N+1.
        for (;;) {
            auto page = service.fetchRows(*serviceConnection, table.name, table.columns,
                                          DataService::pageSize, static_cast<std::int64_t>(all.size()));
            ASSERT_TRUE(page) << page.error().description();
            if (page.value().empty())
                break;
            all.insert(all.end(), page.value().begin(), page.value().end());
        }
        // The grid and the tests read the same immutable rows, so `(*rows)[i]` is the row at
        // position i in any `setRows` call.
        rows = std::make_shared<const std::vector<TableRow>>(std::move(all));
    }

    // Positions 0 to size-1 in order; for the four people this is {0, 1, 2, 3}.
    std::vector<std::size_t> allPositions() const {
        std::vector<std::size_t> positions(rows->size());
        std::iota(positions.begin(), positions.end(), std::size_t{0});
        return positions;
    }

    // Shows `table` and its rows (all of them unless `shown` says which) in the grid on screen.
    void show(std::optional<std::vector<std::size_t>> shown = std::nullopt) {
        // `setTable` runs before `setRows` on every call because it clears the shown rows; it also
        // clears the selection and the sort.
        grid.setTable(table);
        grid.setRows(rows, shown ? *shown : allPositions());
        // Only the first call sizes and shows the window; later calls keep its geometry so cell
        // positions stay comparable.
        if (!grid.isVisible()) {
            grid.resize(1000, 500);
            grid.show();
            // Waits until the window is on screen so visual rectangles and grabbed images have
            // real geometry.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
        }
    }

    QTableView* view() const { return grid.tableView(); }
    // Indexes go through the view's model, so rows here are display rows, which after a sort
    // differ from positions in `rows`.
    QModelIndex index(int row, int column) const { return view()->model()->index(row, column); }
    QString text(int row, int column) const { return index(row, column).data().toString(); }
    QColor colour(int row, int column) const {
        return index(row, column).data(Qt::ForegroundRole).value<QColor>();
    }
    // In viewport coordinates, the space the mouse events below are sent in.
    QPoint centre(int row, int column) const { return view()->visualRect(index(row, column)).center(); }

    std::vector<int> highlightedRows() const {
        std::vector<int> result;
        // `selectedRows` returns only rows whose every column is selected, so a single selected
        // cell counts for nothing here.
        for (const QModelIndex& selected : view()->selectionModel()->selectedRows())
            result.push_back(selected.row());
        return result;
    }
    // Column 0 is the "#" column; for the people table it holds the row id, so this gives ids in
    // display order.
    std::vector<std::int64_t> shownIds() const {
        std::vector<std::int64_t> ids;
        for (int row = 0; row < view()->model()->rowCount(); ++row)
            ids.push_back(text(row, 0).toLongLong());
        return ids;
    }

    void click(int row, int column) {
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, centre(row, column));
    }
    // What a real double-click delivers: a click, then the double-click and its release.
    void doubleClick(int row, int column) {
        const QPoint at = centre(row, column);
        click(row, column);
        QTest::mouseDClick(view()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(view()->viewport(), Qt::LeftButton, {}, at);
    }

    // Opens the context menu at `position` in the table's viewport; the menu that opened, if any.
    QMenu* contextMenuAt(QPoint position) {
        // Menus left by earlier calls are deleted first, so the last menu child found afterwards
        // is the one this event opened.
        for (QMenu* old : view()->findChildren<QMenu*>())
            delete old;
        // The global position is derived from the same viewport point so both coordinates in the
        // event agree.
        QContextMenuEvent event(QContextMenuEvent::Mouse, position,
                                view()->viewport()->mapToGlobal(position));
        QApplication::sendEvent(view()->viewport(), &event);
        const auto menus = view()->findChildren<QMenu*>();
        // Null when the grid opened no menu, as below the last row.
        return menus.isEmpty() ? nullptr : menus.last();
    }

    TempDir dir;
    // Declared after `dir` because members are initialised in declaration order: the directory
    // exists before `file` names the database in it.
    std::string path = dir.file("grid.db");
    TableSchema table;
    std::shared_ptr<const std::vector<TableRow>> rows;
    DataGridView grid;
};

// Argument 0 of the `at`-th emission; reading it as a `DataGridSelection` needs the type
// registered with `qRegisterMetaType`, as the tests do first.
DataGridSelection selectionIn(const QSignalSpy& spy, int at) {
    return spy.at(at).at(0).value<DataGridSelection>();
}

// The ids 10, 20, 30 and 42 differ from the positions 0 to 3, so a test can tell a row id from a
// position or display row. Dee's age is NULL.
const std::string peopleSql = "CREATE TABLE people(id INTEGER PRIMARY KEY, name TEXT, age INTEGER);"
                              "INSERT INTO people VALUES (10, 'Ann', 31), (20, 'Bob', 42), (30, 'Cy', 7),"
                              " (42, 'Dee', NULL);";

} // namespace

TEST_F(DataGridViewTest, CellTextsAndColoursFollowTheValueKind) {
    load("CREATE TABLE kinds(i INTEGER, r REAL, t TEXT, b BLOB, n);"
         "INSERT INTO kinds VALUES (-42, 2.0, 'hello', randomblob(1024), NULL);",
         "kinds");
    // A column the row's value map lacks shows null.
    ColumnSchema ghost;
    // The ghost column is appended after loading, so no row has a value for it; it becomes display
    // column 6, after "#" and the five real columns.
    ghost.id = ghost.name = "ghost";
    table.columns.push_back(ghost);
    show();

    EXPECT_EQ(view()->model()->headerData(0, Qt::Horizontal).toString(), "#");
    EXPECT_EQ(view()->model()->headerData(6, Qt::Horizontal).toString(), "ghost");
    // Column 3 is the text column `t`; only the family and pixel size are compared.
    EXPECT_EQ(index(0, 3).data(Qt::FontRole).value<QFont>().family(), ui::monospacedFont(11).family());
    EXPECT_EQ(index(0, 3).data(Qt::FontRole).value<QFont>().pixelSize(), ui::monospacedFont(11).pixelSize());

    // Only the palette's window colour is changed for each appearance; the expected colours are
    // then taken from that appearance.
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        SCOPED_TRACE(appearance == Appearance::dark ? "dark" : "light");
        QPalette palette = grid.palette();
        palette.setColor(QPalette::Window,
                         appearance == Appearance::dark ? QColor(30, 30, 30) : QColor(240, 240, 240));
        grid.setPalette(palette);
        const QColor secondary = ui::secondaryTextColor(appearance);
        QColor faded = secondary;
        // Null cells use the secondary colour at 60% of its alpha: an opaque colour with alpha 1.0
        // becomes 0.6.
        faded.setAlphaF(secondary.alphaF() * 0.6f);
        const struct {
            int column;
            QString text;
            QColor colour;
        } cases[] = {
            {0, "1", secondary},
            {1, "-42", ui::namedColor(ui::NamedColor::cyan, appearance)},
            {2, "2.0", ui::namedColor(ui::NamedColor::cyan, appearance)},
            {3, "hello", ui::primaryTextColor(appearance)},
            {4, "<1024 bytes>", ui::namedColor(ui::NamedColor::purple, appearance)},
            {5, "NULL", faded},
            {6, "NULL", faded},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.column);
            EXPECT_EQ(text(0, c.column), c.text);
            // Comparing `rgba` makes alpha count, so the faded null colour must match exactly.
            EXPECT_EQ(colour(0, c.column).rgba(), c.colour.rgba());
        }
        EXPECT_EQ(grid.loadMoreButton()->palette().color(QPalette::ButtonText), ui::accentColor(appearance));
    }
}

TEST_F(DataGridViewTest, LongTextsAreCutAfterOneHundredUserCharacters) {
    const std::string accented = "e" + combiningAcute;
    // A sequence of several code points that the cases below count as one user character per copy.
    const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
    const struct {
        const char* name;
        std::string sqlValue; // an SQL expression
        QString expected;
    } cases[] = {
        {"150 letters", "'" + repeat("a", 150) + "'", QString(100, 'a') + "..."},
        {"exactly 100 letters", "'" + repeat("a", 100) + "'", QString(100, 'a')},
        {"101 letters", "'" + repeat("b", 101) + "'", QString(100, 'b') + "..."},
        {"100 letters with combining marks", "'" + repeat(accented, 100) + "'",
         QString::fromStdString(repeat(accented, 100))},
        {"150 letters with combining marks", "'" + repeat(accented, 150) + "'",
         QString::fromStdString(repeat(accented, 100)) + "..."},
        {"150 family emoji", "'" + repeat(family, 150) + "'",
         QString::fromStdString(repeat(family, 100)) + "..."},
        {"10 MB of text", "replace(hex(zeroblob(5000000)), '0', 'x')", QString(100, 'x') + "..."},
        {"a line break stays in the text", "'a' || char(10) || 'b'", "a\nb"},
        {"invalid UTF-8", "CAST(X'61FF62' AS TEXT)",
         QString::fromUtf8("a\xEF\xBF\xBD"
                           "b")},
        {"empty", "''", ""},
        // One character of 150,000 combining marks is longer than the grid ever reads: the
        // characters before it are shown, and the cut.
        {"a character longer than the piece read",
         "'b' || 'a' || replace(hex(zeroblob(150000)), '00', char(769))", "b..."},
    };
    std::string sql = "CREATE TABLE texts(t TEXT);";
    for (const auto& c : cases)
        sql += "INSERT INTO texts VALUES (" + c.sqlValue + ");";
    load(sql, "texts");
    show();
    // One row per case, in insertion order, so row i is case i.
    ASSERT_EQ(view()->model()->rowCount(), static_cast<int>(std::size(cases)));
    for (int row = 0; row < static_cast<int>(std::size(cases)); ++row) {
        SCOPED_TRACE(cases[row].name);
        EXPECT_EQ(text(row, 1), cases[row].expected);
        // The free `cellText` on the raw value must agree with the model's text, so both cut the
        // same way.
        EXPECT_EQ(cellText((*rows)[static_cast<std::size_t>(row)].value("t")), cases[row].expected);
    }
    // Drawn on one line: the line break is drawn as a space.
    const auto* delegate = qobject_cast<QStyledItemDelegate*>(view()->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    // Row 7 is the line-break case: the model keeps "a\nb", while the delegate draws it on one
    // line.
    EXPECT_EQ(delegate->displayText(index(7, 1).data(), QLocale()), "a b");
}

// Every kind of value is cut like a text: a whole real is written out in all its digits.
TEST_F(DataGridViewTest, LongNumbersAreCutLikeTexts) {
    const QString hundredDigits = "1" + QString(99, '0');
    const struct {
        const char* name;
        const char* sqlValue;
        QString expected;
    } cases[] = {
        // 2^332 is a whole double of exactly 100 digits: written with ".0", it is cut.
        {"a whole real of 100 digits", "CAST(power(2, 332) AS REAL)", QString()},
        {"1e100", "1e100", QString()},
        {"the largest real", "1.7976931348623157e308", QString()},
        {"a short real", "2.5", "2.5"},
        {"a short integer", "-42", "-42"},
        {"the smallest integer", "-9223372036854775808", "-9223372036854775808"},
    };
    std::string sql = "CREATE TABLE numbers(n);";
    for (const auto& c : cases)
        sql += std::string("INSERT INTO numbers VALUES (") + c.sqlValue + ");";
    load(sql, "numbers");
    show();
    ASSERT_EQ(view()->model()->rowCount(), static_cast<int>(std::size(cases)));
    for (int row = 0; row < static_cast<int>(std::size(cases)); ++row) {
        SCOPED_TRACE(cases[row].name);
        const DatabaseValue& value = (*rows)[static_cast<std::size_t>(row)].value("n");
        const QString whole = QString::fromStdString(displayText(value));
        // A null expected text marks a case that must be cut: the full text has to be longer than
        // `cellTextLimit`, and the cell is its first `cellTextLimit` characters plus three dots.
        if (cases[row].expected.isNull()) {
            ASSERT_GT(whole.size(), cellTextLimit);
            EXPECT_EQ(text(row, 1), whole.left(cellTextLimit) + "...");
            EXPECT_EQ(text(row, 1).size(), cellTextLimit + 3);
        } else {
            EXPECT_EQ(text(row, 1), cases[row].expected);
        }
        // The free function and the model agree for cut and uncut values alike.
        EXPECT_EQ(cellText(value), text(row, 1));
    }
    // The full digits of the double are written, not an exponent form.
    EXPECT_TRUE(text(1, 1).startsWith("10000000000000000159")); // 1e100 as the double holds it
}

// A selected row leaves the headers as they were: Qt would draw its sections' titles in bold.
TEST_F(DataGridViewTest, HeadersKeepTheirWeightWhenARowIsSelected) {
    load(peopleSql, "people");
    show();
    QHeaderView* header = view()->horizontalHeader();
    // With section highlighting off, a selection cannot change how the header titles are drawn.
    EXPECT_FALSE(header->highlightSections());
    EXPECT_FALSE(view()->verticalHeader()->highlightSections());
    const QImage before = header->grab().toImage();
    click(1, 2);
    ASSERT_EQ(highlightedRows(), std::vector<int>{1});
    // The header is grabbed as an image and compared pixel for pixel with the image from before
    // the click.
    EXPECT_EQ(header->grab().toImage(), before);
    // A selection set by the viewer is checked as well as one made by the user.
    grid.setSelection(DataGridSelection::cell(30, "age"));
    ASSERT_EQ(highlightedRows(), std::vector<int>{2});
    EXPECT_EQ(header->grab().toImage(), before);
}

TEST_F(DataGridViewTest, ColumnsOpenAtTheirIdealWidthAndStayWithinTheirLimits) {
    const std::string accentedTen = repeat("e" + combiningAcute, 10);
    load("CREATE TABLE w(id INTEGER, \"" + repeat("n", 30) + "\" TEXT, abcdefghij TEXT, \"" +
             repeat("t", 20) + "\" TEXT, \"" + accentedTen + "\" TEXT, \"" + repeat("m", 60) + "\" TEXT);",
         "w");
    // Display columns are "#", id, the 30 n's, abcdefghij, the 20 t's, the accented ten and the 60
    // m's.
    show();
    QHeaderView* header = view()->horizontalHeader();
    const struct {
        int section;
        int width;
    } ideal[] = {{0, 50}, {1, 80}, {2, 180}, {3, 100}, {4, 170}, {5, 100}, {6, 180}};
    for (const auto& c : ideal) {
        SCOPED_TRACE(c.section);
        EXPECT_EQ(header->sectionSize(c.section), c.width);
    }
    // The two-letter name gets the same 80 as `id` above, and 30 letters gets the 180 seen for
    // section 1.
    EXPECT_EQ(idealColumnWidth("id"), 80);
    EXPECT_EQ(idealColumnWidth(QString(30, 'x')), 180);

    const struct {
        int section;
        int asked;
        int got;
    } resized[] = {{0, 100, 60}, {0, 10, 40}, {0, 55, 55}, {1, 500, 300}, {1, 10, 60}, {1, 250, 250}};
    for (const auto& c : resized) {
        SCOPED_TRACE(std::to_string(c.section) + " to " + std::to_string(c.asked));
        header->resizeSection(c.section, c.asked);
        EXPECT_EQ(header->sectionSize(c.section), c.got);
    }
}

// Display columns are "#", id, name and age, so column 2 is `name` and column 3 is `age`.
TEST_F(DataGridViewTest, SelectionFollowsTheUserAndMirrorsTheViewer) {
    qRegisterMetaType<DataGridSelection>();
    load(peopleSql, "people");
    show();
    QSignalSpy spy(&grid, &DataGridView::selectionChanged);

    // The user's clicks and double-clicks write the selection.
    click(1, 2);
    // A single click emits exactly once.
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(selectionIn(spy, 0), DataGridSelection::row(20));
    EXPECT_EQ(grid.selection(), DataGridSelection::row(20));

    doubleClick(2, 2); // another row's cell
    EXPECT_EQ(selectionIn(spy, spy.count() - 1), DataGridSelection::cell(30, "name"));
    EXPECT_EQ(grid.selection(), DataGridSelection::cell(30, "name"));
    // Inspecting a cell still highlights its whole row.
    EXPECT_EQ(highlightedRows(), std::vector<int>{2});

    doubleClick(1, 3); // the selected row's other cell
    EXPECT_EQ(grid.selection(), DataGridSelection::cell(20, "age"));
    EXPECT_EQ(highlightedRows(), std::vector<int>{1});

    click(0, 1); // another row after a cell was inspected
    EXPECT_EQ(selectionIn(spy, spy.count() - 1), DataGridSelection::row(10));

    // Row activation: Return, or a double-click on the "#" cell, inspects the first cell.
    click(3, 1);
    QTest::keyClick(view(), Qt::Key_Return);
    EXPECT_EQ(grid.selection(), DataGridSelection::cell(42, "id"));
    doubleClick(1, 0);
    EXPECT_EQ(grid.selection(), DataGridSelection::cell(20, "id"));

    // The viewer's selection is mirrored without being written back.
    const int written = spy.count();
    grid.setSelection(DataGridSelection::cell(30, "age"));
    EXPECT_EQ(highlightedRows(), std::vector<int>{2});
    EXPECT_EQ(view()->currentIndex(), index(2, 3));
    grid.setSelection(DataGridSelection::row(42));
    EXPECT_EQ(highlightedRows(), std::vector<int>{3});
    grid.setSelection(DataGridSelection::none());
    EXPECT_TRUE(highlightedRows().empty());
    EXPECT_EQ(grid.selection(), DataGridSelection::none());

    // The selected row stays chosen while the search hides it and is highlighted when it returns;
    // an appended page keeps it.
    grid.setSelection(DataGridSelection::row(20));
    // Position 1 (id 20) is left out: nothing is highlighted, but the selection still names row
    // 20.
    grid.setRows(rows, {0, 2, 3});
    EXPECT_TRUE(highlightedRows().empty());
    EXPECT_EQ(grid.selection(), DataGridSelection::row(20));
    // Id 20 returns at display row 1, and the highlight follows it there.
    grid.setRows(rows, {3, 1});
    EXPECT_EQ(highlightedRows(), std::vector<int>{1});
    grid.setRows(rows, {3, 1, 0, 2});
    EXPECT_EQ(highlightedRows(), std::vector<int>{1});
    EXPECT_EQ(shownIds(), (std::vector<std::int64_t>{42, 20, 10, 30}));
    // Positions beyond the rows are dropped, not read.
    grid.setRows(rows, {1, 99});
    EXPECT_EQ(shownIds(), std::vector<std::int64_t>{20});
    EXPECT_EQ(spy.count(), written);

    // A click on the mirrored row changes nothing; a new table forgets the row.
    grid.setRows(rows, allPositions());
    // Row 1 is the already selected row 20, so the click emits nothing.
    click(1, 1);
    EXPECT_EQ(spy.count(), written);
    // A new table drops the rows and the selection without emitting.
    grid.setTable(table);
    EXPECT_EQ(grid.selection(), DataGridSelection::none());
    EXPECT_EQ(view()->model()->rowCount(), 0);
    EXPECT_EQ(spy.count(), written);
}

TEST_F(DataGridViewTest, TheContextMenuActsOnTheClickedRow) {
    qRegisterMetaType<DataGridSelection>();
    load(peopleSql, "people");
    const TableSchema withColumns = table;
    TableSchema withoutColumns = table;
    withoutColumns.columns.clear();
    const struct {
        const char* name;
        TableSchema table;
        QStringList items;
    } cases[] = {
        {"with columns", withColumns, {"View Record", "Inspect First Cell", "", "Copy Row ID"}},
        {"without columns", withoutColumns, {"View Record", "", "Copy Row ID"}},
    };
    // `show` calls `setTable` each time, so each case starts with no rows selected.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        table = c.table;
        show();
        QSignalSpy spy(&grid, &DataGridView::selectionChanged);
        // Display row 3 holds id 42, at the "#" column.
        const QPoint onRow42 = centre(3, 0);
        // The right button's press chooses nothing; only the menu's items do.
        QTest::mousePress(view()->viewport(), Qt::RightButton, {}, onRow42);
        QTest::mouseRelease(view()->viewport(), Qt::RightButton, {}, onRow42);
        EXPECT_EQ(grid.selection(), DataGridSelection::none());
        EXPECT_TRUE(highlightedRows().empty());
        QMenu* menu = contextMenuAt(onRow42);
        ASSERT_NE(menu, nullptr);
        QStringList items;
        for (QAction* action : menu->actions())
            items << (action->isSeparator() ? QString() : action->text());
        EXPECT_EQ(items, c.items);

        // Set first so that a clipboard still saying "before" would show nothing was copied.
        QApplication::clipboard()->setText("before");
        // The last item is "Copy Row ID": it copies the row id and leaves the selection alone.
        menu->actions().last()->trigger();
        EXPECT_EQ(QApplication::clipboard()->text(), "42");
        EXPECT_EQ(spy.count(), 0);

        // The first item, "View Record", selects the clicked row.
        contextMenuAt(onRow42)->actions().first()->trigger();
        EXPECT_EQ(grid.selection(), DataGridSelection::row(42));
        EXPECT_EQ(highlightedRows(), std::vector<int>{3});
        if (!c.table.columns.empty()) {
            // Item 1 is "Inspect First Cell": clicked on row 1's name cell, it still inspects that
            // row's first column, `id`.
            contextMenuAt(centre(1, 2))->actions().at(1)->trigger();
            EXPECT_EQ(grid.selection(), DataGridSelection::cell(20, "id"));
            EXPECT_EQ(highlightedRows(), std::vector<int>{1});
        } else {
            // Without columns, activation has no first cell to inspect.
            QTest::keyClick(view(), Qt::Key_Return);
            doubleClick(3, 0);
            EXPECT_EQ(grid.selection(), DataGridSelection::row(42));
        }

        // Below the last row there is no row, so no menu.
        const QRect last = view()->visualRect(index(3, 0));
        // 40 pixels below the last row's rectangle there is no row, so no menu opens.
        EXPECT_EQ(contextMenuAt(QPoint(last.center().x(), last.bottom() + 40)), nullptr);
        // Cleared so the next case starts with no selection.
        grid.setSelection(DataGridSelection::none());
    }
}

TEST_F(DataGridViewTest, TheCopyShortcutCopiesTheWholeValue) {
    load("CREATE TABLE c(t TEXT, b BLOB, big BLOB, r REAL);"
         "INSERT INTO c VALUES ('" +
             repeat("z", 150) + "', X'00FF10', randomblob(100000), 3.25);",
         "c");
    // Display columns are "#", t, b, big and r.
    show();
    QClipboard* clipboard = QApplication::clipboard();
    const auto copyAt = [&](int column) {
        // Reset before each copy, so a clipboard still holding "before" means nothing was copied.
        clipboard->setText("before");
        view()->setCurrentIndex(index(0, column));
        QTest::keySequence(view(), QKeySequence::Copy);
    };
    copyAt(0);
    // The "#" column copies its row number.
    EXPECT_EQ(clipboard->text(), "1");
    copyAt(1);
    // The copy holds all 150 letters, not the cut cell text.
    EXPECT_EQ(clipboard->text(), QString(150, 'z'));
    copyAt(2);
    // Blob bytes go on the clipboard as raw binary, not as text.
    EXPECT_EQ(clipboard->mimeData()->data("application/octet-stream"), QByteArray("\x00\xFF\x10", 3));
    copyAt(4);
    EXPECT_EQ(clipboard->text(), "3.25");
    // Only the first bytes of a large blob are at hand: they are not passed off as the whole.
    copyAt(3);
    // The 100,000-byte blob copies nothing, so the clipboard still holds "before".
    EXPECT_EQ(clipboard->text(), "before");
}

TEST_F(DataGridViewTest, LoadMoreIsOfferedOnlyWithRowsAndACallback) {
    load(peopleSql, "people");
    show();
    QPushButton* button = grid.loadMoreButton();
    EXPECT_EQ(button->text(), "Load more rows...");
    QSignalSpy spy(&grid, &DataGridView::loadMoreRequested);
    const struct {
        bool available;
        bool withRows;
        bool shown;
    } cases[] = {{false, true, false}, {true, false, false}, {true, true, true}, {false, false, false}};
    for (const auto& c : cases) {
        // The trace joins both flags as digits, for example "10" for available without rows.
        SCOPED_TRACE(std::to_string(c.available) + std::to_string(c.withRows));
        grid.setLoadMoreAvailable(c.available);
        grid.setRows(rows, c.withRows ? allPositions() : std::vector<std::size_t>{});
        EXPECT_EQ(button->isVisible(), c.shown);
        // The divider above the button comes and goes with it.
        EXPECT_EQ(grid.findChild<QFrame*>("loadMoreDivider")->isVisible(), c.shown);
        if (c.shown) {
            QTest::mouseClick(button, Qt::LeftButton);
            EXPECT_EQ(spy.count(), 1);
        }
    }
    // Only the one case that shows the button clicks it, so the total stays at one.
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(DataGridViewTest, TheRowNumberHeaderSortsByRowId) {
    qRegisterMetaType<DataGridSelection>();
    load(peopleSql, "people");
    // Positions 2, 0, 3, 1 show ids 30, 10, 42, 20 in that order.
    show(std::vector<std::size_t>{2, 0, 3, 1});
    QHeaderView* header = view()->horizontalHeader();
    const auto clickHeader = [&](int section) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + 10, header->height() / 2));
    };
    QSignalSpy spy(&grid, &DataGridView::selectionChanged);
    grid.setSelection(DataGridSelection::row(20));

    EXPECT_EQ(shownIds(), (std::vector<std::int64_t>{30, 10, 42, 20}));
    // -1 means no section sorts yet: the rows keep the order the positions gave.
    EXPECT_EQ(header->sortIndicatorSection(), -1);
    clickHeader(0);
    EXPECT_EQ(shownIds(), (std::vector<std::int64_t>{10, 20, 30, 42}));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    // Row 20 is now second in ascending order, and its highlight moved with it.
    EXPECT_EQ(highlightedRows(), std::vector<int>{1});
    clickHeader(2); // the data columns do not sort
    EXPECT_EQ(header->sortIndicatorSection(), 0);
    EXPECT_EQ(shownIds(), (std::vector<std::int64_t>{10, 20, 30, 42}));
    clickHeader(0);
    // A second click on "#" reverses the order, which puts row 20 at display row 2.
    EXPECT_EQ(shownIds(), (std::vector<std::int64_t>{42, 30, 20, 10}));
    EXPECT_EQ(highlightedRows(), std::vector<int>{2});
    // New rows (a keystroke in the search) keep the order.
    grid.setRows(rows, {0, 1, 2});
    // Positions 0, 1, 2 are ids 10, 20, 30, shown descending as the sort still asks.
    EXPECT_EQ(shownIds(), (std::vector<std::int64_t>{30, 20, 10}));
    // Sorting and new rows move the highlight without emitting a selection change.
    EXPECT_EQ(spy.count(), 0);
    // A new table starts unsorted.
    grid.setTable(table);
    grid.setRows(rows, {2, 0, 3, 1});
    // After a new table the given position order shows again, unsorted.
    EXPECT_EQ(shownIds(), (std::vector<std::int64_t>{30, 10, 42, 20}));
    EXPECT_EQ(header->sortIndicatorSection(), -1);
}
