#include "shell/MainWindow.h"

#include "app/AppState.h"
#include "canvas/ERDCanvasView.h"
#include "canvas/MinimapView.h"
#include "canvas/ZoomControlsView.h"
#include "data/views/DataGridView.h"
#include "data/views/DataViewerView.h"
#include "layout/DiagramLayout.h"
#include "shell/ChangesPanel.h"
#include "shell/ExportSheetView.h"
#include "shell/FocusBar.h"
#include "shell/LoadingOverlay.h"
#include "shell/PrintPreviewView.h"
#include "shell/SidebarView.h"
#include "shell/SourceIndicator.h"
#include "shell/StatusBarView.h"
#include "shell/TableDetailPane.h"
#include "shell/WelcomeView.h"
#include "support/TestDatabase.h"
#include "support/TestSchema.h"
#include "ui/Palette.h"
#include "ui/SchemaTexts.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

using namespace ketterly;
using ketterly::test::TempDir;

namespace {

// Three tables: order_items -> orders -> customers.
constexpr const char* shopSql =
    "CREATE TABLE customers(id INTEGER PRIMARY KEY, name TEXT);"
    "CREATE TABLE orders(id INTEGER PRIMARY KEY, customer_id INTEGER "
    "REFERENCES customers(id), placed_at TEXT);"
    "CREATE TABLE order_items(id INTEGER PRIMARY KEY, order_id INTEGER REFERENCES "
    "orders(id), note TEXT REFERENCES orders(id));";

} // namespace

class MainWindowTest : public ::testing::Test {
  protected:
    bool open(const std::string& path) {
        QSignalSpy finished(&state, &AppState::openFinished);
        openPath(path);
        return finished.wait(20000) && finished.first().first().toBool();
    }
    void openPath(const std::string& path) {
        window.handleDroppedURL(QUrl::fromLocalFile(QString::fromStdString(path)));
    }
    std::string shop() {
        const std::string path = dir.file("shop.db");
        if (!test::fileExists(path))
            test::runSql(path, shopSql);
        return path;
    }
    // Drops `urls` on the widget as a file manager would; whether the drop was accepted.
    static bool drop(QWidget* target, const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        const QPoint point = target->rect().center();
        QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDropEvent dropped(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
        return dropped.isAccepted();
    }
    // Opens `path` in the shown window and waits for the canvas's first fit, which moves the view
    // from where an open leaves it (the diagram's origin in the corner) to frame the diagram.
    bool openFitted(const std::string& path) {
        QSignalSpy moved(&state, &AppState::panOffsetChanged);
        return open(path) && QTest::qWaitFor([&] { return !moved.isEmpty(); }, 10000);
    }
    // Writes the diagram to `target` through the export sheet in `format`; whether it was written.
    bool exportThroughSheet(ExportFormat format, const QString& target) {
        window.exportDiagram();
        ExportSheetView* sheet = window.exportSheet();
        if (!sheet)
            return false;
        sheet->formatButton(format)->click();
        QSignalSpy finished(sheet, &ExportSheetView::writeFinished);
        sheet->writeExportFile(target);
        return finished.wait(20000) && finished.last().first().toString().isEmpty();
    }
    // Waits until the canvas's animations (the view's travel, the nodes' moves) have ended.
    bool settled() {
        return QTest::qWaitFor([&] { return !window.canvas()->isAnimating(); }, 10000);
    }

    TempDir dir;
    AppState state;
    MainWindow window{state};
};

TEST_F(MainWindowTest, ShowsTheWelcomeScreenUntilADocumentIsOpen) {
    window.show();
    EXPECT_FALSE(window.showsDocument());
    EXPECT_TRUE(window.welcome()->isVisible());
    EXPECT_FALSE(window.sourceIndicator()->isVisible());
    EXPECT_EQ(window.windowTitle(), "Ketterly");

    ASSERT_TRUE(open(shop()));
    EXPECT_TRUE(window.showsDocument());
    EXPECT_FALSE(window.welcome()->isVisible());
    EXPECT_EQ(window.windowTitle(), "shop.db");
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.sourceIndicator()->isVisible(); }, 2000));
    EXPECT_EQ(window.sourceIndicator()->name(), "shop.db");
    EXPECT_FALSE(window.sourceIndicator()->isModelsFolder());
}

TEST_F(MainWindowTest, TheSidebarListsTheTablesAndSharesTheSelection) {
    window.show();
    ASSERT_TRUE(open(shop()));
    SidebarView* sidebar = window.sidebar();
    EXPECT_EQ(sidebar->header()->text(), "Tables (3)");
    QListView* list = sidebar->list();
    ASSERT_EQ(list->model()->rowCount(), 3);
    EXPECT_EQ(list->model()->index(0, 0).data().toString(), "customers");
    EXPECT_EQ(list->currentIndex().row(), 0); // an open selects the first table
    EXPECT_TRUE(window.detailPane()->isVisible());

    list->setCurrentIndex(list->model()->index(2, 0));
    EXPECT_EQ(state.selectedTable()->name, "orders");
    state.setSelectedTable(state.schema()->tables[1]);
    EXPECT_EQ(list->selectionModel()->selectedRows().first().row(), 1);

    state.setSelectedTable(std::nullopt);
    EXPECT_TRUE(list->selectionModel()->selectedRows().isEmpty());
    EXPECT_FALSE(window.detailPane()->isVisible());
}

TEST_F(MainWindowTest, RowTextsAndHelpTexts) {
    EXPECT_EQ(TableRowDelegate::foreignKeysHelp(1), "Has 1 foreign key");
    EXPECT_EQ(TableRowDelegate::foreignKeysHelp(2), "Has 2 foreign keys");
    EXPECT_EQ(TableRowDelegate::foreignKeysHelp(0), "Has 0 foreign keys");

    window.show();
    test::runSql(dir.file("one.db"), "CREATE TABLE solo(only_column);");
    ASSERT_TRUE(open(dir.file("one.db")));
    EXPECT_EQ(window.statusBarView()->tablesText(), "1 Tables");
    EXPECT_EQ(ui::columnCountText(state.schema()->tables.at(0)), "1 columns");
    EXPECT_EQ(window.statusBarView()->directionPicker()->toolTip(), "Layout Direction: Top to Bottom");
}

