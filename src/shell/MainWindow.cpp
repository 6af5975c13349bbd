#include "shell/MainWindow.h"

#include "app/AppState.h"
#include "canvas/ERDCanvasView.h"
#include "canvas/MinimapView.h"
#include "canvas/ZoomControlsView.h"
#include "data/views/DataViewerView.h"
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
#include "ui/Controls.h"
#include "ui/Icons.h"
#include "ui/Palette.h"

#include <QAction>
#include <QActionGroup>
#include <QButtonGroup>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFileDialog>
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QSettings>
#include <QSplitter>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace ketterly {

namespace {

constexpr double resetResponse = 0.3, resetDamping = 0.825;
const QString showMinimapKey = QStringLiteral("view/showMinimap");
const QString followFileKey = QStringLiteral("view/reloadWhenTheFileChanges");

// An open panel leaves the window usable: QDialog::open() would make it window-modal, and Ctrl+O or
// the Open menu would then do nothing until it closed.
void showModeless(QFileDialog* panel) {
    panel->setWindowModality(Qt::NonModal);
    panel->show();
}

QString localPath(const QUrl& url) {
    return url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::PreferLocalFile);
}

} // namespace

MainWindow::MainWindow(AppState& state, QWidget* parent) : QMainWindow(parent), state_(state) {
    setWindowTitle(QStringLiteral("Ketterly"));
    setWindowIcon(ui::applicationIcon());
    resize(1280, 800);
    setAcceptDrops(true);

    auto* content = new QWidget(this);
    pages_ = new QStackedLayout(content);
    welcome_ = new WelcomeView(content);
    pages_->addWidget(welcome_);
    document_ = makeDocumentView();
    pages_->addWidget(document_);
    setCentralWidget(content);
    // Over the whole window, the toolbar included: nothing can be asked of it while a load runs.
    overlay_ = new LoadingOverlay(this);

    makeToolBar();
    makeMenus();

    connect(welcome_, &WelcomeView::openFileRequested, this, [this] { state_.setShowOpenPanel(true); });
    connect(welcome_, &WelcomeView::openFolderRequested, this, [this] { state_.setShowFolderPanel(true); });
    connect(welcome_, &WelcomeView::fileDropped, this, &MainWindow::handleDroppedURL);

    connect(&state_, &AppState::schemaChanged, this, &MainWindow::showSchema);
    connect(&state_, &AppState::selectedTableChanged, this, &MainWindow::showSelection);
    connect(&state_, &AppState::isLoadingChanged, this, [this] { overlay_->setLoading(state_.isLoading()); });
    connect(&state_, &AppState::loadProgressChanged, this,
            [this] { overlay_->setProgress(state_.loadProgress()); });
    connect(overlay_, &LoadingOverlay::cancelRequested, &state_, &AppState::cancelLoad);
    connect(&state_, &AppState::errorMessageChanged, this, &MainWindow::showError);
    connect(&state_, &AppState::layoutDirectionChanged, this, &MainWindow::directionChanged);
    connect(&state_, &AppState::tableDetailChanged, this, &MainWindow::showTableDetail);
    connect(&state_, &AppState::viewModeChanged, this, &MainWindow::showViewMode);
    connect(&state_, &AppState::sourceTypeChanged, this, &MainWindow::showExportAction);
    connect(&state_, &AppState::relayoutFinished, this, [this] { canvas_->fitAfterRelayout(); });
    // A request for a panel is taken at once, so that a second request while one is open shows a
    // second panel.
    connect(&state_, &AppState::showOpenPanelChanged, this, [this] {
        if (state_.showOpenPanel()) {
            state_.setShowOpenPanel(false);
            runDatabaseOpenPanel();
        }
    });
    connect(&state_, &AppState::showFolderPanelChanged, this, [this] {
        if (state_.showFolderPanel()) {
            state_.setShowFolderPanel(false);
            runFolderOpenPanel();
        }
    });

    showSchema();
    overlay_->setLoading(state_.isLoading());
}

bool MainWindow::showsDocument() const {
    return pages_->currentWidget() == document_;
}

