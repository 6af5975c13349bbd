/*
 * Drives the whole data viewer widget against a real SQLite file and checks what a user sees. That
 * covers the select, empty, error, no-match and loading pages; the header with its count label and
 * search field; the grid and its load-more button; and the side panel, which switches between a
 * placeholder, the record form and the cell inspector, with back and forward after following a
 * key. Each test chooses a table through AppState and then polls the viewer's isLoading, because
 * loads finish asynchronously. Several tests also check that texts taken from the database appear
 * as plain text, and that the header's lines keep the separator colour in both appearances.
 */
#include "data/views/DataViewerView.h"

#include "app/AppState.h"
#include "data/views/CellInspectorView.h"
#include "data/views/DataGridView.h"
#include "data/views/RecordFormView.h"
#include "support/Appearances.h"
#include "support/ShownText.h"
#include "support/TestDatabase.h"
#include "ui/Palette.h"
#include "ui/Spinner.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace ketterly;

namespace {

// 40 customers, 1234 orders whose customer is 1 + i % 40 and whose total is i * 1.5, and an empty
// archive. At 1234 rows, orders exceeds the 500-row first page, so the count label and the
// load-more button have something to show. Archive gives the empty-table page.
constexpr const char* storeSql =
    "CREATE TABLE customers(id INTEGER PRIMARY KEY, name TEXT);"
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40) "
    "INSERT INTO customers SELECT i, 'customer ' || i FROM n;"
    "CREATE TABLE orders(id INTEGER PRIMARY KEY, customer_id INTEGER REFERENCES customers(id), total REAL);"
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1234) "
    "INSERT INTO orders SELECT i, 1 + i % 40, i * 1.5 FROM n;"
    "CREATE TABLE archive(id INTEGER PRIMARY KEY, note TEXT);";

} // namespace

class DataViewerViewTest : public ::testing::Test {
  protected:
    // Opens the file, waits up to 20 s for openFinished, then clears the selection so the view
    // starts on "Select a table". The view is shown at 1200 × 700 so that isVisible checks and
    // header section widths mean something.
    void SetUp() override {
        const std::string path = dir.file("store.db");
        test::runSql(path, storeSql);
        QSignalSpy finished(&state, &AppState::openFinished);
        state.openDatabase(QString::fromStdString(path));
        ASSERT_TRUE(finished.wait(20000));
        state.setSelectedTable(std::nullopt);
        view = std::make_unique<DataViewerView>(state);
        view->resize(1200, 700);
        view->show();
    }
    void TearDown() override {
        // The view is destroyed first. waitForDone then blocks until every task on the global pool
        // has ended, so no load outlives state or the temporary directory.
        view.reset();
        QThreadPool::globalInstance()->waitForDone();
    }
    // Selects each schema table with that name, then waits for the viewer to stop loading. If no
    // table matches, nothing is selected and qWaitFor returns true at once, provided no load is
    // running.
    bool show(const std::string& name) {
        for (const auto& table : state.schema()->tables)
            if (table.name == name)
                state.setSelectedTable(table);
        return QTest::qWaitFor([&] { return !view->viewer().isLoading(); }, 20000);
    }

    test::TempDir dir;
    AppState state;
    std::unique_ptr<DataViewerView> view;
};