TEST_F(MainWindowTest, TheArrowOfARowWithKeysTellsHowMany) {
    window.resize(1000, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(open(shop()));
    QListView* list = window.sidebar()->list();
    auto helpAt = [&](int row, bool onArrow) {
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        const QPoint point = onArrow ? QPoint(rect.right() - 12, rect.center().y()) : rect.center();
        QToolTip::hideText();
        (void)QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000);
        QHelpEvent help(QEvent::ToolTip, point, list->viewport()->mapToGlobal(point));
        QApplication::sendEvent(list->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // Rows: customers (no key), order_items (two), orders (one).
    EXPECT_EQ(helpAt(0, true), "");
    EXPECT_EQ(helpAt(1, true), "Has 2 foreign keys");
    EXPECT_EQ(helpAt(2, true), "Has 1 foreign key");
    EXPECT_EQ(helpAt(2, false), ""); // the help belongs to the arrow
    QToolTip::hideText();
}

TEST_F(MainWindowTest, AnEmptySchemaShowsZeroEverywhere) {
    window.show();
    test::runSql(dir.file("empty.db"), "CREATE VIEW summary AS SELECT 1 AS one;");
    ASSERT_TRUE(open(dir.file("empty.db")));
    EXPECT_TRUE(window.showsDocument());
    EXPECT_EQ(window.sidebar()->header()->text(), "Tables (0)");
    EXPECT_EQ(window.statusBarView()->tablesText(), "0 Tables");
    EXPECT_EQ(window.statusBarView()->relationshipsText(), "0 Relationships");
    EXPECT_TRUE(window.statusBarView()->legend()->counts().empty());
    EXPECT_FALSE(window.detailPane()->isVisible());
}

TEST_F(MainWindowTest, TheStatusBarCountsAndTheLegendFollowTheSchema) {
    window.show();
    ASSERT_TRUE(open(shop()));
    EXPECT_EQ(window.statusBarView()->tablesText(), "3 Tables");
    EXPECT_EQ(window.statusBarView()->relationshipsText(),
              QString::number(state.schema()->relationships.size()) + " Relationships");
    int counted = 0;
    TableColor previous = TableColor::pink;
    for (const auto& [color, count] : window.statusBarView()->legend()->counts()) {
        EXPECT_GT(count, 0);
        EXPECT_GE(static_cast<int>(color), static_cast<int>(previous)); // pink, yellow, blue, green
        previous = color;
        counted += count;
    }
    EXPECT_EQ(counted, 3);
}

TEST_F(MainWindowTest, DropsOpenTheFirstItemFoldersAsModelsAndMissingPathsAsDatabases) {
    window.show();
    ASSERT_TRUE(open(shop()));

    // Three files: only the first opens.
    test::runSql(dir.file("first.db"), "CREATE TABLE alpha(id);");
    test::runSql(dir.file("second.db"), "CREATE TABLE beta(id);");
    QSignalSpy finished(&state, &AppState::openFinished);
    EXPECT_TRUE(drop(window.sidebar()->list()->viewport(),
                     {QUrl::fromLocalFile(QString::fromStdString(dir.file("first.db"))),
                      QUrl::fromLocalFile(QString::fromStdString(dir.file("second.db"))),
                      QUrl::fromLocalFile(QString::fromStdString(dir.file("shop.db")))}));
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(state.schema()->fileName, "first.db");
    // Any other open the drop asked for, at once or by a posted event, would be loading now.
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(state.isLoading());
    EXPECT_EQ(finished.size(), 1);

    // An empty list is refused and changes nothing.
    EXPECT_FALSE(drop(window.canvas(), {}));

    // A folder named like a database is a models folder.
    const std::string folder = dir.file("Models.db");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    test::writeFile(folder + "/Item.swift", "@Model\nfinal class Item {\n    var name: String\n}\n");
    finished.clear();
    EXPECT_TRUE(drop(window.canvas(), {QUrl::fromLocalFile(QString::fromStdString(folder))}));
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(state.sourceType(), SourceType::modelsFolder);
    EXPECT_TRUE(window.sourceIndicator()->isModelsFolder());
    EXPECT_EQ(state.schema()->tables.at(0).name, "Item");

    // Nothing at the path: the database open reports it.
    finished.clear();
    EXPECT_TRUE(drop(window.canvas(), {QUrl::fromLocalFile(QString::fromStdString(dir.file("gone.db")))}));
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_FALSE(finished.first().first().toBool());
    EXPECT_TRUE(state.errorMessage().has_value());
    EXPECT_EQ(state.schema()->tables.at(0).name, "Item"); // the document stays
}

TEST_F(MainWindowTest, TheWelcomeScreenHandsItsDropAndButtonsToTheWindow) {
    window.show();
    QSignalSpy finished(&state, &AppState::openFinished);
    EXPECT_TRUE(drop(window.welcome(), {QUrl::fromLocalFile(QString::fromStdString(shop()))}));
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_TRUE(window.showsDocument());

    window.welcome()->openFolderRequested();
    auto* panel = window.findChild<QFileDialog*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->windowTitle(), "Open Models Folder");
    EXPECT_EQ(panel->fileMode(), QFileDialog::Directory);
    panel->reject();
}

TEST_F(MainWindowTest, CtrlOAsksForThePanelWithOrWithoutADocumentAndEachRequestShowsOne) {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto panels = [&] {
        int visible = 0;
        for (auto* panel : window.findChildren<QFileDialog*>())
            if (panel->isVisible() && panel->windowTitle() == "Open SQLite Database")
                ++visible;
        return visible;
    };
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    EXPECT_FALSE(state.showOpenPanel()); // the window took the request
    EXPECT_EQ(panels(), 1);
    auto* panel = window.findChild<QFileDialog*>();
    EXPECT_EQ(panel->nameFilters().first(), "SQLite databases (*.sqlite *.db *.sqlite3 *.store)");
    EXPECT_EQ(panel->fileMode(), QFileDialog::ExistingFile);

    // The panel leaves the window usable: Ctrl+O on it again shows a second panel.
    EXPECT_EQ(panel->windowModality(), Qt::NonModal);
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(panels(), 2);
    state.setShowOpenPanel(true); // a third request, as the welcome screen's button makes it
    EXPECT_EQ(panels(), 3);
    for (auto* open : window.findChildren<QFileDialog*>())
        open->reject();

    ASSERT_TRUE(open(shop()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the closed panels go
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(panels(), 1);
    for (auto* open : window.findChildren<QFileDialog*>())
        open->reject();
}

TEST_F(MainWindowTest, AFailedOpenShowsTheAlertAndOkClearsTheMessage) {
    window.show();
    test::writeFile(dir.file("notes.db"), "just some text, not a database");
    EXPECT_FALSE(open(dir.file("notes.db")));
    auto* alert = window.findChild<QMessageBox*>();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->windowTitle(), "Error");
    EXPECT_EQ(alert->text().toStdString(), *state.errorMessage());
    EXPECT_EQ(alert->textFormat(), Qt::PlainText); // the message may quote a name
    alert->button(QMessageBox::Ok)->click();
    EXPECT_FALSE(state.errorMessage());
}

TEST_F(MainWindowTest, ADirectionChangeLaysOutAgainAndEndsFittedAndResetGoesHome) {
    window.resize(1200, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(openFitted(shop()));
    const auto before = state.schema()->tables;

    QSignalSpy relaid(&state, &AppState::relayoutFinished);
    window.statusBarView()->directionButton(LayoutDirection::leftToRight)->click();
    EXPECT_EQ(state.layoutDirection(), LayoutDirection::leftToRight);
    ASSERT_TRUE(relaid.wait(10000));
    ASSERT_TRUE(window.canvas()->viewSpring()); // the fit follows along the relayout's slower spring
    EXPECT_EQ(*window.canvas()->viewSpring(), (ui::Spring{0.5, 0.8}));
    EXPECT_NE(state.schema()->tables, before); // laid out again, as columns
    EXPECT_EQ(window.statusBarView()->directionPicker()->toolTip(), "Layout Direction: Left to Right");
    ASSERT_TRUE(settled());
    const double zoom = state.zoomLevel();
    const Size pan = state.panOffset();
    window.canvas()->fitToView(window.canvas()->size());
    EXPECT_DOUBLE_EQ(state.zoomLevel(), zoom);
    EXPECT_NEAR(state.panOffset().width, pan.width, 1e-6);
    EXPECT_NEAR(state.panOffset().height, pan.height, 1e-6);

    for (auto* button : window.zoomControls()->findChildren<QAbstractButton*>())
        if (button->toolTip().startsWith("Reset"))
            button->click();
    ASSERT_TRUE(settled());
    EXPECT_DOUBLE_EQ(state.zoomLevel(), 1.0);
    EXPECT_EQ(state.panOffset(), (Size{0, 0}));
}

// View > Table Detail: three exclusive items with shortcuts of their own. A choice lays the diagram
// out again for the new node sizes and fits it, as a change of direction does, and the canvas and
// the export take the new sizes.
TEST_F(MainWindowTest, TableDetailChoosesWhatTheNodesShowAndLaysTheDiagramOutAgain) {
    window.resize(1200, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(openFitted(shop()));

    QAction* all = window.tableDetailItem(TableDetail::all);
    QAction* keys = window.tableDetailItem(TableDetail::keys);
    QAction* names = window.tableDetailItem(TableDetail::none);
    auto* menu = qobject_cast<QMenu*>(all->parent());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), "Table Detail");
    QMenu* view = nullptr;
    for (QAction* item : window.menuBar()->actions())
        if (item->text() == "&View")
            view = item->menu();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->actions().contains(menu->menuAction()));
    EXPECT_EQ(menu->actions(), (QList<QAction*>{all, keys, names}));
    EXPECT_EQ(all->text(), "All Columns");
    EXPECT_EQ(keys->text(), "Keys Only");
    EXPECT_EQ(names->text(), "Names Only");
    EXPECT_TRUE(all->isChecked());
    // Each item's shortcut is its own: no other action of the window answers to it.
    for (QAction* item : {all, keys, names}) {
        ASSERT_FALSE(item->shortcut().isEmpty()) << item->text().toStdString();
        for (QAction* other : window.findChildren<QAction*>()) {
            if (other != item) {
                EXPECT_FALSE(other->shortcuts().contains(item->shortcut()))
                    << item->text().toStdString() << " and " << other->text().toStdString();
            }
        }
    }

    state.updateTablePosition("customers", 3000, 3000); // as a drag leaves it
    QSignalSpy relaid(&state, &AppState::relayoutFinished);
    keys->trigger();
    EXPECT_EQ(state.tableDetail(), TableDetail::keys);
    EXPECT_TRUE(keys->isChecked());
    EXPECT_FALSE(all->isChecked());
    EXPECT_TRUE(state.tablePositions().empty());
    ASSERT_TRUE(relaid.wait(10000));
    ASSERT_TRUE(window.canvas()->viewSpring()); // fitted along the relayout's spring
    EXPECT_EQ(*window.canvas()->viewSpring(), (ui::Spring{0.5, 0.8}));
    ASSERT_TRUE(settled());
    const double zoom = state.zoomLevel();
    window.canvas()->fitToView(window.canvas()->size());
    EXPECT_DOUBLE_EQ(state.zoomLevel(), zoom);

    relaid.clear();
    QTest::keySequence(&window, names->shortcut());
    EXPECT_EQ(state.tableDetail(), TableDetail::none);
    EXPECT_TRUE(names->isChecked());
    ASSERT_TRUE(relaid.wait(10000));
    ASSERT_TRUE(settled());

    // orders is its 48-high header now: 20 points below its centre is on it, 40 points (inside
    // the 114 high node of every row) is the background between the layers.
    const Point orders = test::tableNamed(*state.schema(), "orders").position;
    const auto viewPoint = [&](double dy) {
        return (QPointF(orders.x, orders.y + dy) * window.canvas()->effectiveZoom() +
                window.canvas()->effectiveOffset())
            .toPoint();
    };
    QTest::mouseClick(window.canvas(), Qt::LeftButton, {}, viewPoint(20));
    ASSERT_TRUE(state.selectedTable());
    EXPECT_EQ(state.selectedTable()->name, "orders");
    QTest::mouseClick(window.canvas(), Qt::LeftButton, {}, viewPoint(40));
    EXPECT_FALSE(state.selectedTable());

    // The picture is as large as the nodes drawn: the bounds and 50 points on every side.
    const QString target = QString::fromStdString(dir.file("names.png"));
    ASSERT_TRUE(exportThroughSheet(ExportFormat::png, target));
    const Rect bounds = diagramBounds(state.displayedTables(), TableDetail::none);
    EXPECT_EQ(QImage(target).height(), 2 * (bounds.height + 100));
    EXPECT_EQ(bounds.height, 3 * 48 + 2 * 180 + 100);
}

TEST_F(MainWindowTest, TheFilterFindsTablesByNameOrColumnAndEnterRevealsTheTable) {
    window.resize(1000, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(openFitted(shop()));
    const std::size_t drawn = window.canvas()->displayedTables().size();

    QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
    QLineEdit* filter = window.sidebar()->filterField();
    EXPECT_TRUE(filter->hasFocus());
    QTest::keyClicks(filter, "ORDER");
    EXPECT_EQ(window.sidebar()->header()->text(), "Tables (2 of 3)");
    EXPECT_EQ(window.sidebar()->list()->model()->rowCount(), 2);
    EXPECT_EQ(window.canvas()->displayedTables().size(), drawn); // the diagram keeps every table
    EXPECT_EQ(state.selectedTable()->name, "customers");         // filtered out, still selected

    // Far off screen, Enter selects the first row shown and pans to it, keeping the zoom.
    state.setPanOffset({-20000, -20000});
    const double zoom = state.zoomLevel();
    QTest::keyClick(filter, Qt::Key_Return);
    EXPECT_EQ(state.selectedTable()->name, "order_items");
    ASSERT_TRUE(settled());
    EXPECT_DOUBLE_EQ(state.zoomLevel(), zoom);
    EXPECT_NE(state.panOffset(), (Size{-20000, -20000}));
    EXPECT_FALSE(window.canvas()->revealTable(state.selectedTable()->id)); // now in view

    // A table found only through a column shows that column under its row, a line taller.
    filter->clear();
    QTest::keyClicks(filter, "Customer");
    EXPECT_EQ(window.sidebar()->header()->text(), "Tables (2 of 3)");
    QListView* list = window.sidebar()->list();
    ASSERT_EQ(list->model()->rowCount(), 2);
    const QModelIndex customers = list->model()->index(0, 0), orders = list->model()->index(1, 0);
    EXPECT_EQ(customers.data().toString(), "customers");
    EXPECT_EQ(customers.data(TableListModel::MatchedColumnsRole).toString(), ""); // found by its name
    EXPECT_EQ(orders.data(TableListModel::MatchedColumnsRole).toString(), "customer_id");
    EXPECT_GT(list->visualRect(orders).height(), list->visualRect(customers).height());

    // Escape empties the filter and keeps the keyboard there.
    QTest::keyClick(filter, Qt::Key_Escape);
    EXPECT_EQ(filter->text(), "");
    EXPECT_EQ(state.tableFilter(), "");
    EXPECT_TRUE(filter->hasFocus());
    EXPECT_EQ(window.sidebar()->header()->text(), "Tables (3)");
}

TEST_F(MainWindowTest, TheZoomControlsKeepToTheCanvasCornerWhenTheyGrow) {
    window.resize(1000, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(open(shop()));
    ZoomControlsView* controls = window.zoomControls();
    const QWidget* area = controls->parentWidget();
    auto cornered = [&] {
        return controls->geometry().right() + 1 + 16 == area->width() &&
               controls->geometry().bottom() + 1 + 16 == area->height() &&
               controls->size() == controls->sizeHint();
    };
    EXPECT_TRUE(QTest::qWaitFor(cornered, 2000));
    const int narrow = controls->width();
    for (auto* button : controls->findChildren<QAbstractButton*>())
        if (button->toolTip().startsWith("Marquee Zoom"))
            button->click();
    ASSERT_TRUE(window.canvas()->isMarqueeZoomActive());
    EXPECT_TRUE(QTest::qWaitFor([&] { return controls->width() > narrow && cornered(); }, 2000)); // "Select"
}

// View › Show Minimap, on at first: the minimap shows 16 points in from the canvas's bottom-left
// corner while the diagram does not fit the view, and the choice holds for the next window.
TEST_F(MainWindowTest, ShowMinimapTogglesTheMinimapAndTheNextWindowRemembersIt) {
    window.resize(1000, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(openFitted(shop()));
    ASSERT_TRUE(settled());
    MinimapView* minimap = window.minimap();
    QAction* item = window.showMinimapItem();
    QMenu* view = nullptr;
    for (QAction* menu : window.menuBar()->actions())
        if (menu->text() == "&View")
            view = menu->menu();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->actions().contains(item));
    EXPECT_EQ(item->text(), "Show Minimap");
    EXPECT_TRUE(item->isCheckable());
    EXPECT_TRUE(item->isChecked());
    EXPECT_FALSE(minimap->isVisible()) << "fitted, every table is in view";

    state.setZoomLevel(3);
    ASSERT_TRUE(minimap->isVisible());
    const QWidget* area = minimap->parentWidget();
    EXPECT_EQ(minimap->geometry().left(), 16);
    EXPECT_EQ(minimap->geometry().bottom() + 1 + 16, area->height());
    EXPECT_EQ(minimap->size(), minimap->sizeHint());
    EXPECT_FALSE(minimap->geometry().intersects(window.zoomControls()->geometry()));
    // A drawing of another shape: the minimap takes its new size, in the same corner, narrowed to
    // leave 16 points on either side of the zoom controls.
    const QSize before = minimap->size();
    state.updateTablePosition("customers", 3000, 0);
    const auto room = [&] { return area->width() - window.zoomControls()->width() - 3 * 16; };
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QSize hint = minimap->sizeHint();
            return hint != before && minimap->size() == QSize(std::min(hint.width(), room()), hint.height());
        },
        2000));
    EXPECT_EQ(minimap->geometry().left(), 16);
    EXPECT_EQ(minimap->geometry().bottom() + 1 + 16, area->height());

    item->trigger();
    EXPECT_FALSE(item->isChecked());
    EXPECT_FALSE(minimap->isVisible());
    {
        AppState otherState;
        MainWindow next(otherState);
        EXPECT_FALSE(next.showMinimapItem()->isChecked());
        EXPECT_FALSE(next.minimap()->isWanted());
        next.showMinimapItem()->trigger();
        EXPECT_TRUE(next.minimap()->isWanted());
    }
    AppState thirdState;
    MainWindow third(thirdState);
    EXPECT_TRUE(third.showMinimapItem()->isChecked());

    item->trigger();
    EXPECT_TRUE(minimap->isVisible());
}