// The table list beside the detail area: canvas with its controls over the status bar, and the
// detail pane of the selected table.
QWidget* MainWindow::makeDocumentView() {
    auto* split = new QSplitter(Qt::Horizontal);
    split->setChildrenCollapsible(false);
    sidebar_ = new SidebarView(state_, split);
    split->addWidget(sidebar_);

    detailSplit_ = new QSplitter(Qt::Horizontal);
    detailSplit_->setChildrenCollapsible(false);
    auto* left = new QWidget(detailSplit_);
    auto* column = new QVBoxLayout(left);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    focusBar_ = new FocusBar(state_, left);
    column->addWidget(focusBar_);
    connect(focusBar_, &FocusBar::saveViewRequested, this, &MainWindow::askToSaveView);
    column->addWidget(makeCanvasArea(left), 1);
    statusBar_ = new StatusBarView(state_, left);
    column->addWidget(statusBar_);
    detailSplit_->addWidget(left);
    detailPane_ = new TableDetailPane(detailSplit_);
    detailSplit_->addWidget(detailPane_);
    // Beside the detail pane while the document is compared with another version.
    changesPanel_ = new ChangesPanel(state_, detailSplit_);
    detailSplit_->addWidget(changesPanel_);
    makeFocusAction();
    detailSplit_->setStretchFactor(0, 1);
    detailSplit_->setStretchFactor(1, 0);
    detailSplit_->setStretchFactor(2, 0);
    detailPane_->hide();

    // The detail area: the diagram with its pane, or in the data view the data browser.
    detailArea_ = new QStackedWidget(split);
    detailArea_->addWidget(detailSplit_);
    split->addWidget(detailArea_);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({SidebarView::idealWidth, 1000});

    const auto revealSelection = [this] {
        if (const auto& selected = state_.selectedTable())
            canvas_->revealTable(selected->id);
    };
    connect(sidebar_, &SidebarView::tableChosen, this, revealSelection);
    connect(changesPanel_, &ChangesPanel::tableChosen, this, revealSelection);
    return split;
}

// The canvas with the zoom controls floating 16 points in from its bottom-right corner, and the
// minimap as far in from its bottom-left one.
QWidget* MainWindow::makeCanvasArea(QWidget* parent) {
    auto* area = new QWidget(parent);
    canvas_ = new ERDCanvasView(state_, area);
    minimap_ = new MinimapView(state_, *canvas_, area);
    minimap_->setWanted(QSettings().value(showMinimapKey, true).toBool());
    controls_ = new ZoomControlsView(area);
    controls_->setZoomLevel(state_.zoomLevel());
    area->installEventFilter(this);
    controls_->installEventFilter(this);

    connect(controls_, &ZoomControlsView::zoomRequested, canvas_,
            [this](double zoom, double response, double damping) {
                canvas_->animateView(zoom, canvas_->targetPan(), response, damping);
            });
    connect(controls_, &ZoomControlsView::zoomStepRequested, canvas_, &ERDCanvasView::stepZoom);
    connect(controls_, &ZoomControlsView::marqueeToggled, canvas_, &ERDCanvasView::setMarqueeZoomActive);
    connect(canvas_, &ERDCanvasView::marqueeZoomActiveChanged, controls_,
            &ZoomControlsView::setMarqueeZoomActive);
    connect(controls_, &ZoomControlsView::fitRequested, canvas_, &ERDCanvasView::requestFitToView);
    connect(controls_, &ZoomControlsView::resetRequested, canvas_, [this] {
        canvas_->animateView(1.0, {0, 0}, resetResponse, resetDamping);
    });
    connect(&state_, &AppState::zoomLevelChanged, controls_,
            [this] { controls_->setZoomLevel(state_.zoomLevel()); });
    return area;
}