TEST_F(DataViewerViewTest, StatesHeaderAndCountFollowTheViewer) {
    // With no table chosen, the header is hidden and the content page explains that a table must
    // be picked.
    EXPECT_EQ(view->contentTitle(), "Select a table");
    EXPECT_EQ(view->contentDetail(), "Choose a table from the sidebar to view its data");
    EXPECT_FALSE(view->header()->isVisible());

    // An empty table shows the header but hides the count label, since there is no count to give.
    ASSERT_TRUE(show("archive"));
    EXPECT_TRUE(view->header()->isVisible());
    EXPECT_EQ(view->contentTitle(), "No data");
    EXPECT_EQ(view->contentDetail(), "This table has no rows");
    EXPECT_FALSE(view->countLabel()->isVisible());

    // Orders fills the grid with the first 500 of its 1234 rows, and load more is offered.
    ASSERT_TRUE(show("orders"));
    EXPECT_EQ(view->currentContent(), view->grid());
    EXPECT_EQ(view->countLabel()->text(), "500 of 1234 rows");
    EXPECT_TRUE(view->grid()->loadMoreButton()->isVisible());
    EXPECT_EQ(view->grid()->tableView()->model()->rowCount(), 500);

    // A width the user set survives the search and the pages that follow.
    view->grid()->tableView()->horizontalHeader()->resizeSection(1, 240);
    // Each typed key changes the search, and section 1 must keep the 240 px set above through
    // both.
    QTest::keyClicks(view->searchField(), "12");
    EXPECT_EQ(view->grid()->tableView()->horizontalHeader()->sectionSize(1), 240);
    EXPECT_EQ(view->viewer().searchText(), "12");
    // Only the suffix is checked, so the number of matches among the 500 loaded rows is left open.
    // Load more is hidden while a search is active.
    EXPECT_TRUE(view->countLabel()->text().endsWith(" matching of 500 loaded"));
    EXPECT_FALSE(view->grid()->loadMoreButton()->isVisible());

    // setText alone is enough to run the search. The detail quotes the text in double quotes.
    view->searchField()->setText("no such words");
    EXPECT_EQ(view->contentTitle(), "No matches found");
    EXPECT_EQ(view->contentDetail(), "No rows match \"no such words\"");
    ASSERT_NE(view->contentButton(), nullptr);
    EXPECT_EQ(view->contentButton()->text(), "Clear Search");
    // The page's button clears the field, and the grid comes back.
    view->contentButton()->click();
    EXPECT_EQ(view->searchField()->text(), "");
    EXPECT_EQ(view->currentContent(), view->grid());

    // The second page brings the count to 1000 of 1234, and the width the user set still holds
    // after new rows arrive.
    view->grid()->loadMoreButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->viewer().isLoading(); }, 20000));
    EXPECT_EQ(view->countLabel()->text(), "1000 of 1234 rows");
    EXPECT_EQ(view->grid()->tableView()->horizontalHeader()->sectionSize(1), 240);
}

TEST_F(DataViewerViewTest, TheSidePanelShowsTheRecordOrTheCellAndFollowsKeys) {
    ASSERT_TRUE(show("orders"));
    // With a table shown but nothing chosen, the side panel is a placeholder titled "Select a
    // row".
    auto* placeholder = view->currentSidePanel();
    EXPECT_NE(placeholder->findChild<QLabel*>("placeholderTitle"), nullptr);
    EXPECT_EQ(placeholder->findChild<QLabel*>("placeholderTitle")->text(), "Select a row");

    // Choosing a whole row shows the record form. Choosing one cell of that row switches to the
    // cell inspector.
    view->viewer().setSelection(DataGridSelection::row(3));
    EXPECT_EQ(view->currentSidePanel(), view->recordForm());
    view->viewer().setSelection(DataGridSelection::cell(3, "customer_id"));
    EXPECT_EQ(view->currentSidePanel(), view->cellInspector());

    // Following the key from the inspector: customers, row 4 (order 3 has customer 1 + 3 % 40).
    emit view->cellInspector()->navigateToForeignKey("customers", "id", 4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->viewer().isLoading(); }, 20000));
    EXPECT_EQ(state.selectedTable()->name, "customers");
    EXPECT_EQ(view->viewer().selection(), DataGridSelection::row(4));
    EXPECT_EQ(view->currentSidePanel(), view->recordForm());
    // Following the key recorded a step, so Back becomes possible.
    EXPECT_TRUE(view->backButton()->isEnabled());

    // Alt+Left goes back to the order's cell.
    QTest::keyClick(view.get(), Qt::Key_Left, Qt::AltModifier);
    // Going back reloads orders, so the wait comes before checking its table and the restored cell
    // selection.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->viewer().isLoading(); }, 20000));
    EXPECT_EQ(state.selectedTable()->name, "orders");
    EXPECT_EQ(view->viewer().selection(), DataGridSelection::cell(3, "customer_id"));
    // After going back, Forward is offered.
    EXPECT_TRUE(view->forwardButton()->isEnabled());
}