TEST_F(MainWindowTest, TheOpenMenuOffersBothKindsOfDocument) {
    QToolButton* button = window.openMenuButton();
    EXPECT_EQ(button->text(), "Open");
    EXPECT_EQ(button->toolTip(), "Open Database or Models Folder");
    ASSERT_NE(button->menu(), nullptr);
    const auto actions = button->menu()->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), "Open Database...");
    EXPECT_EQ(actions[1]->text(), "Open Models Folder...");
    window.show();
    actions[1]->trigger();
    auto* panel = window.findChild<QFileDialog*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->windowTitle(), "Open Models Folder");
    panel->reject();
}

// The veil turns on the UI thread while the load runs on its own: a large schema keeps it
// turning, which it could not if the load held the UI thread.
TEST_F(MainWindowTest, TheLoadingVeilKeepsTurningWhileALargeSchemaLoads) {
    window.show();
    // Hubs, chains of eight and a few mutual pairs: about a second of loading and layout here.
    std::string sql = "BEGIN;";
    for (int i = 0; i < 2000; ++i) {
        sql += "CREATE TABLE t" + std::to_string(i) + "(id INTEGER PRIMARY KEY, a TEXT, b TEXT";
        if (i >= 40)
            sql += ", hub_id INTEGER REFERENCES t" + std::to_string(i % 40) + "(id)";
        if (i >= 40 && i % 8 != 0)
            sql += ", previous_id INTEGER REFERENCES t" + std::to_string(i - 1) + "(id)";
        if (i >= 40 && i % 97 == 0)
            sql += ", partner_id INTEGER REFERENCES t" + std::to_string(i + 1) + "(id)";
        sql += ");";
    }
    sql += "COMMIT;";
    test::runSql(dir.file("large.db"), sql);

    QSignalSpy finished(&state, &AppState::openFinished);
    QElapsedTimer clock;
    clock.start();
    openPath(dir.file("large.db"));
    EXPECT_TRUE(window.loadingOverlay()->isVisible());
    EXPECT_EQ(window.loadingOverlay()->geometry(), window.rect()); // the toolbar included
    int turns = 0;
    (void)QTest::qWaitFor(
        [&] {
            turns = window.loadingOverlay()->turns();
            return !finished.isEmpty();
        },
        60000);
    ASSERT_FALSE(finished.isEmpty());
    ASSERT_TRUE(finished.first().first().toBool());
    // Twelve steps a second; a third of them is plenty on a busy machine, none if the UI thread hung.
    const qint64 elapsed = clock.elapsed();
    EXPECT_GE(turns, std::max<qint64>(1, elapsed * 12 / 1000 / 3)) << elapsed << " ms";
    EXPECT_FALSE(window.loadingOverlay()->isVisible());
}

TEST_F(MainWindowTest, TheWindowFollowsTheAppearanceLive) {
    window.resize(1000, 700);
    window.show();
    ASSERT_TRUE(open(shop()));
    StatusBarView* bar = window.statusBarView();
    auto barBackground = [&] { return bar->grab().toImage().pixelColor(bar->width() / 2, 3); };
    auto headerColour = [&] { return window.sidebar()->header()->palette().color(QPalette::WindowText); };
    const QPalette original = QApplication::palette();
    EXPECT_GT(barBackground().lightnessF(), 0.5);
    EXPECT_EQ(headerColour(), ui::secondaryTextColor(Appearance::light));

    QPalette dark = original;
    dark.setColor(QPalette::Window, QColor(40, 40, 43));
    dark.setColor(QPalette::WindowText, QColor(235, 235, 240));
    QApplication::setPalette(dark);
    QApplication::processEvents(); // the change reaches the widgets as posted events
    EXPECT_LT(barBackground().lightnessF(), 0.5);
    EXPECT_EQ(headerColour(), ui::secondaryTextColor(Appearance::dark));

    QApplication::setPalette(original);
    QApplication::processEvents();
    EXPECT_GT(barBackground().lightnessF(), 0.5);
}