// Focus on the selected table: the key F on the canvas, the canvas's and the sidebar's context
// menus, and the detail pane's Focus button.
void MainWindow::makeFocusAction() {
    focusAction_ = new QAction(this);
    focusAction_->setObjectName("focusAction");
    focusAction_->setShortcut(QKeySequence(Qt::Key_F));
    focusAction_->setShortcutContext(Qt::WidgetShortcut);
    canvas_->addAction(focusAction_);
    canvas_->setContextMenuPolicy(Qt::ActionsContextMenu);
    const auto focusOnSelection = [this] {
        if (const auto& selected = state_.selectedTable())
            state_.focusOn(selected->name, state_.isFocused() ? state_.focusDepth() : minimumFocusDepth);
    };
    connect(focusAction_, &QAction::triggered, this, focusOnSelection);
    connect(detailPane_, &TableDetailPane::focusRequested, this, focusOnSelection);
    connect(sidebar_, &SidebarView::contextMenuRequested, this, [this](QPoint globalPosition) {
        QMenu menu;
        menu.addAction(focusAction_);
        menu.exec(globalPosition);
    });
    const auto showFocusAction = [this] {
        const auto& selected = state_.selectedTable();
        focusAction_->setEnabled(selected.has_value());
        focusAction_->setText(selected ? tr("Focus on %1").arg(QString::fromStdString(selected->name))
                                       : tr("Focus"));
    };
    connect(&state_, &AppState::selectedTableChanged, this, showFocusAction);
    showFocusAction();
}

void MainWindow::makeToolBar() {
    auto* bar = addToolBar(tr("Toolbar"));
    bar->setObjectName("mainToolBar");
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->toggleViewAction()->setVisible(false);

    source_ = new SourceIndicator(state_, bar);
    sourceAction_ = bar->addWidget(source_);
    // The view mode picker is centred on the window, whatever lies left and right of it; the
    // space between keeps room for it.
    auto* spacer = new QWidget(bar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(spacer);
    makeViewModePicker(bar);
    spacer->setMinimumWidth(viewModePicker_->width() + 2 * pickerClearance);
    bar->installEventFilter(this);

    auto* menu = new QMenu(this);
    openDatabaseItem_ = menu->addAction(tr("Open Database..."));
    openFolderItem_ = menu->addAction(tr("Open Models Folder..."));
    connect(openDatabaseItem_, &QAction::triggered, this, [this] { state_.setShowOpenPanel(true); });
    connect(openFolderItem_, &QAction::triggered, this, [this] { state_.setShowFolderPanel(true); });
    openButton_ = new ui::PullDownButton(bar);
    openButton_->setObjectName("openMenuButton");
    openButton_->setText(tr("Open"));
    openButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    openButton_->setToolTip(tr("Open Database or Models Folder"));
    openButton_->setMenu(menu);
    bar->addWidget(openButton_);

    exportSeparator_ = bar->addSeparator();
    exportAction_ = bar->addAction(tr("Export"));
    exportAction_->setObjectName("exportAction");
    exportAction_->setToolTip(tr("Export Diagram as Image"));
    if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(exportAction_)))
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(exportAction_, &QAction::triggered, this, &MainWindow::exportDiagram);
    applyAppearance();
}

// Two segments bound to the view mode: the diagram or the data browser.
QWidget* MainWindow::makeViewModePicker(QWidget* parent) {
    auto* picker = new ui::SegmentedPicker(parent);
    viewModePicker_ = picker;
    picker->setObjectName("viewModePicker");
    picker->setAccessibleName(tr("View Mode"));
    picker->setToolTip(tr("Switch between ERD diagram and Data viewer"));
    picker->setFixedWidth(160);
    const std::pair<ViewMode, QString> modes[] = {{ViewMode::erd, tr("ERD")}, {ViewMode::data, tr("Data")}};
    for (const auto& [mode, text] : modes)
        picker->addSegment(static_cast<int>(mode), text)->setToolTip(picker->toolTip());
    picker->adjustSize();
    picker->hide();
    viewModes_ = picker->group();
    connect(viewModes_, &QButtonGroup::idClicked, this,
            [this](int mode) { state_.setViewMode(static_cast<ViewMode>(mode)); });
    return picker;
}