// Names, values, search texts and the database's messages are shown as written: Qt would guess
// "<i>zz</i>" to be markup and draw "zz" in italics.
TEST_F(DataViewerViewTest, NamesValuesAndMessagesAreShownAsWritten) {
    // A second file whose table name, column name and value all look like HTML. Refs points at
    // that table, so the follow button's help must quote its name. The shows that follow read this
    // file's schema.
    const std::string path = dir.file("markup.db");
    test::runSql(path, "CREATE TABLE \"<u>under</u>\"(id INTEGER PRIMARY KEY, \"<b>col</b>\" TEXT);"
                       "INSERT INTO \"<u>under</u>\" VALUES (1, '<i>zz</i>');"
                       "CREATE TABLE refs(id INTEGER PRIMARY KEY, under_id REFERENCES \"<u>under</u>\"(id));"
                       "INSERT INTO refs VALUES (1, 1);");
    QSignalSpy finished(&state, &AppState::openFinished);
    state.openDatabase(QString::fromStdString(path));
    ASSERT_TRUE(finished.wait(20000));
    // The label of `where` that shows `literal`, or nullptr.
    auto labelShowing = [](QWidget* where, const QString& literal) -> QLabel* {
        // Only visible labels count, so a hidden label with the same text cannot satisfy a case.
        for (QLabel* label : where->findChildren<QLabel*>())
            if (label->text() == literal && label->isVisible())
                return label;
        return nullptr;
    };

    ASSERT_TRUE(show("<u>under</u>"));
    // Selecting row 1 puts the record form in the side panel, where the column name appears as a
    // label.
    view->viewer().setSelection(DataGridSelection::row(1));
    ASSERT_EQ(view->currentSidePanel(), view->recordForm());
    const struct {
        const char* where;
        QWidget* within;
        QString literal;
    } shown[] = {
        {"the header's table name", view->header(), "<u>under</u>"},
        {"the record's column name", view->recordForm(), "<b>col</b>"},
    };
    for (const auto& c : shown) {
        SCOPED_TRACE(c.where);
        QLabel* label = labelShowing(c.within, c.literal);
        ASSERT_NE(label, nullptr);
        // AutoText would let Qt render the name as markup; plain text keeps the characters as
        // written.
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }

    // The search text, quoted on the page that finds nothing.
    view->searchField()->setText("<i>zz</i>x");
    ASSERT_EQ(view->contentTitle(), "No matches found");
    EXPECT_EQ(view->contentDetail(), "No rows match \"<i>zz</i>x\"");
    // Finds the label that carries the detail on the no-matches page.
    QLabel* detail = labelShowing(view->currentContent(), view->contentDetail());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->textFormat(), Qt::PlainText);
    view->searchField()->clear();

    // The referenced table's name in the help of the record form's key button.
    ASSERT_TRUE(show("refs"));
    view->viewer().setSelection(DataGridSelection::row(1));
    // The follow button exists only for a row whose key has a value, here refs row 1 pointing at
    // id 1.
    auto* follow = view->recordForm()->findChild<QAbstractButton*>("followKeyButton");
    ASSERT_NE(follow, nullptr);
    EXPECT_EQ(test::shownText(follow->toolTip()), "Go to <u>under</u>.id = 1");

    // The database's message, which quotes the table it no longer finds (in the copy the viewer
    // reads).
    ASSERT_TRUE(show("<u>under</u>"));
    // The viewer reads the working copy at databaseURL, so the tables are dropped there; refs goes
    // first, then the table it references.
    ASSERT_TRUE(state.databaseURL());
    test::runSql(*state.databaseURL(), "DROP TABLE refs; DROP TABLE \"<u>under</u>\";");
    view->viewer().loadData();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->viewer().isLoading(); }, 20000));
    ASSERT_EQ(view->contentTitle(), "Error loading data");
    // SQLite's message names the missing table, so the detail carries the markup-like name
    // verbatim.
    EXPECT_TRUE(view->contentDetail().contains("<u>under</u>")) << view->contentDetail().toStdString();
    QLabel* error = labelShowing(view->currentContent(), view->contentDetail());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->textFormat(), Qt::PlainText);
}

namespace {

// `color` laid over the opaque `below`.
QColor over(const QColor& color, const QColor& below) {
    // Standard "over" compositing onto an opaque colour, and the result is opaque. For example,
    // black at alpha 0.25 over white gives 0.75 in each channel.
    const double a = color.alphaF();
    return QColor::fromRgbF(static_cast<float>(color.redF() * a + below.redF() * (1 - a)),
                            static_cast<float>(color.greenF() * a + below.greenF() * (1 - a)),
                            static_cast<float>(color.blueF() * a + below.blueF() * (1 - a)));
}

} // namespace