TEST_F(MainWindowTest, ExportIsOfferedOnlyForADiagramShown) {
    window.show();
    auto* bar = window.findChild<QToolBar*>("mainToolBar");
    ASSERT_NE(bar, nullptr);
    auto* action = window.exportAction();
    EXPECT_EQ(action->toolTip(), "Export Diagram as Image");
    EXPECT_EQ(action->text(), "Export");
    const auto actions = bar->actions();
    const auto at = actions.indexOf(action);
    ASSERT_GT(at, 0);
    QAction* divider = actions[at - 1];
    EXPECT_TRUE(divider->isSeparator());

    window.exportDiagram(); // nothing to draw yet
    EXPECT_EQ(window.exportSheet(), nullptr);
    EXPECT_FALSE(action->isVisible());
    ASSERT_TRUE(open(shop()));
    EXPECT_TRUE(action->isVisible());
    EXPECT_TRUE(divider->isVisible());
    state.setViewMode(ViewMode::data);
    EXPECT_FALSE(action->isVisible());
    EXPECT_FALSE(divider->isVisible());
    state.setViewMode(ViewMode::erd);
    EXPECT_TRUE(action->isVisible());
    EXPECT_TRUE(divider->isVisible());
}

TEST_F(MainWindowTest, TheExportSheetSuggestsANameWritesTheChosenFormatAndReportsFailures) {
    window.show();
    ASSERT_TRUE(open(shop()));
    window.exportAction()->trigger();
    ExportSheetView* sheet = window.exportSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->exportFormat(), ExportFormat::png);
    EXPECT_TRUE(sheet->formatButton(ExportFormat::png)->isChecked());
    EXPECT_LE(sheet->previewView()->width(), 500);
    EXPECT_LE(sheet->previewView()->height(), 300);
    EXPECT_TRUE(sheet->saveButton()->isDefault());

    // The dialog follows the format chosen when Save is pressed.
    sheet->formatButton(ExportFormat::jpeg)->click();
    EXPECT_EQ(sheet->exportFormat(), ExportFormat::jpeg);
    sheet->saveButton()->click();
    QFileDialog* dialog = sheet->saveDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->nameFilters(), QStringList{"JPEG (*.jpg)"});
    EXPECT_EQ(dialog->defaultSuffix(), "jpg");
    EXPECT_TRUE(dialog->selectedFiles().value(0).endsWith("/shop.db_erd.jpg"))
        << dialog->selectedFiles().value(0).toStdString();
    dialog->reject();
    EXPECT_TRUE(sheet->isVisible()); // a cancelled dialog leaves the sheet open

    // A failed write: the alert says why and the sheet stays.
    QSignalSpy finished(sheet, &ExportSheetView::writeFinished);
    const QString blocked = QString::fromStdString(dir.file("shop.db")) + "/inside.png";
    sheet->writeExportFile(blocked);
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_TRUE(finished.last().first().toString().contains("inside.png"));
    auto* alert = sheet->findChild<QMessageBox*>();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), finished.last().first().toString());
    EXPECT_EQ(alert->textFormat(), Qt::PlainText); // the message quotes the path
    alert->button(QMessageBox::Ok)->click();
    EXPECT_TRUE(sheet->isVisible());

    // A good one writes the format chosen now and closes the sheet.
    sheet->formatButton(ExportFormat::pdf)->click();
    const QString target = QString::fromStdString(dir.file("picture.pdf"));
    sheet->writeExportFile(target);
    EXPECT_FALSE(sheet->saveButton()->isEnabled()); // busy while the worker writes
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_TRUE(finished.last().first().toString().isEmpty());
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(test::readFile(target.toStdString()).starts_with("%PDF-"));
}

// A big diagram's sheet shows at once and draws its preview on a worker: the picture a preview drawn
// on this thread is, once it arrives.
TEST_F(MainWindowTest, TheExportSheetOfABigDiagramDrawsItsPreviewOnAWorker) {
    window.show();
    std::string sql;
    for (std::size_t i = 0; i < ExportSheetView::previewOnWorkerTables; ++i)
        sql += "CREATE TABLE t" + std::to_string(i) + "(id INTEGER PRIMARY KEY, up INTEGER REFERENCES t" +
               std::to_string(i / 3) + "(id), note TEXT);";
    const std::string big = dir.file("big.db");
    test::runSql(big, sql);
    ASSERT_TRUE(open(big));
    window.exportDiagram();
    ExportSheetView* sheet = window.exportSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(sheet->previewImage().isNull());
    QSignalSpy drawn(sheet, &ExportSheetView::previewDrawn);
    ASSERT_TRUE(drawn.wait(60000));

    DatabaseSchema shown = *state.schema();
    shown.tables = state.displayedTables();
    const ExportDrawing drawing(std::move(shown), state.tableDetail(), ui::appearanceOf(window.palette()),
                                state.layoutDirection());
    const QImage expected = drawing.preview(ExportSheetView::previewBox * 2);
    EXPECT_EQ(sheet->previewImage().size(), expected.size());
    EXPECT_EQ(sheet->previewView()->size(), (QSizeF(expected.size()) / 2).toSize());
    EXPECT_TRUE(sheet->previewImage() == expected);
}

TEST_F(MainWindowTest, TheExportSheetPreviewsAndWritesTheTextFormats) {
    window.show();
    ASSERT_TRUE(open(shop()));
    state.setLayoutDirection(LayoutDirection::leftToRight);
    window.exportDiagram();
    ExportSheetView* sheet = window.exportSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(sheet->textPreview()->isVisible());
    // A text format shows its first lines in place of the picture, and a picture brings it back.
    sheet->formatButton(ExportFormat::dot)->click();
    EXPECT_TRUE(sheet->textPreview()->isVisible());
    EXPECT_FALSE(sheet->previewView()->isVisible());
    const QString preview = sheet->textPreview()->toPlainText();
    sheet->formatButton(ExportFormat::svg)->click();
    EXPECT_FALSE(sheet->textPreview()->isVisible());
    EXPECT_TRUE(sheet->previewView()->isVisible());

    // The preview is the start of the file written, in the window's direction.
    const QString target = QString::fromStdString(dir.file("shop.dot"));
    ASSERT_TRUE(exportThroughSheet(ExportFormat::dot, target));
    const QString text = QString::fromStdString(test::readFile(target.toStdString()));
    const QStringList lines = text.split('\n');
    ASSERT_GT(lines.size(), 2);
    EXPECT_EQ(lines[1], "  graph [rankdir=LR]");
    // (The text box keeps no final line break.)
    if (lines.size() > ExportSheetView::previewLines + 1)
        EXPECT_EQ(preview.trimmed(), lines.mid(0, ExportSheetView::previewLines).join('\n') + "\n\u2026");
    else
        EXPECT_EQ(preview.trimmed(), text.trimmed());
    for (const TableSchema& table : state.schema()->tables)
        EXPECT_TRUE(text.contains("\"" + QString::fromStdString(table.name) + "\" [label=")) << table.name;

    // Many tables: only the first lines.
    DatabaseSchema many;
    for (int i = 0; i < 100; ++i)
        many.tables.push_back(test::tableWithKeys("t" + std::to_string(i)));
    const QString cut = textExportPreview(ExportDrawing(many, TableDetail::all, Appearance::light),
                                          TextFormat::mermaid, ExportSheetView::previewLines);
    EXPECT_EQ(cut.count('\n'), ExportSheetView::previewLines + 1);
    EXPECT_TRUE(cut.endsWith("\n\u2026\n"));
}