// Centred on the window, kept clear of the source on the left and the buttons on the right when
// the window is narrow.
void MainWindow::placeViewModePicker() {
    auto* bar = static_cast<QWidget*>(viewModePicker_->parent());
    const QSize size(viewModePicker_->width(), viewModePicker_->sizeHint().height());
    const int centre = bar->mapFrom(this, QPoint(width() / 2, 0)).x();
    const int leftmost = source_->geometry().right() + pickerClearance;
    const int rightmost = openButton_->geometry().left() - pickerClearance - size.width();
    const int left = std::max(leftmost, std::min(centre - size.width() / 2, rightmost));
    viewModePicker_->setGeometry(left, (bar->height() - size.height()) / 2, size.width(), size.height());
    viewModePicker_->raise();
}

// Export draws the diagram, so it is offered only while one is shown; the data browser reads a
// database (an SQL script's working copy is one), so a models folder has no view mode to pick.
void MainWindow::showExportAction() {
    const bool shown = state_.schema() != nullptr && state_.viewMode() == ViewMode::erd;
    exportSeparator_->setVisible(shown);
    exportAction_->setVisible(shown);
    const bool browsable = state_.schema() != nullptr && state_.sourceType() != SourceType::modelsFolder;
    viewModePicker_->setVisible(browsable);
    placeViewModePicker();
    if (exportItem_)
        exportItem_->setEnabled(shown);
    if (printItem_)
        printItem_->setEnabled(shown);
    for (QAction* item : viewModeItems_)
        item->setEnabled(browsable);
}

// The picker follows the mode, and the detail area shows the diagram or a data browser made
// afresh, which goes again when the diagram returns.
void MainWindow::showViewMode() {
    viewModes_->button(static_cast<int>(state_.viewMode()))->setChecked(true);
    showExportAction();
    if (state_.viewMode() == ViewMode::data) {
        if (!dataViewer_) {
            dataViewer_ = new DataViewerView(state_, detailArea_);
            detailArea_->addWidget(dataViewer_);
        }
        detailArea_->setCurrentWidget(dataViewer_);
    } else {
        detailArea_->setCurrentWidget(detailSplit_);
        if (dataViewer_) {
            detailArea_->removeWidget(dataViewer_);
            dataViewer_->deleteLater();
            dataViewer_ = nullptr;
        }
    }
}

ExportSheetView* MainWindow::exportSheet() const {
    return exportSheet_;
}

std::shared_ptr<const ExportDrawing> MainWindow::shownDrawing(Appearance appearance) const {
    const auto& schema = state_.schema();
    if (!schema)
        return nullptr;
    // The picture shows what the canvas shows: dragged tables at their new places.
    DatabaseSchema shown{state_.displayedTables(), schema->relationships, schema->fileName};
    auto drawing = std::make_shared<const ExportDrawing>(std::move(shown), state_.tableDetail(), appearance,
                                                         state_.layoutDirection());
    if (drawing->size().isEmpty())
        return nullptr;
    return drawing;
}

PrintPreviewView* MainWindow::printPreview() const {
    return printPreview_;
}

void MainWindow::printDiagram() {
    auto drawing = shownDrawing(Appearance::light);
    if (!drawing)
        return;
    if (printPreview_)
        printPreview_->deleteLater();
    printPreview_ = new PrintPreviewView(std::move(drawing), this);
    printPreview_->setAttribute(Qt::WA_DeleteOnClose);
    printPreview_->open();
}

void MainWindow::exportDiagram() {
    auto drawing = shownDrawing(ui::appearanceOf(palette()));
    if (!drawing)
        return;
    const auto& schema = state_.schema();
    if (exportSheet_)
        exportSheet_->deleteLater();
    exportSheet_ = new ExportSheetView(std::move(drawing), schema->fileName, this);
    exportSheet_->setAttribute(Qt::WA_DeleteOnClose);
    exportSheet_->open();
}