// The header's lines between its items stay when there is no count, and all its lines, like the
// one under it, are painted in the faint separator colour in either appearance.
TEST_F(DataViewerViewTest, TheHeaderKeepsItsDividersInTheSeparatorColour) {
    // Archive has no rows, so the count is hidden. The two dividers between header items must
    // still be there.
    ASSERT_TRUE(show("archive"));
    ASSERT_FALSE(view->countLabel()->isVisible());
    const QList<QWidget*> lines = view->header()->findChildren<QWidget*>("divider");
    ASSERT_EQ(lines.size(), 2);
    for (const test::AppearanceCase& a : test::appearanceCases) {
        SCOPED_TRACE(a.window.name().toStdString());
        test::showIn(*view, a);
        const QImage image = view->grab().toImage();
        const QColor separator = ui::separatorColor(a.appearance);
        // Header background grey: 0.18 in the dark appearance, 0.94 in the light one. Dividers
        // inside the header blend over it, while headerDivider below the header blends over the
        // window colour.
        const QColor headerBackground = ui::grey(ui::isDark(a.appearance) ? 0.18 : 0.94);
        std::vector<std::pair<const QWidget*, QColor>> expected;
        for (const QWidget* line : lines)
            expected.emplace_back(line, over(separator, headerBackground));
        expected.emplace_back(view->headerDivider(), over(separator, a.window));
        for (const auto& [line, color] : expected) {
            ASSERT_TRUE(line->isVisible());
            // Each line is one pixel thick in its narrower dimension.
            EXPECT_EQ(std::min(line->width(), line->height()), 1);
            // The colour is sampled at each line's centre in the grabbed image. A tolerance of 3
            // per channel absorbs rounding in blending.
            const QPoint centre = line->mapTo(view.get(), line->rect().center());
            const QColor painted = image.pixelColor(centre);
            EXPECT_NEAR(painted.red(), color.red(), 3) << painted.name().toStdString();
            EXPECT_NEAR(painted.green(), color.green(), 3) << painted.name().toStdString();
            EXPECT_NEAR(painted.blue(), color.blue(), 3) << painted.name().toStdString();
        }
    }
}

TEST_F(DataViewerViewTest, TheHeaderKeepsItsHeightWhenTheClearButtonAppears) {
    ASSERT_TRUE(show("orders"));
    // processEvents lets the layout settle before the heights are measured.
    QCoreApplication::processEvents();
    const int height = view->header()->height();
    QTest::keyClicks(view->searchField(), "1");
    QCoreApplication::processEvents();
    QToolButton* shown = nullptr;
    // The clear button is found by its help text. If several match, the last one found is kept.
    for (QToolButton* button : view->header()->findChildren<QToolButton*>())
        if (button->toolTip() == "Clear search")
            shown = button;
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(view->header()->height(), height);
}

// The loading state shows the circular indicator, which turns only while it is on screen.
TEST_F(DataViewerViewTest, LoadingShowsASpinnerThatTurnsOnlyWhileShown) {
    // The table is selected without waiting, so the lines that follow see the loading page while
    // the load runs.
    for (const auto& table : state.schema()->tables)
        if (table.name == "orders")
            state.setSelectedTable(table);
    ASSERT_TRUE(view->viewer().isLoading());
    auto* spinner = view->currentContent()->findChild<ui::Spinner*>();
    ASSERT_NE(spinner, nullptr);
    EXPECT_TRUE(spinner->isVisible());
    EXPECT_TRUE(spinner->isSpinning());
    EXPECT_EQ(spinner->size(), QSize(24, 24));
    EXPECT_EQ(view->contentDetail(), "Loading data...");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->viewer().isLoading(); }, 20000));
    // Once loaded, the grid replaces the loading page, and the spinner is both hidden and stopped.
    EXPECT_EQ(view->currentContent(), view->grid());
    EXPECT_FALSE(spinner->isVisible());
    EXPECT_FALSE(spinner->isSpinning());
}