TEST_F(MainWindowTest, TheExportSheetOffersScalesThatTheFormatHolds) {
    window.show();
    ASSERT_TRUE(open(shop()));
    window.exportDiagram();
    ExportSheetView* sheet = window.exportSheet();
    ASSERT_NE(sheet, nullptr);
    using Scale = ExportSheetView::ScaleChoice;
    const auto pixels = [&](double scale) {
        const ExportDrawing drawing(*state.schema(), TableDetail::all, Appearance::light);
        const QSize size = drawing.pixelSize(scale);
        return QStringLiteral("%1 \u00d7 %2 pixels")
            .arg(QLocale::system().toString(size.width()), QLocale::system().toString(size.height()));
    };
    // PNG at 2× by default, the size under the choice following it.
    EXPECT_TRUE(sheet->scaleRow()->isVisible());
    EXPECT_TRUE(sheet->scaleButton(Scale::twice)->isChecked());
    EXPECT_EQ(sheet->scaleButton(Scale::half)->text(), "\u00bd\u00d7");
    EXPECT_TRUE(sheet->scaleButton(Scale::fit)->text().startsWith("Fit 16"));
    EXPECT_EQ(sheet->pixelSizeLabel()->text(), pixels(2));
    sheet->scaleButton(Scale::half)->click();
    EXPECT_EQ(sheet->exportScale(), 0.5);
    EXPECT_EQ(sheet->pixelSizeLabel()->text(), pixels(0.5));
    sheet->scaleButton(Scale::fit)->click(); // a small diagram fits at 2×
    EXPECT_EQ(sheet->exportScale(), 2);
    EXPECT_FALSE(sheet->scaleNote()->isVisible());
    // Only pictures of pixels have a scale.
    for (ExportFormat format : {ExportFormat::pdf, ExportFormat::svg, ExportFormat::dbml}) {
        sheet->formatButton(format)->click();
        EXPECT_FALSE(sheet->scaleRow()->isVisible());
    }
    sheet->formatButton(ExportFormat::jpeg)->click();
    EXPECT_TRUE(sheet->scaleRow()->isVisible());
    sheet->close();

    // A diagram wider than JPEG holds at 2×: the sheet chooses Fit for JPEG and says why, but
    // offers 2× for PNG again; Save writes the picture at Fit.
    const Point orders =
        std::find_if(state.schema()->tables.begin(), state.schema()->tables.end(), [](const TableSchema& t) {
            return t.id == "orders";
        })->position;
    state.updateTablePosition("customers", orders.x + 40000, orders.y);
    window.exportDiagram();
    sheet = window.exportSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->scaleButton(Scale::twice)->isChecked());
    EXPECT_FALSE(sheet->scaleNote()->isVisible());
    sheet->formatButton(ExportFormat::jpeg)->click();
    EXPECT_TRUE(sheet->scaleButton(Scale::fit)->isChecked());
    EXPECT_FALSE(sheet->scaleButton(Scale::twice)->isEnabled());
    EXPECT_TRUE(sheet->scaleButton(Scale::once)->isEnabled());
    EXPECT_TRUE(sheet->scaleNote()->isVisible());
    EXPECT_TRUE(sheet->scaleNote()->text().startsWith("At 2\u00d7, the image would be "));
    EXPECT_TRUE(sheet->scaleNote()->text().contains("JPEG holds at most 65535 on a side"));
    EXPECT_TRUE(sheet->scaleNote()->text().endsWith("Fit is chosen instead."));
    EXPECT_LT(sheet->exportScale(), 2);
    // PNG holds 2×: offered again, the note gone, Fit still chosen; back to JPEG, the note again.
    sheet->formatButton(ExportFormat::png)->click();
    EXPECT_TRUE(sheet->scaleButton(Scale::twice)->isEnabled());
    EXPECT_TRUE(sheet->scaleButton(Scale::fit)->isChecked());
    EXPECT_FALSE(sheet->scaleNote()->isVisible());
    sheet->formatButton(ExportFormat::jpeg)->click();
    EXPECT_TRUE(sheet->scaleNote()->isVisible());
    const QString target = QString::fromStdString(dir.file("wide.jpg"));
    QSignalSpy finished(sheet, &ExportSheetView::writeFinished);
    sheet->writeExportFile(target);
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_EQ(finished.last().first().toString(), "");
    const QImage written(target);
    EXPECT_EQ(written.width(), 16384);
    EXPECT_LT(written.height(), 16384);

    // More pixels at 2× than image programs open: the sheet opens on Fit, saying why.
    state.updateTablePosition("customers", orders.x + 40000, orders.y + 40000);
    window.exportDiagram();
    sheet = window.exportSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->exportFormat(), ExportFormat::png);
    EXPECT_TRUE(sheet->scaleButton(Scale::fit)->isChecked());
    EXPECT_FALSE(sheet->scaleButton(Scale::twice)->isEnabled());
    EXPECT_TRUE(sheet->scaleNote()->isVisible());
    EXPECT_TRUE(sheet->scaleNote()->text().contains("more than image programs can open"));
    EXPECT_TRUE(sheet->pixelSizeLabel()->text().contains(QLocale::system().toString(16384)));
}

TEST_F(MainWindowTest, TheExportDrawsDraggedTablesWhereTheCanvasShowsThem) {
    window.show();
    ASSERT_TRUE(open(shop()));
    const auto& tables = state.schema()->tables;
    const auto table = [&](const std::string& id) {
        return *std::find_if(tables.begin(), tables.end(), [&](const TableSchema& t) { return t.id == id; });
    };
    const auto laidOut = [&](const std::string& id) { return table(id).position; };
    // customers goes far to the right of orders and below it, as a drag on the canvas leaves it.
    const Point orders = laidOut("orders");
    const Point dropped{orders.x + 1000, orders.y + 600};
    ASSERT_GT(std::abs(laidOut("customers").x - dropped.x), 500);
    state.updateTablePosition("customers", dropped.x, dropped.y);

    const QString target = QString::fromStdString(dir.file("dragged.pdf"));
    ASSERT_TRUE(exportThroughSheet(ExportFormat::pdf, target));

    // The header names' places on the page, read back by poppler.
    QProcess words;
    words.start("pdftotext", {"-bbox", target, "-"});
    ASSERT_TRUE(words.waitForFinished(30000));
    const QString text = QString::fromUtf8(words.readAllStandardOutput());
    const auto at = [&](const QString& name) {
        const auto m =
            QRegularExpression("<word xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\"[^>]*>" + name + "</word>")
                .match(text);
        EXPECT_TRUE(m.hasMatch()) << name.toStdString();
        return QPointF(m.captured(1).toDouble(), m.captured(2).toDouble());
    };
    // The names sit alike in their headers, so they lie as far apart as the nodes' top-left corners.
    const auto corner = [&](const std::string& id, Point centre) {
        const Size size = nodeSize(table(id), TableDetail::all);
        return QPointF(centre.x - size.width / 2, centre.y - size.height / 2);
    };
    const QPointF expected = corner("customers", dropped) - corner("orders", orders);
    const QPointF apart = at("customers") - at("orders");
    EXPECT_NEAR(apart.x(), expected.x(), 1);
    EXPECT_NEAR(apart.y(), expected.y(), 1);
}

// File › Print... (Ctrl+P) previews the diagram fitted to one page, or tiled at 100 %; the preview
// draws what a printer would get.
TEST_F(MainWindowTest, PrintPreviewsTheDiagramOnOnePageOrTiled) {
    window.show();
    QAction* item = window.printItem();
    EXPECT_EQ(item->text(), "Print...");
    EXPECT_EQ(item->shortcut(), QKeySequence(QKeySequence::Print));
    EXPECT_FALSE(item->isEnabled()); // nothing to print yet
    window.printDiagram();
    EXPECT_EQ(window.printPreview(), nullptr);

    ASSERT_TRUE(open(shop()));
    EXPECT_TRUE(item->isEnabled());
    // Spread the tables so that at 100 % they need more than one page.
    state.updateTablePosition("customers", 2000, 1500);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_P, Qt::ControlModifier);
    PrintPreviewView* preview = window.printPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(preview->printLayout(), PrintLayout::fitToPage);
    EXPECT_EQ(preview->printer()->pageLayout().orientation(), QPageLayout::Landscape); // wider than tall
    QPrintPreviewWidget* pages = preview->previewWidget();
    ASSERT_NE(pages, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return pages->pageCount() == 1; }, 10000));

    // Tiled: as many pages as the tiling of the drawing on the preview's paper.
    const int tiled = preview->layoutPicker()->findData(static_cast<int>(PrintLayout::tiled));
    ASSERT_GE(tiled, 0);
    preview->layoutPicker()->setCurrentIndex(tiled);
    EXPECT_EQ(preview->printLayout(), PrintLayout::tiled);
    DatabaseSchema shown = *state.schema();
    shown.tables = state.displayedTables();
    const PrintTiling tiling =
        printTiling(ExportDrawing(shown, state.tableDetail(), Appearance::light), *preview->printer());
    ASSERT_GT(tiling.tiles.size(), 1u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return pages->pageCount() == int(tiling.tiles.size()); }, 10000))
        << pages->pageCount() << " pages, " << tiling.tiles.size() << " tiles";
    EXPECT_EQ(preview->pagesNote()->text(), QString::number(tiling.tiles.size()) + " pages");
    preview->close();

    // So far apart that 100 % would take thousands of pages: one page, fitted, and the note says so.
    state.updateTablePosition("customers", 60000, 40000);
    window.printDiagram();
    preview = window.printPreview();
    ASSERT_NE(preview, nullptr);
    preview->setPrintLayout(PrintLayout::tiled);
    EXPECT_EQ(preview->layoutPicker()->currentIndex(), tiled);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return preview->pagesNote()->text().contains("pages, more than 1"); }, 10000))
        << preview->pagesNote()->text().toStdString();
    EXPECT_EQ(preview->previewWidget()->pageCount(), 1);
    preview->close();
}

TEST_F(MainWindowTest, EscapeClosesTheExportSheet) {
    window.show();
    ASSERT_TRUE(open(shop()));
    window.exportDiagram();
    QPointer<ExportSheetView> sheet = window.exportSheet();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_TRUE(!sheet || !sheet->isVisible());
}