// The toolbar's symbols in the text colour of the appearance.
void MainWindow::applyAppearance() {
    const QColor symbols = ui::primaryTextColor(ui::appearanceOf(palette()));
    openDatabaseItem_->setIcon(ui::symbolIcon("cylinder.split.1x2", symbols));
    openFolderItem_->setIcon(ui::symbolIcon("swift", symbols));
    openButton_->setIcon(ui::symbolIcon("folder", symbols));
    exportAction_->setIcon(ui::symbolIcon("square.and.arrow.up", symbols));
    viewModes_->button(static_cast<int>(ViewMode::erd))
        ->setIcon(ui::symbolIcon("rectangle.connected.to.line.below", symbols));
    viewModes_->button(static_cast<int>(ViewMode::data))->setIcon(ui::symbolIcon("tablecells", symbols));
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && openButton_)
        applyAppearance();
}

void MainWindow::makeMenus() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    QAction* open = file->addAction(tr("Open Database..."));
    open->setShortcut(QKeySequence::Open);
    connect(open, &QAction::triggered, this, [this] { state_.setShowOpenPanel(true); });
    QAction* folder = file->addAction(tr("Open Models Folder..."));
    folder->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    connect(folder, &QAction::triggered, this, [this] { state_.setShowFolderPanel(true); });
    reloadItem_ = file->addAction(tr("Reload"));
    reloadItem_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    reloadItem_->setEnabled(state_.schema() != nullptr);
    connect(reloadItem_, &QAction::triggered, &state_, &AppState::reload);
    file->addSeparator();
    compareItem_ = file->addAction(tr("Compare With..."));
    compareItem_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
    connect(compareItem_, &QAction::triggered, this,
            [this] { runComparePanel(state_.sourceType() == SourceType::modelsFolder); });
    // A database against a migrations or models folder, a models folder against a database or a
    // script: the other kind of dialog.
    compareOtherItem_ = file->addAction(tr("Compare With Other Kind..."));
    connect(compareOtherItem_, &QAction::triggered, this,
            [this] { runComparePanel(state_.sourceType() != SourceType::modelsFolder); });
    swapComparisonItem_ = file->addAction(tr("Swap Compared Versions"));
    connect(swapComparisonItem_, &QAction::triggered, &state_, &AppState::swapComparison);
    // Escape is the Changes panel's, after the focus bar's: one key, one place.
    endComparisonItem_ = file->addAction(tr("End Comparison") + QStringLiteral("\tEsc"));
    connect(endComparisonItem_, &QAction::triggered, &state_, &AppState::endComparison);
    connect(&state_, &AppState::comparisonChanged, this, &MainWindow::showComparison);
    file->addSeparator();
    exportItem_ = file->addAction(tr("Export Diagram..."));
    exportItem_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    connect(exportItem_, &QAction::triggered, this, &MainWindow::exportDiagram);
    printItem_ = file->addAction(tr("Print..."));
    printItem_->setShortcut(QKeySequence::Print);
    connect(printItem_, &QAction::triggered, this, &MainWindow::printDiagram);
    file->addSeparator();
    QAction* quit = file->addAction(tr("Quit"));
    quit->setShortcut(QKeySequence::Quit);
    connect(quit, &QAction::triggered, this, &QWidget::close);

    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    QAction* find = edit->addAction(tr("Filter Tables"));
    find->setShortcut(QKeySequence::Find);
    connect(find, &QAction::triggered, this, [this] {
        if (showsDocument())
            sidebar_->focusFilter();
    });

    // The view mode from the keyboard, as the picker offers it.
    QMenu* view = menuBar()->addMenu(tr("&View"));
    const std::pair<ViewMode, QString> modes[] = {{ViewMode::erd, tr("Diagram")},
                                                  {ViewMode::data, tr("Data")}};
    for (const auto& [mode, text] : modes) {
        QAction* item = view->addAction(text);
        item->setShortcut(QKeySequence(Qt::CTRL | (mode == ViewMode::erd ? Qt::Key_1 : Qt::Key_2)));
        connect(item, &QAction::triggered, this, [this, mode = mode] { state_.setViewMode(mode); });
        viewModeItems_.push_back(item);
    }

    // How much of each table the diagram shows; one choice at a time.
    view->addSeparator();
    QMenu* detail = view->addMenu(tr("Table Detail"));
    auto* details = new QActionGroup(this);
    details->setExclusive(true);
    const std::pair<TableDetail, QString> texts[] = {{TableDetail::all, tr("All Columns")},
                                                     {TableDetail::keys, tr("Keys Only")},
                                                     {TableDetail::none, tr("Names Only")}};
    const Qt::Key keys[] = {Qt::Key_A, Qt::Key_K, Qt::Key_N};
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        const TableDetail choice = texts[i].first;
        QAction* item = detail->addAction(texts[i].second);
        item->setCheckable(true);
        item->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | keys[i]));
        details->addAction(item);
        connect(item, &QAction::triggered, this, [this, choice] { state_.setTableDetail(choice); });
        tableDetailItems_.push_back(item);
    }
    tableDetailItem(state_.tableDetail())->setChecked(true);

    // The overview in the canvas's corner, on unless the user turned it off.
    view->addSeparator();
    showMinimapItem_ = view->addAction(tr("Show Minimap"));
    showMinimapItem_->setCheckable(true);
    showMinimapItem_->setChecked(minimap_->isWanted());
    connect(showMinimapItem_, &QAction::toggled, this, [this](bool shown) {
        minimap_->setWanted(shown);
        QSettings().setValue(showMinimapKey, shown);
    });

    view->addSeparator();
    resetArrangementItem_ = view->addAction(tr("Reset Arrangement"));
    resetArrangementItem_->setEnabled(state_.schema() != nullptr);
    connect(resetArrangementItem_, &QAction::triggered, &state_, &AppState::resetArrangement);
    QAction* saveView = view->addAction(tr("Save View..."));
    connect(saveView, &QAction::triggered, this, &MainWindow::askToSaveView);

    // Watching the file, on unless the user turned it off.
    view->addSeparator();
    followFileItem_ = view->addAction(tr("Reload When the File Changes"));
    followFileItem_->setCheckable(true);
    followFileItem_->setChecked(QSettings().value(followFileKey, true).toBool());
    state_.setFollowsFile(followFileItem_->isChecked());
    connect(followFileItem_, &QAction::toggled, this, [this](bool follows) {
        state_.setFollowsFile(follows);
        QSettings().setValue(followFileKey, follows);
    });
    makeViewsMenu();
    showExportAction();
}