TEST_F(MainWindowTest, TheViewModePickerSwitchesBetweenTheDiagramAndTheDataBrowser) {
    window.show();
    QWidget* picker = window.viewModePicker();
    EXPECT_EQ(picker->toolTip(), "Switch between ERD diagram and Data viewer");
    EXPECT_EQ(picker->width(), 160);
    auto* erd = window.viewModeButtons()->button(static_cast<int>(ViewMode::erd));
    auto* data = window.viewModeButtons()->button(static_cast<int>(ViewMode::data));
    EXPECT_EQ(erd->text(), "ERD");
    EXPECT_EQ(data->text(), "Data");
    EXPECT_FALSE(picker->isVisible()); // nothing open
    ASSERT_TRUE(open(shop()));
    QApplication::processEvents(); // the tool bar lays out its widgets on its next turn
    EXPECT_TRUE(picker->isVisible());
    EXPECT_TRUE(erd->isChecked());

    state.setZoomLevel(1.5);
    const auto selected = state.selectedTable();
    data->click();
    EXPECT_EQ(state.viewMode(), ViewMode::data);
    ASSERT_NE(window.dataViewer(), nullptr);
    EXPECT_TRUE(window.dataViewer()->isVisible());
    EXPECT_FALSE(window.canvas()->isVisible());
    EXPECT_FALSE(window.statusBarView()->isVisible());
    EXPECT_FALSE(window.detailPane()->isVisible());
    EXPECT_FALSE(window.exportAction()->isVisible());
    EXPECT_TRUE(window.sidebar()->isVisible());

    erd->click();
    EXPECT_EQ(state.viewMode(), ViewMode::erd);
    EXPECT_TRUE(window.canvas()->isVisible());
    EXPECT_EQ(state.zoomLevel(), 1.5);
    EXPECT_EQ(state.selectedTable(), selected);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window.dataViewer(), nullptr); // made afresh next time

    // The same from the keyboard: Ctrl+2 the data, Ctrl+1 the diagram, Ctrl+E the export sheet.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(state.viewMode(), ViewMode::data);
    QTest::keyClick(&window, Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(state.viewMode(), ViewMode::erd);
    QTest::keyClick(&window, Qt::Key_E, Qt::ControlModifier);
    ASSERT_NE(window.exportSheet(), nullptr);
    window.exportSheet()->close();

    // A models folder has no data to browse.
    const std::string folder = dir.file("Models");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    test::writeFile(folder + "/Note.swift",
                    "import SwiftData\n@Model final class Note {\n  var title: String\n}\n");
    ASSERT_TRUE(open(folder));
    QApplication::processEvents();
    EXPECT_FALSE(picker->isVisible());
    QTest::keyClick(&window, Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(state.viewMode(), ViewMode::erd);
}

// The last page loads and its button goes away; the keys keep moving through the rows instead of
// typing into the sidebar's filter.
TEST_F(MainWindowTest, LoadingMoreRowsKeepsTheFocusInTheGrid) {
    const std::string path = dir.file("long.db");
    test::runSql(path, "CREATE TABLE items(id INTEGER PRIMARY KEY, name TEXT);"
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
                       "INSERT INTO items SELECT i, 'item ' || i FROM n;");
    window.resize(1200, 800);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(open(path));
    state.setSelectedTable(state.schema()->tables.at(0));
    window.viewModeButtons()->button(static_cast<int>(ViewMode::data))->click();
    DataViewerView* data = window.dataViewer();
    ASSERT_NE(data, nullptr);
    QTableView* grid = data->grid()->tableView();
    QPushButton* more = data->grid()->loadMoreButton();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !data->viewer().isLoading() && more->isVisible(); }, 20000));
    ASSERT_EQ(grid->model()->rowCount(), 500);

    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(0, 1)).center());
    ASSERT_EQ(QApplication::focusWidget(), grid);
    QTest::mouseClick(more, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->model()->rowCount() == 600; }, 20000));
    EXPECT_FALSE(more->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), grid);

    // Down moves the selection, and a letter does not filter the table list.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(data->viewer().selection(), DataGridSelection::row(2));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_X);
    EXPECT_EQ(window.sidebar()->filterField()->text(), "");
}

// The program's icon is built into it: the window shows it without any file beside the program.
TEST_F(MainWindowTest, ShowsTheProgramsIcon) {
    const QImage icon = window.windowIcon().pixmap(64, 64).toImage();
    ASSERT_FALSE(icon.isNull());
    int opaque = 0;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            opaque += qAlpha(icon.pixel(x, y)) > 128;
    EXPECT_GT(opaque, icon.width() * icon.height() / 4);
}

// Reset from 150 %, then Zoom In while the reset still moves the view: the view ends at 110 % with
// the pan reset, as if the reset had finished first; a preset likewise keeps where the view heads.
TEST_F(MainWindowTest, ZoomButtonsDuringAMoveStepFromWhereTheViewIsHeading) {
    window.resize(1000, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(openFitted(shop()));
    ASSERT_TRUE(settled());
    const auto click = [&](const QString& help) {
        for (auto* button : window.zoomControls()->findChildren<QAbstractButton*>())
            if (button->toolTip().startsWith(help))
                button->click();
    };
    state.setZoomLevel(1.5);
    state.setPanOffset({-250, 120});
    click("Reset");
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.zoomLevel() < 1.45; }, 3000));
    ASSERT_TRUE(window.canvas()->isAnimating());
    click("Zoom In");
    ASSERT_TRUE(settled());
    EXPECT_DOUBLE_EQ(state.zoomLevel(), 1.1);
    EXPECT_EQ(state.panOffset(), (Size{0, 0}));
}

// The veil's text is in the appearance's primary colour, legible on the panel's material: dark
// letters in the light appearance, light ones in the dark.
TEST_F(MainWindowTest, TheLoadingTextIsLegibleInEitherAppearance) {
    window.resize(900, 600);
    for (const auto& [windowColour, dark] :
         {std::pair{QColor(236, 236, 236), false}, {QColor(30, 30, 30), true}}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, windowColour);
        window.setPalette(palette);
        LoadingOverlay* overlay = window.loadingOverlay();
        overlay->setGeometry(window.rect());
        const QImage image = overlay->grab().toImage();
        const QRect text = overlay->textArea().toAlignedRect();
        int darkest = 255, lightest = 0;
        for (int y = text.top(); y <= text.bottom(); ++y)
            for (int x = text.left(); x <= text.right(); ++x) {
                const int value = qGray(image.pixel(x, y));
                darkest = std::min(darkest, value);
                lightest = std::max(lightest, value);
            }
        if (dark) {
            EXPECT_GT(lightest, 200); // light letters
        } else {
            EXPECT_LT(darkest, 80);   // dark letters
            EXPECT_LT(lightest, 250); // and none in white
        }
    }
}

// The view mode picker sits in the middle of the window whatever the tool bar holds beside it:
// with or without Export, with a short or a long file name.
TEST_F(MainWindowTest, TheViewModePickerStaysCentredOnTheWindow) {
    window.resize(1200, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const std::string longName = dir.file("a_rather_long_file_name_for_the_shop_database.db");
    test::runSql(longName, "CREATE TABLE t(id INTEGER PRIMARY KEY);");
    QWidget* picker = window.viewModePicker();
    const auto centred = [&] {
        QApplication::processEvents(); // the tool bar lays its widgets out on its next turn
        const int middle = picker->mapTo(&window, QPoint(0, 0)).x() + picker->width() / 2;
        return picker->isVisible() && std::abs(middle - window.width() / 2) <= 1;
    };
    ASSERT_TRUE(open(shop()));
    EXPECT_TRUE(centred());
    state.setViewMode(ViewMode::data); // Export goes
    EXPECT_TRUE(centred());
    state.setViewMode(ViewMode::erd);
    ASSERT_TRUE(open(longName));
    EXPECT_TRUE(centred());
}

// In either appearance the chosen segment stands out from the other, and the Open button's menu
// chevron sits beside its text, on the text's line.
TEST_F(MainWindowTest, ThePickerShowsItsChoiceAndTheOpenChevronSitsBesideTheText) {
    window.resize(1200, 800);
    window.show();
    ASSERT_TRUE(open(shop()));
    QApplication::processEvents();
    for (const auto& [windowColour, dark] :
         {std::pair{QColor(236, 236, 236), false}, {QColor(30, 30, 30), true}}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // A whole palette of the appearance, every role derived from its button and window colours.
        QPalette palette(dark ? QColor(53, 53, 53) : QColor(240, 240, 240), windowColour);
        window.setPalette(palette);

        // Over the window's colour, a pixel inside each segment away from its label.
        QImage picker(window.viewModePicker()->size(), QImage::Format_ARGB32);
        picker.fill(windowColour);
        QPainter(&picker).drawPixmap(0, 0, window.viewModePicker()->grab());
        const int y = picker.height() / 2;
        const QColor chosen = picker.pixelColor(5, y);                 // ERD, chosen
        const QColor other = picker.pixelColor(picker.width() - 5, y); // Data
        EXPECT_GT(std::abs(chosen.lightness() - other.lightness()), 20);

        // The chevron: the ink right of the text's end; its middle within two pixels of the text's.
        QToolButton* button = window.openMenuButton();
        QImage image(button->size(), QImage::Format_ARGB32);
        image.fill(windowColour);
        QPainter(&image).drawPixmap(0, 0, button->grab());
        const QColor background = image.pixelColor(1, 1);
        const QFontMetrics metrics(button->font());
        const auto inkRows = [&](int fromX, int toX) {
            int top = image.height(), bottom = -1, columns = 0;
            for (int x = fromX; x < toX; ++x) {
                bool any = false;
                for (int yy = 0; yy < image.height(); ++yy)
                    if (std::abs(image.pixelColor(x, yy).lightness() - background.lightness()) > 60) {
                        top = std::min(top, yy);
                        bottom = std::max(bottom, yy);
                        any = true;
                    }
                columns += any;
            }
            return std::tuple{top, bottom, columns};
        };
        // The label's text is the widest ink run; the chevron lies in the last 16 pixels.
        const auto [chevronTop, chevronBottom, chevronColumns] = inkRows(image.width() - 16, image.width());
        const auto [textTop, textBottom, textColumns] = inkRows(0, image.width() - 16);
        ASSERT_GT(chevronColumns, 3);
        ASSERT_GT(textColumns, metrics.horizontalAdvance("Open") / 2);
        EXPECT_LE(std::abs((chevronTop + chevronBottom) - (textTop + textBottom)), 4);
    }
}

// In a window 800 tall the welcome screen keeps its full sizes: the emblem's 160-point frame,
// 32 between the emblem and the title, 20 between the drop zone, the "or" and the buttons; only
// the padding above and below the block gives way.
TEST_F(MainWindowTest, TheWelcomeScreenKeepsItsFullSizesInAWindow800Tall) {
    window.resize(1280, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    WelcomeView* welcome = window.welcome();
    const QLabel *title = nullptr, *orLabel = nullptr;
    for (const QLabel* label : welcome->findChildren<QLabel*>()) {
        if (label->text() == "Ketterly")
            title = label;
        if (label->text() == "or")
            orLabel = label;
    }
    ASSERT_TRUE(title && orLabel);
    const QWidget* emblem =
        title->parentWidget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).first();
    const auto top = [&](const QWidget* w) { return w->mapTo(welcome, QPoint(0, 0)).y(); };
    const auto gap = [&](const QWidget* above, const QWidget* below) {
        return top(below) - (top(above) + above->height());
    };
    const auto full = [&] {
        return emblem->size() == QSize(160, 160) && gap(emblem, title) == 32 &&
               gap(welcome->dropZone(), orLabel) == 20 && gap(orLabel, welcome->openFileButton()) == 20;
    };
    EXPECT_TRUE(QTest::qWaitFor(full, 5000))
        << "welcome " << welcome->height() << " tall: emblem " << emblem->width() << ", gaps "
        << gap(emblem, title) << "/" << gap(welcome->dropZone(), orLabel);
    // Nothing reaches under the footer.
    EXPECT_LE(top(welcome->openFileButton()) + welcome->openFileButton()->height(), top(welcome->footer()));
}

// Focus on a table with F, drag within the focus, move the focus from the sidebar, and Show All:
// the whole diagram comes back as it was left, its dragged table, zoom, pan and selection included.
TEST_F(MainWindowTest, AFocusAndShowAllReturnToTheWholeDiagramAsItWas) {
    const std::string path = dir.file("focus.db");
    test::runSql(path, std::string(shopSql) + "CREATE TABLE products(id INTEGER PRIMARY KEY);");
    window.show();
    ASSERT_TRUE(openFitted(path));
    ASSERT_TRUE(settled());
    const auto whole = state.schema();
    state.updateTablePosition("customers", 900, 700);
    state.setZoomLevel(1.25);
    state.setPanOffset({-40, 30});
    EXPECT_FALSE(window.focusBar()->isVisible());

    // The sidebar's row of a table, chosen as a click chooses it.
    const auto chooseRow = [&](const std::string& name) {
        QAbstractItemModel* model = window.sidebar()->list()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->index(row, 0).data().toString().toStdString() == name)
                window.sidebar()->list()->selectionModel()->setCurrentIndex(
                    model->index(row, 0), QItemSelectionModel::ClearAndSelect);
    };
    chooseRow("customers");
    EXPECT_EQ(window.focusAction()->text(), "Focus on customers");
    ASSERT_TRUE(settled());
    const auto selected = state.selectedTable();
    const auto drawn = window.canvas()->displayedTables();
    QSignalSpy relaid(&state, &AppState::relayoutFinished);
    window.canvas()->setFocus();
    QTest::keyClick(window.canvas(), Qt::Key_F);
    ASSERT_TRUE(relaid.wait(10000));
    EXPECT_EQ(state.focusTable(), "customers");
    EXPECT_EQ(state.schema()->tables.size(), 2u); // customers and orders
    EXPECT_TRUE(window.focusBar()->isVisible());
    EXPECT_EQ(window.focusBar()->trail()->text(), "All tables \u203A customers");
    EXPECT_EQ(window.focusBar()->depthPicker()->itemText(0), "1 step · 2 tables");
    EXPECT_EQ(window.focusBar()->depthPicker()->itemText(1), "2 steps · 3 tables");
    EXPECT_EQ(window.statusBarView()->tablesText(), "2 of 4 tables");
    EXPECT_EQ(window.sidebar()->list()->model()->rowCount(), 4); // every table, those left out dimmed

    // Dragging within the focus, then the deeper focus from the depth picker.
    state.updateTablePosition("orders", 40, 40);
    window.focusBar()->depthPicker()->setCurrentIndex(1);
    emit window.focusBar()->depthPicker()->activated(1);
    ASSERT_TRUE(relaid.wait(10000));
    EXPECT_EQ(state.schema()->tables.size(), 3u);
    EXPECT_EQ(window.statusBarView()->tablesText(), "3 of 4 tables");
    // A table the focus leaves out, chosen in the sidebar, takes the focus.
    chooseRow("products");
    ASSERT_TRUE(relaid.wait(10000));
    EXPECT_EQ(state.focusTable(), "products");
    EXPECT_EQ(state.focusDepth(), 2);
    ASSERT_TRUE(settled());

    window.focusBar()->showAllButton()->click();
    EXPECT_FALSE(state.isFocused());
    EXPECT_FALSE(window.focusBar()->isVisible());
    ASSERT_TRUE(settled());
    EXPECT_EQ(state.schema(), whole);
    EXPECT_EQ(state.tablePositions(), (std::map<std::string, Point>{{"customers", {900, 700}}}));
    EXPECT_EQ(state.selectedTable(), selected);
    EXPECT_EQ(state.zoomLevel(), 1.25);
    EXPECT_EQ(state.panOffset(), (Size{-40, 30}));
    EXPECT_EQ(window.canvas()->displayedTables(), drawn);
    EXPECT_EQ(window.statusBarView()->tablesText(), "4 Tables");
}

// While focused, Escape first does what the place the keyboard is in does with it: the filter
// clears its text, marquee mode ends; only then does it show all tables.
TEST_F(MainWindowTest, EscapeEndsWhatIsUnderWayBeforeItShowsAllTables) {
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(openFitted(shop()));
    QSignalSpy relaid(&state, &AppState::relayoutFinished);
    state.focusOn("orders", 1);
    ASSERT_TRUE(relaid.wait(10000));
    ASSERT_TRUE(state.isFocused());

    QLineEdit* filter = window.sidebar()->filterField();
    filter->setFocus();
    QTest::keyClicks(filter, "cust");
    QTest::keyClick(filter, Qt::Key_Escape);
    EXPECT_EQ(filter->text(), "");
    EXPECT_TRUE(state.isFocused());

    window.canvas()->setFocus();
    window.canvas()->setMarqueeZoomActive(true);
    QTest::keyClick(window.canvas(), Qt::Key_Escape);
    EXPECT_FALSE(window.canvas()->isMarqueeZoomActive());
    EXPECT_TRUE(state.isFocused());

    QTest::keyClick(window.canvas(), Qt::Key_Escape);
    EXPECT_FALSE(state.isFocused());
}

// File › Reload and the Views menu: Ctrl+R reads the file again keeping the view, the watching is
// a remembered choice, and the saved views are listed and opened from their menu; the status bar
// says what a reload changed.
TEST_F(MainWindowTest, ReloadAndSavedViewsFromTheMenus) {
    EXPECT_FALSE(window.reloadItem()->isEnabled());
    window.show();
    ASSERT_TRUE(openFitted(shop()));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(window.reloadItem()->isEnabled());
    EXPECT_EQ(window.reloadItem()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
    EXPECT_TRUE(window.followFileItem()->isChecked()); // on by default
    window.followFileItem()->setChecked(false);
    EXPECT_FALSE(state.followsFile());
    EXPECT_FALSE(QSettings().value("view/reloadWhenTheFileChanges").toBool());
    window.followFileItem()->setChecked(true);

    const double zoom = state.zoomLevel();
    // The detail pane describes orders, which the new table's key points at.
    const auto describes = [&](const QString& text) {
        const auto& items = window.detailPane()->sheet().items;
        return std::any_of(items.begin(), items.end(),
                           [&](const SheetItem& item) { return item.text == text; });
    };
    for (const auto& table : state.schema()->tables)
        if (table.name == "orders")
            state.setSelectedTable(table);
    ASSERT_FALSE(describes("refunds.order_id"));
    test::runSql(shop(),
                 "CREATE TABLE refunds(id INTEGER PRIMARY KEY, order_id INTEGER REFERENCES orders(id));");
    QSignalSpy reloaded(&state, &AppState::reloadFinished);
    window.reloadItem()->trigger(); // before the watcher's quiet interval ends
    ASSERT_TRUE(reloaded.wait(10000));
    EXPECT_EQ(state.schema()->tables.size(), 4u);
    EXPECT_EQ(state.zoomLevel(), zoom);
    EXPECT_EQ(window.findChild<StatusBarView*>()->noticeText(), "Reloaded: 1 table added");
    EXPECT_TRUE(describes("refunds.order_id"));

    // Saved views, from the menu.
    ASSERT_TRUE(state.focusOn("orders", 1));
    state.saveView("Around orders");
    state.showAll();
    QMenu* views = window.viewsMenu();
    QAction* item = nullptr;
    for (QAction* action : views->actions())
        if (action->text() == "Around orders")
            item = action;
    ASSERT_TRUE(item);
    item->trigger();
    EXPECT_EQ(state.focusTable(), "orders");
    ASSERT_TRUE(window.findChild<FocusBar*>()->saveViewButton());
}

// A dropped SQL script opens like a database, its data browsable; a long one shows its progress on
// the veil, and Escape there cancels it, keeping the diagram shown.
TEST_F(MainWindowTest, AnSqlScriptOpensAndItsLoadCanBeCancelled) {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const std::string script = dir.file("shop.sql");
    test::writeFile(script, shopSql);
    ASSERT_TRUE(open(script));
    EXPECT_EQ(state.sourceType(), SourceType::sqlScript);
    EXPECT_TRUE(window.viewModePicker()->isVisible());
    const auto shown = state.schema();

    const std::string endless = dir.file("endless.sql");
    test::writeFile(endless,
                    "CREATE TABLE t(x);\nWITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
                    "INSERT INTO t SELECT i FROM n;\n");
    QSignalSpy finished(&state, &AppState::openFinished);
    openPath(endless);
    LoadingOverlay* overlay = window.loadingOverlay();
    ASSERT_TRUE(overlay->isVisible());
    EXPECT_TRUE(overlay->cancelButton()->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return overlay->progress().has_value(); }, 10000));
    EXPECT_EQ(overlay->progress()->done, 19u); // the first statement ran
    EXPECT_EQ(overlay->progress()->total, std::filesystem::file_size(endless));
    EXPECT_TRUE(overlay->progressText().contains(" of ")) << overlay->progressText().toStdString();
    QTest::keyClick(overlay, Qt::Key_Escape);
    EXPECT_FALSE(overlay->isVisible());
    ASSERT_EQ(finished.count(), 1);
    EXPECT_FALSE(finished.first().first().toBool());
    EXPECT_EQ(state.schema(), shown);
    EXPECT_FALSE(state.errorMessage());
}