// The document's saved views: each opens with a click; saving, renaming and deleting them below.
void MainWindow::makeViewsMenu() {
    viewsMenu_ = menuBar()->addMenu(tr("Vie&ws"));
    connect(&state_, &AppState::savedViewsChanged, this, &MainWindow::fillViewsMenu);
    connect(&state_, &AppState::schemaChanged, this, &MainWindow::fillViewsMenu);
    fillViewsMenu();
}

void MainWindow::fillViewsMenu() {
    viewsMenu_->clear();
    const auto& views = state_.savedViews();
    if (views.empty())
        viewsMenu_->addAction(tr("No Saved Views"))->setEnabled(false);
    QMenu* rename = new QMenu(tr("Rename View"), viewsMenu_);
    QMenu* remove = new QMenu(tr("Delete View"), viewsMenu_);
    for (std::size_t i = 0; i < views.size(); ++i) {
        const QString name = QString::fromStdString(views[i].name);
        // An ampersand in a name is shown, not taken as a mnemonic.
        QString label = name;
        label.replace(QLatin1Char('&'), QStringLiteral("&&"));
        connect(viewsMenu_->addAction(label), &QAction::triggered, this, [this, i] { state_.openView(i); });
        connect(rename->addAction(label), &QAction::triggered, this, [this, i, name] {
            askViewName(tr("Rename View"), name,
                        [this, i](const QString& text) { state_.renameView(i, text.toStdString()); });
        });
        connect(remove->addAction(label), &QAction::triggered, this, [this, i] { state_.deleteView(i); });
    }
    viewsMenu_->addSeparator();
    QAction* save = viewsMenu_->addAction(tr("Save View..."));
    save->setEnabled(state_.schema() != nullptr);
    connect(save, &QAction::triggered, this, &MainWindow::askToSaveView);
    viewsMenu_->addMenu(rename)->setEnabled(!views.empty());
    viewsMenu_->addMenu(remove)->setEnabled(!views.empty());
}