// The veil's words for each phase of a load.
TEST_F(MainWindowTest, TheVeilNamesTheLoadsPhase) {
    LoadingOverlay* overlay = window.loadingOverlay();
    const struct {
        LoadStatus status;
        const char* text;
    } cases[] = {
        {{LoadPhase::running, 1'500'000, 40'000'000}, "1.5 MB of 40.0 MB"},
        {{LoadPhase::readingTables, 12'000, 30'000}, "Reading tables 12,000 of 30,000"},
        {{LoadPhase::layingOut, 0, 0}, "Laying out"},
        {{LoadPhase::routing, 0, 0}, "Routing"},
    };
    for (const auto& c : cases) {
        overlay->setProgress(c.status);
        EXPECT_EQ(overlay->progressText().toStdString(), c.text);
    }
    overlay->setProgress(std::nullopt);
    EXPECT_TRUE(overlay->progressText().isEmpty());
}

// File › Compare With...: the open document is the new side. The canvas marks the added table with
// a green outline, the Changes panel lists every change (the removed table too) and choosing one
// selects its table; a reload compares again, Swap exchanges the sides, Escape ends it all.
TEST_F(MainWindowTest, CompareWithMarksTheChangesAndListsThem) {
    const std::string older = dir.file("shop-v1.db");
    test::runSql(older, std::string(shopSql) + "CREATE TABLE legacy_notes(body TEXT);");
    const std::string newer = shop();
    test::runSql(newer, "ALTER TABLE customers ADD COLUMN email TEXT;"
                        "CREATE TABLE coupons(id INTEGER PRIMARY KEY, code TEXT);");
    window.resize(1400, 900);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_FALSE(window.compareItem()->isEnabled());
    ASSERT_TRUE(openFitted(newer));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(window.compareItem()->isEnabled());
    EXPECT_EQ(window.compareItem()->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
    EXPECT_FALSE(window.changesPanel()->isVisible());

    // Ctrl+Shift+D: the open dialog of the document's kind, modeless.
    QSignalSpy compared(&state, &AppState::comparisonFinished);
    QTest::keyClick(&window, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    auto* panel = window.findChild<QFileDialog*>("comparePanel");
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(panel->windowModality(), Qt::NonModal);
    emit panel->fileSelected(QString::fromStdString(older));
    panel->reject();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_TRUE(state.isComparing());
    EXPECT_EQ(window.changesPanel()->sidesLabel()->text(), "Loading shop-v1.db…");
    ASSERT_TRUE(compared.wait(10000));
    ASSERT_TRUE(compared.last().first().toBool());
    ASSERT_TRUE(state.difference());
    EXPECT_EQ(state.difference()->tablesAdded, std::vector<std::string>{"coupons"});
    EXPECT_EQ(state.difference()->tablesRemoved, std::vector<std::string>{"legacy_notes"});
    EXPECT_TRUE(window.changesPanel()->isVisible());
    EXPECT_EQ(window.changesPanel()->sidesLabel()->text(), "shop-v1.db \u2192 shop.db");
    QStringList entries;
    for (int row = 0; row < window.changesPanel()->list()->count(); ++row)
        entries << window.changesPanel()->list()->item(row)->text().trimmed();
    EXPECT_EQ(entries, (QStringList{"+ coupons  added", "\u2212 legacy_notes  removed",
                                    "~ customers  changed", "column email added"}));

    // The added table's outline, just outside its left edge, on the canvas at zoom 1.
    state.setZoomLevel(1.0);
    ASSERT_TRUE(settled());
    window.canvas()->revealTable("coupons");
    ASSERT_TRUE(settled());
    const auto outlinePixel = [&] {
        for (const TableSchema& table : window.canvas()->displayedTables())
            if (table.name == "coupons") {
                const QRectF node =
                    canvas::tableNodeRect(table, state.tableDetail(), {table.position.x, table.position.y});
                const QPointF view =
                    QPointF(node.left() - 3, node.center().y()) * window.canvas()->effectiveZoom() +
                    window.canvas()->effectiveOffset();
                return window.canvas()->grab().toImage().pixelColor(view.toPoint());
            }
        return QColor();
    };
    const QColor green = ui::comparisonAddedColor(ui::appearanceOf(window.canvas()));
    const auto isGreen = [&](const QColor& c) {
        return std::abs(c.red() - green.red()) < 30 && std::abs(c.green() - green.green()) < 30 &&
               std::abs(c.blue() - green.blue()) < 30;
    };
    EXPECT_TRUE(isGreen(outlinePixel())) << outlinePixel().name().toStdString();
    // The marks are part of the node pictures the canvas keeps: without them, the plain picture.
    state.endComparison();
    EXPECT_FALSE(isGreen(outlinePixel())) << outlinePixel().name().toStdString();
    state.compareWith(QString::fromStdString(older));
    ASSERT_TRUE(compared.wait(10000));
    EXPECT_TRUE(isGreen(outlinePixel())) << outlinePixel().name().toStdString();

    // Choosing an entry selects its table; the removed table has none to select.
    window.changesPanel()->list()->setCurrentRow(0);
    ASSERT_TRUE(state.selectedTable());
    EXPECT_EQ(state.selectedTable()->name, "coupons");
    window.changesPanel()->list()->setCurrentRow(2);
    EXPECT_EQ(state.selectedTable()->name, "customers");
    window.changesPanel()->list()->setCurrentRow(1);
    EXPECT_EQ(state.selectedTable()->name, "customers");

    // A reload of the document compares again.
    test::runSql(newer, "CREATE TABLE refunds(id INTEGER PRIMARY KEY);");
    QSignalSpy reloaded(&state, &AppState::reloadFinished);
    state.reload();
    ASSERT_TRUE(reloaded.wait(10000));
    EXPECT_EQ(state.difference()->tablesAdded, (std::vector<std::string>{"coupons", "refunds"}));

    // And so does a change to the old side's file, which is followed like the document's.
    ASSERT_TRUE(state.followsFile());
    test::runSql(older, "CREATE TABLE archive(id INTEGER PRIMARY KEY);");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return state.difference() &&
                   state.difference()->tablesRemoved == std::vector<std::string>{"archive", "legacy_notes"};
        },
        10000));

    // Swap: the old side is the document now, and the one shown before the old side.
    ASSERT_TRUE(window.changesPanel()->swapButton()->isEnabled());
    window.changesPanel()->swapButton()->click();
    ASSERT_TRUE(compared.wait(20000));
    EXPECT_EQ(state.schema()->fileName, "shop-v1.db");
    ASSERT_TRUE(state.difference());
    EXPECT_EQ(state.difference()->tablesAdded, (std::vector<std::string>{"archive", "legacy_notes"}));
    EXPECT_EQ(state.difference()->tablesRemoved, (std::vector<std::string>{"coupons", "refunds"}));
    EXPECT_EQ(window.changesPanel()->sidesLabel()->text(), "shop.db \u2192 shop-v1.db");

    // Escape first shows every table of a focus, then ends the comparison: no panel, no marks.
    QSignalSpy relaid(&state, &AppState::relayoutFinished);
    ASSERT_TRUE(state.focusOn("customers", 1));
    ASSERT_TRUE(relaid.wait(10000));
    window.canvas()->setFocus();
    QTest::keyClick(window.canvas(), Qt::Key_Escape);
    EXPECT_FALSE(state.isFocused());
    EXPECT_TRUE(state.isComparing());
    QTest::keyClick(window.canvas(), Qt::Key_Escape);
    EXPECT_FALSE(state.isComparing());
    EXPECT_FALSE(state.difference());
    EXPECT_FALSE(window.changesPanel()->isVisible());
    EXPECT_FALSE(window.endComparisonItem()->isEnabled());

    // A source that cannot be loaded is reported as a failed open is, and nothing is compared.
    state.compareWith(QString::fromStdString(dir.file("missing.db")));
    EXPECT_TRUE(state.isComparing()); // loading
    ASSERT_TRUE(compared.wait(10000));
    EXPECT_FALSE(compared.last().first().toBool());
    EXPECT_FALSE(state.isComparing());
    ASSERT_TRUE(state.errorMessage());
    EXPECT_TRUE(state.errorMessage()->starts_with("Cannot copy")) << *state.errorMessage();
}

// Compare With Other Kind... offers a folder for a database: a migrations folder compares with it.
TEST_F(MainWindowTest, ADatabaseComparesWithAMigrationsFolder) {
    const std::string newer = shop();
    test::runSql(newer, "CREATE TABLE coupons(id INTEGER PRIMARY KEY, code TEXT);");
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(open(newer));
    const std::string migrations = dir.file("migrations");
    std::filesystem::create_directory(migrations);
    test::writeFile(migrations + "/001_shop.sql", shopSql);

    ASSERT_TRUE(window.compareOtherItem()->isEnabled());
    QSignalSpy compared(&state, &AppState::comparisonFinished);
    window.compareOtherItem()->trigger();
    auto* panel = window.findChild<QFileDialog*>("comparePanel");
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->fileMode(), QFileDialog::Directory);
    emit panel->fileSelected(QString::fromStdString(migrations));
    panel->reject();
    ASSERT_TRUE(compared.wait(10000));
    ASSERT_TRUE(compared.last().first().toBool()) << state.errorMessage().value_or("");
    ASSERT_TRUE(state.difference());
    EXPECT_EQ(state.difference()->tablesAdded, std::vector<std::string>{"coupons"});
    EXPECT_TRUE(state.difference()->tablesRemoved.empty());
    EXPECT_TRUE(state.difference()->tablesChanged.empty());
}