void MainWindow::askToSaveView() {
    if (!state_.schema())
        return;
    const auto& focus = state_.focusTable();
    askViewName(tr("Save View"), focus ? QString::fromStdString(*focus) : tr("All Tables"),
                [this](const QString& name) { state_.saveView(name.toStdString()); });
}

void MainWindow::askViewName(const QString& title, const QString& name,
                             std::function<void(const QString&)> chosen) {
    auto* dialog = new QInputDialog(this);
    dialog->setObjectName("viewNameDialog");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    dialog->setLabelText(tr("Name:"));
    dialog->setTextValue(name);
    connect(dialog, &QInputDialog::textValueSelected, this, std::move(chosen));
    dialog->open();
}

QAction* MainWindow::tableDetailItem(TableDetail detail) const {
    return tableDetailItems_.at(static_cast<std::size_t>(detail));
}

// The menu shows the detail, and the diagram is laid out again for its new node sizes, as after a
// change of direction.
void MainWindow::showTableDetail() {
    tableDetailItem(state_.tableDetail())->setChecked(true);
    state_.relayout();
}

void MainWindow::showSchema() {
    const auto& schema = state_.schema();
    setWindowTitle(schema ? QString::fromStdString(schema->fileName) : QStringLiteral("Ketterly"));
    pages_->setCurrentWidget(schema ? document_ : static_cast<QWidget*>(welcome_));
    sourceAction_->setVisible(schema != nullptr);
    for (QAction* item : {reloadItem_, resetArrangementItem_, compareItem_, compareOtherItem_})
        item->setEnabled(schema != nullptr);
    showComparison();
    showViewMode();
    showSelection();
}

void MainWindow::showSelection() {
    const auto& schema = state_.wholeSchema();
    const auto& selected = state_.selectedTable();
    if (!schema || !selected) {
        detailPane_->hide();
        return;
    }
    // The pane describes the table as the schema now holds it. A focus, Show All or another view of
    // the same document leaves the pane as it is, scrolled where it was: laying its texts out again
    // would cost the window a frame.
    if (!detailPane_->isHidden() && describedSchema_.lock() == schema && describedTable_ == selected->id)
        return;
    const TableSchema* table = &*selected;
    for (const auto& candidate : schema->tables)
        if (candidate.id == selected->id)
            table = &candidate;
    detailPane_->setTable(*table, *schema);
    describedSchema_ = schema;
    describedTable_ = selected->id;
    if (detailPane_->isHidden()) {
        // The pane opens at its ideal width, taken from the canvas.
        const int total = detailSplit_->width();
        detailPane_->show();
        detailSplit_->setSizes(
            {std::max(0, total - TableDetailPane::idealWidth), TableDetailPane::idealWidth});
    }
}

void MainWindow::showError() {
    const auto& message = state_.errorMessage();
    if (!message)
        return;
    auto* alert =
        new QMessageBox(QMessageBox::Warning, tr("Error"),
                        message->empty() ? tr("An unknown error occurred") : QString::fromStdString(*message),
                        QMessageBox::Ok, this);
    // The message comes from SQLite or the file system and may quote names: shown as written.
    alert->setTextFormat(Qt::PlainText);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    connect(alert, &QMessageBox::finished, this, [this] { state_.setErrorMessage(std::nullopt); });
    alert->open();
}

QFileDialog* MainWindow::databasePanel(const QString& title) {
    auto* panel = new QFileDialog(this, title);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setFileMode(QFileDialog::ExistingFile);
    panel->setNameFilters({tr("SQLite databases (*.sqlite *.db *.sqlite3 *.store)"),
                           tr("SQL scripts (*.sql *.SQL)"), tr("All files (*)")});
    return panel;
}

QFileDialog* MainWindow::folderPanel(const QString& title) {
    auto* panel = new QFileDialog(this, title);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setFileMode(QFileDialog::Directory);
    panel->setOption(QFileDialog::ShowDirsOnly);
    return panel;
}

void MainWindow::runDatabaseOpenPanel() {
    auto* panel = databasePanel(tr("Open SQLite Database"));
    // A file ending in .sql is run as a script, anything else opened as a database.
    connect(panel, &QFileDialog::fileSelected, this, [this](const QString& path) {
        if (!path.isEmpty())
            state_.openPath(path);
    });
    showModeless(panel);
}

void MainWindow::runFolderOpenPanel() {
    auto* panel = folderPanel(tr("Open Models Folder"));
    // A folder of .sql files and no .swift file is a migrations folder.
    connect(panel, &QFileDialog::fileSelected, this, [this](const QString& path) {
        if (!path.isEmpty())
            state_.openPath(path);
    });
    showModeless(panel);
}

void MainWindow::runComparePanel(bool folder) {
    if (!state_.schema())
        return;
    const QString title = tr("Compare With");
    auto* panel = folder ? folderPanel(title) : databasePanel(title);
    panel->setObjectName("comparePanel");
    connect(panel, &QFileDialog::fileSelected, this, [this](const QString& path) {
        if (!path.isEmpty())
            state_.compareWith(path);
    });
    showModeless(panel);
}

// The comparison's items and the Changes panel follow it; the panel opens at its ideal width,
// taken from the canvas.
void MainWindow::showComparison() {
    const bool comparing = state_.isComparing();
    swapComparisonItem_->setEnabled(state_.difference().has_value());
    endComparisonItem_->setEnabled(comparing);
    if (comparing && changesPanel_->isVisible() && changesPanel_->width() < ChangesPanel::idealWidth / 2) {
        QList<int> sizes = detailSplit_->sizes();
        sizes[0] = std::max(0, sizes[0] - ChangesPanel::idealWidth);
        sizes[2] = ChangesPanel::idealWidth;
        detailSplit_->setSizes(sizes);
    }
}

void MainWindow::handleDroppedURL(const QUrl& url) {
    const QString path = localPath(url);
    if (!path.isEmpty())
        state_.openPath(path);
}

// Laid out again in the new direction off the UI thread; the fit follows the new drawing.
void MainWindow::directionChanged() {
    state_.relayout();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    handleDroppedURL(urls.first());
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // The area resized, or the controls changed their size (the marquee toggle shows "Select").
    const bool areaResized = event->type() == QEvent::Resize && controls_ && watched == controls_->parent();
    const bool controlsChanged = event->type() == QEvent::LayoutRequest && watched == controls_;
    if (areaResized || controlsChanged)
        placeZoomControls();
    // The minimap takes the shape of the drawing (its new size hint asks the area for a layout), and
    // leaves the controls their room.
    const bool minimapChanged =
        event->type() == QEvent::LayoutRequest && minimap_ && watched == minimap_->parent();
    if (areaResized || controlsChanged || minimapChanged)
        placeMinimap();
    // The tool bar laid its widgets out again: the window resized, or Export came or went.
    if (viewModePicker_ && watched == viewModePicker_->parent() &&
        (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest ||
         event->type() == QEvent::Show))
        placeViewModePicker();
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::placeZoomControls() {
    auto* area = static_cast<QWidget*>(controls_->parent());
    canvas_->setGeometry(area->rect());
    const QSize size = controls_->sizeHint();
    controls_->setGeometry(area->width() - size.width() - controlsInset,
                           area->height() - size.height() - controlsInset, size.width(), size.height());
    controls_->raise();
}

// Its preferred size, made smaller when the area leaves less room beside the zoom controls.
void MainWindow::placeMinimap() {
    auto* area = static_cast<QWidget*>(minimap_->parent());
    const QSize wanted = minimap_->sizeHint();
    const int width = std::min(wanted.width(), area->width() - controls_->width() - 3 * controlsInset);
    const int height = std::min(wanted.height(), area->height() - 2 * controlsInset);
    minimap_->setGeometry(controlsInset, area->height() - std::max(0, height) - controlsInset,
                          std::max(0, width), std::max(0, height));
    minimap_->raise();
}

} // namespace ketterly
