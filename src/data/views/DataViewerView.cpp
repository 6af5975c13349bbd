/*
 * Builds the data browser's widgets around the DataViewer it owns and keeps them in step with it.
 * The constructor lays out a header, a stack of state pages plus the grid, and a side stack for
 * the record form or cell inspector. User input (grid selection, load-more, foreign-key links,
 * search, header buttons, Alt+arrow keys) goes only to the viewer, and the viewer's signals come
 * back through showRows, showStatus, showSelection and showSearch, which redraw from the viewer's
 * state. Colours are worked out in applyAppearance, which runs again on every palette change, and
 * showEvent asks the viewer for its first load.
 */
#include "data/views/DataViewerView.h"

#include "app/AppState.h"
#include "data/views/CellInspectorView.h"
#include "data/views/DataGridView.h"
#include "data/views/RecordFormView.h"
#include "ui/Fonts.h"
#include "ui/Icons.h"
#include "ui/Palette.h"
#include "ui/SidePane.h"
#include "ui/Spinner.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace ketterly {

namespace {

// The splitter may not collapse its children, so the grid's column never gets narrower than this,
// however far the side pane is dragged.
constexpr int mainMinimumWidth = 400;
// The platform's indeterminate indicator is 20 points across; the loading state shows it at 1.2.
constexpr int loadingSpinnerSide = 24;

// Copies the widget's palette and changes one role, so the other roles keep what the widget
// inherited.
void setColor(QWidget* widget, QPalette::ColorRole role, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    widget->setPalette(palette);
}

// Starts empty; showSymbol draws the picture later, so it can be drawn again when the appearance
// changes.
QLabel* symbolLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// A label for names, values, search texts and the database's messages: shown as written, never
// read as markup (Qt would guess "<i>zz</i>" to be rich text and show it in italics).
QLabel* textLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

// The pixmap is rendered at the label's device pixel ratio, so a 40-point symbol stays sharp on a
// 2x screen, where it is 80 pixels across.
void showSymbol(QLabel* label, std::string_view symbol, const QColor& color, int size) {
    label->setPixmap(ui::symbolIcon(symbol, color).pixmap(QSize(size, size), label->devicePixelRatioF()));
}

// A hairline in the separator colour (applyAppearance paints it): across the column, or 16 points
// high between the header's items.
QWidget* dividerLine(Qt::Orientation orientation, QWidget* parent) {
    // applyAppearance finds the header's dividers by this object name, and autoFillBackground
    // makes the widget paint its palette's Window colour, which is the line's colour.
    auto* line = new QWidget(parent);
    line->setObjectName("divider");
    line->setAutoFillBackground(true);
    if (orientation == Qt::Vertical)
        line->setFixedSize(1, 16);
    else
        line->setFixedHeight(1);
    return line;
}

// These buttons show only an icon, so the help text serves both as the tooltip and as the name
// screen readers announce.
QToolButton* headerButton(const QString& help, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setToolTip(help);
    button->setAccessibleName(help);
    return button;
}

} // namespace

// One of the content states: a symbol, a title, a detail line and perhaps a button, centred.
class DataViewerView::StatePage : public QWidget {
  public:
    // An empty symbol marks the loading page, which gets a spinner instead of an icon and a
    // slightly larger detail line; a page with an empty title hides its title label.
    StatePage(std::string symbol, double symbolOpacity, bool orangeSymbol, QString title, QWidget* parent)
        : QWidget(parent), symbol_(std::move(symbol)), symbolOpacity_(symbolOpacity), orange_(orangeSymbol) {
        auto* layout = new QVBoxLayout(this);
        layout->setSpacing(16);
        layout->addStretch();
        if (symbol_.empty()) {
            spinner_ = new ui::Spinner(loadingSpinnerSide, this);
            layout->addWidget(spinner_, 0, Qt::AlignHCenter);
        } else {
            icon_ = symbolLabel(this);
            layout->addWidget(icon_, 0, Qt::AlignHCenter);
        }
        title_ = textLabel(title, this);
        title_->setFont(ui::systemFont(15, QFont::DemiBold));
        title_->setAlignment(Qt::AlignCenter);
        title_->setVisible(!title.isEmpty());
        layout->addWidget(title_);
        detail_ = textLabel({}, this);
        detail_->setFont(ui::systemFont(symbol_.empty() ? 13 : 12));
        detail_->setAlignment(Qt::AlignCenter);
        detail_->setWordWrap(true);
        detail_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        detail_->setContentsMargins(20, 0, 20, 0);
        layout->addWidget(detail_);
        layout->addStretch();
        applyAppearance();
    }

    void setDetail(const QString& text) { detail_->setText(text); }
    // Inserted at count() - 1, which is just before the trailing stretch. With stretch, icon,
    // title, detail and stretch that is index 4, so the button sits under the detail and the block
    // stays centred.
    QPushButton* addButton(const QString& text) {
        button_ = new QPushButton(text, this);
        static_cast<QVBoxLayout*>(layout())->insertWidget(layout()->count() - 1, button_, 0,
                                                          Qt::AlignHCenter);
        return button_;
    }
    QString title() const { return title_->text(); }
    QString detail() const { return detail_->text(); }
    QPushButton* button() const { return button_; }

    // The orange (error) page shows its symbol in orange and its detail in full secondary colour.
    // The other pages dim their symbol to symbolOpacity_, and the pages with an icon dim their
    // detail to 0.8.
    void applyAppearance() {
        const Appearance appearance = ui::appearanceOf(this);
        const QColor secondary = ui::secondaryTextColor(appearance);
        if (icon_)
            showSymbol(icon_, symbol_,
                       orange_ ? ui::namedColor(ui::NamedColor::orange, appearance)
                               : ui::withOpacity(secondary, symbolOpacity_),
                       40);
        // The error's title is in the primary colour, the others are quieter.
        setColor(title_, QPalette::WindowText, orange_ ? ui::primaryTextColor(appearance) : secondary);
        setColor(detail_, QPalette::WindowText,
                 orange_ || !icon_ ? secondary : ui::withOpacity(secondary, 0.8));
    }

  private:
    // Empty for the loading page, which has a spinner instead.
    std::string symbol_;
    // Used only when orange_ is false; the orange symbol is drawn opaque.
    double symbolOpacity_;
    bool orange_;
    // Null on the spinner page, which is how applyAppearance tells the two kinds apart.
    QLabel* icon_ = nullptr;
    ui::Spinner* spinner_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* detail_ = nullptr;
    // Null unless addButton was called; contentButton returns it as it is.
    QPushButton* button_ = nullptr;
};

// viewer_ exists before any widget; the widgets are all built before the connections, and the
// closing applyAppearance and show* calls make the first frame match the viewer without waiting
// for a signal.
DataViewerView::DataViewerView(AppState& state, QWidget* parent)
    : QWidget(parent), state_(state), viewer_(state) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setChildrenCollapsible(false);
    layout->addWidget(split);

    auto* main = new QWidget(split);
    main->setMinimumWidth(mainMinimumWidth);
    auto* column = new QVBoxLayout(main);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    header_ = makeHeader();
    column->addWidget(header_);
    headerDivider_ = dividerLine(Qt::Horizontal, main);
    column->addWidget(headerDivider_);

    content_ = new QStackedWidget(main);
    noTable_ = new StatePage("sidebar.left", 0.5, false, tr("Select a table"), content_);
    noTable_->setDetail(tr("Choose a table from the sidebar to view its data"));
    loading_ = new StatePage({}, 1, false, {}, content_);
    loading_->setDetail(tr("Loading data..."));
    error_ = new StatePage("exclamationmark.triangle", 1, true, tr("Error loading data"), content_);
    // Retry calls the same loadData as the header's refresh button.
    connect(error_->addButton(tr("Retry")), &QPushButton::clicked, &viewer_, &DataViewer::loadData);
    empty_ = new StatePage("tray", 0.5, false, tr("No data"), content_);
    empty_->setDetail(tr("This table has no rows"));
    noMatches_ = new StatePage("magnifyingglass", 0.5, false, tr("No matches found"), content_);
    connect(noMatches_->addButton(tr("Clear Search")), &QPushButton::clicked, &viewer_,
            &DataViewer::clearSearch);
    grid_ = new DataGridView(content_);
    for (QWidget* page :
         std::initializer_list<QWidget*>{noTable_, loading_, error_, empty_, noMatches_, grid_})
        content_->addWidget(page);
    column->addWidget(content_, 1);
    split->addWidget(main);

    side_ = new QStackedWidget(split);
    side_->setMinimumWidth(ui::SidePane::narrowestWidth);
    side_->setMaximumWidth(ui::SidePane::widestWidth);
    placeholder_ = makeSidePlaceholder();
    // Shown when a row is chosen but no table is selected.
    emptySide_ = new QWidget(side_);
    recordForm_ = new RecordFormView(side_);
    inspector_ = new CellInspectorView(side_);
    for (QWidget* page : std::initializer_list<QWidget*>{placeholder_, emptySide_, recordForm_, inspector_})
        side_->addWidget(page);
    split->addWidget(side_);
    // When the window is resized, the extra width goes to the main column and the side pane keeps
    // its width within the SidePane bounds.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);
    split->setSizes({800, ui::SidePane::idealWidth});

    // Input changes only the viewer; what the widgets show changes when the viewer's signals come
    // back through the show* methods below.
    connect(grid_, &DataGridView::selectionChanged, &viewer_, &DataViewer::setSelection);
    connect(grid_, &DataGridView::loadMoreRequested, &viewer_, &DataViewer::loadMoreRows);
    connect(recordForm_, &RecordFormView::navigateToForeignKey, &viewer_, &DataViewer::navigateToForeignKey);
    connect(inspector_, &CellInspectorView::navigateToForeignKey, &viewer_,
            &DataViewer::navigateToForeignKey);
    connect(&viewer_, &DataViewer::rowsChanged, this, &DataViewerView::showRows);
    connect(&viewer_, &DataViewer::statusChanged, this, &DataViewerView::showStatus);
    connect(&viewer_, &DataViewer::selectionChanged, this, &DataViewerView::showSelection);
    connect(&viewer_, &DataViewer::searchTextChanged, this, &DataViewerView::showSearch);
    // The back and forward buttons follow the viewer's history stacks; they start disabled in
    // makeHeader.
    connect(&viewer_, &DataViewer::historyChanged, this, [this] {
        back_->setEnabled(viewer_.canGoBack());
        forward_->setEnabled(viewer_.canGoForward());
    });
    // A table change shows or hides the header and resets the side pane at once; the grid itself
    // is redrawn only when rowsChanged arrives.
    connect(&state_, &AppState::selectedTableChanged, this, [this] {
        showStatus();
        showSelection();
    });
    // The inspector is a descendant of this view, so the lambda capturing this is never called
    // after the view is gone. The read goes through the viewer, which uses the open document's
    // file.
    inspector_->setWholeBlobReader([this](const TableSchema& table, std::int64_t rowId,
                                          const std::string& column, const DatabaseValue::Blob& expected) {
        return viewer_.readWholeBlob(table, rowId, column, expected);
    });

    // The keys call the same slots as the header's buttons; the viewer decides whether there is a
    // place to go to.
    auto* backKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Left), this);
    connect(backKey, &QShortcut::activated, &viewer_, &DataViewer::goBack);
    auto* forwardKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Right), this);
    connect(forwardKey, &QShortcut::activated, &viewer_, &DataViewer::goForward);

    applyAppearance();
    showRows();
    showStatus();
    showSelection();
}

QWidget* DataViewerView::makeHeader() {
    auto* header = new QWidget(this);
    header->setObjectName("dataHeader");
    header->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(12);

    // Both start disabled; the historyChanged handler enables them once the viewer has places on
    // its stacks.
    back_ = headerButton(tr("Back (Alt+Left)"), header);
    forward_ = headerButton(tr("Forward (Alt+Right)"), header);
    back_->setEnabled(false);
    forward_->setEnabled(false);
    connect(back_, &QToolButton::clicked, &viewer_, &DataViewer::goBack);
    connect(forward_, &QToolButton::clicked, &viewer_, &DataViewer::goForward);
    auto* history = new QHBoxLayout;
    history->setSpacing(0);
    history->addWidget(back_);
    history->addWidget(forward_);
    row->addLayout(history);

    auto* title = new QHBoxLayout;
    title->setSpacing(6);
    tableIcon_ = symbolLabel(header);
    title->addWidget(tableIcon_);
    tableName_ = textLabel({}, header);
    tableName_->setFont(ui::systemFont(13, QFont::Medium));
    tableName_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    title->addWidget(tableName_);
    row->addLayout(title);
    row->addWidget(dividerLine(Qt::Vertical, header));
    count_ = textLabel({}, header);
    count_->setFont(ui::systemFont(11));
    row->addWidget(count_);
    row->addStretch(1);

    searchBox_ = new QWidget(header);
    searchBox_->setObjectName("searchBox");
    searchBox_->setAttribute(Qt::WA_StyledBackground);
    auto* box = new QHBoxLayout(searchBox_);
    box->setContentsMargins(8, 4, 8, 4);
    box->setSpacing(4);
    searchIcon_ = symbolLabel(searchBox_);
    box->addWidget(searchIcon_);
    search_ = new QLineEdit(searchBox_);
    search_->setObjectName("searchField");
    search_->setPlaceholderText(tr("Search all columns..."));
    search_->setFont(ui::systemFont(12));
    search_->setFixedWidth(180);
    search_->setFrame(false);
    search_->setAccessibleName(tr("Search all columns"));
    box->addWidget(search_);
    clearSearch_ = headerButton(tr("Clear search"), searchBox_);
    // No taller than the field, so that the header keeps its height when the button appears.
    const int clearSide = std::min(16, search_->sizeHint().height());
    clearSearch_->setFixedSize(clearSide, clearSide);
    clearSearch_->setIconSize(QSize(11, 11));
    // Hidden until showSearch sees a non-empty search text.
    clearSearch_->hide();
    box->addWidget(clearSearch_);
    // Typing goes to the viewer, whose searchTextChanged comes back to showSearch; that sets the
    // field only when the texts differ, so this does not loop.
    connect(search_, &QLineEdit::textChanged, &viewer_, &DataViewer::setSearchText);
    connect(clearSearch_, &QToolButton::clicked, &viewer_, &DataViewer::clearSearch);
    row->addWidget(searchBox_);

    row->addWidget(dividerLine(Qt::Vertical, header));
    refresh_ = headerButton(tr("Refresh data"), header);
    connect(refresh_, &QToolButton::clicked, &viewer_, &DataViewer::loadData);
    row->addWidget(refresh_);
    clearSelection_ = headerButton(tr("Clear selection"), header);
    // Clearing goes through the viewer, whose selectionChanged then updates both the grid and the
    // side pane.
    connect(clearSelection_, &QToolButton::clicked, this,
            [this] { viewer_.setSelection(DataGridSelection::none()); });
    row->addWidget(clearSelection_);
    return header;
}

// The parts get object names because applyAppearance finds them by name to colour them. Each hint
// keeps its symbol name in the "symbol" property, because its picture is drawn there and not here.
QWidget* DataViewerView::makeSidePlaceholder() {
    auto* page = new QWidget(side_);
    page->setObjectName("sidePlaceholder");
    page->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(page);
    layout->setSpacing(16);
    layout->addStretch();
    auto* icon = symbolLabel(page);
    icon->setObjectName("placeholderIcon");
    layout->addWidget(icon);
    auto* title = textLabel(tr("Select a row"), page);
    title->setObjectName("placeholderTitle");
    title->setFont(ui::systemFont(15, QFont::DemiBold));
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto* hints = new QVBoxLayout;
    hints->setSpacing(6);
    const std::pair<const char*, QString> rows[] = {
        {"cursorarrow.click", tr("Click row to see full record")},
        {"cursorarrow.click.2", tr("Double-click cell to inspect value")},
    };
    for (const auto& [symbol, text] : rows) {
        auto* hint = new QHBoxLayout;
        hint->setSpacing(6);
        hint->addStretch();
        auto* mark = symbolLabel(page);
        mark->setProperty("symbol", symbol);
        mark->setObjectName("placeholderHintIcon");
        hint->addWidget(mark);
        auto* label = textLabel(text, page);
        label->setObjectName("placeholderHint");
        label->setFont(ui::systemFont(12));
        hint->addWidget(label);
        hint->addStretch();
        hints->addLayout(hint);
    }
    layout->addLayout(hints);
    layout->addStretch();
    return page;
}

// The page the stack shows: the grid or one of the state pages.
QWidget* DataViewerView::currentContent() const {
    return content_->currentWidget();
}

QWidget* DataViewerView::currentSidePanel() const {
    return side_->currentWidget();
}

// dynamic_cast gives null when the grid is shown, so the grid has an empty title, an empty detail
// and no button.
QString DataViewerView::contentTitle() const {
    const auto* page = dynamic_cast<const StatePage*>(content_->currentWidget());
    return page ? page->title() : QString();
}

QString DataViewerView::contentDetail() const {
    const auto* page = dynamic_cast<const StatePage*>(content_->currentWidget());
    return page ? page->detail() : QString();
}

QPushButton* DataViewerView::contentButton() const {
    const auto* page = dynamic_cast<const StatePage*>(content_->currentWidget());
    return page ? page->button() : nullptr;
}

// Runs every time the view is shown; start loads only when nothing is loaded yet, so showing the
// view again does not reload.
void DataViewerView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    viewer_.start();
}

// The header_ check keeps applyAppearance from running on a palette change that arrives before the
// constructor has built the header it colours.
void DataViewerView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && header_)
        applyAppearance();
}

// The header, the content state and the side panel, after any change of what the viewer holds.
void DataViewerView::showStatus() {
    // With no table selected, the header and its divider are hidden and the name label is emptied.
    const auto& table = state_.selectedTable();
    header_->setVisible(table.has_value());
    headerDivider_->setVisible(table.has_value());
    tableName_->setText(table ? QString::fromStdString(table->name) : QString());
    const QString count = viewer_.countText();
    count_->setText(count);
    count_->setVisible(!count.isEmpty());
    // Refresh is disabled while a load runs.
    refresh_->setEnabled(!viewer_.isLoading());

    // The error's detail changes only when there is a message; with none, the page keeps its last
    // text and is not chosen by content() anyway.
    if (viewer_.errorMessage())
        error_->setDetail(QString::fromStdString(*viewer_.errorMessage()));
    // Set even when the page is hidden, so it is up to date when shown; the label is plain text,
    // so a search for "<b>x</b>" appears literally.
    noMatches_->setDetail(tr("No rows match \"%1\"").arg(viewer_.searchText()));
    // Each Content value maps to exactly one page.
    switch (viewer_.content()) {
    case DataViewer::Content::noTable:
        content_->setCurrentWidget(noTable_);
        break;
    case DataViewer::Content::loading:
        content_->setCurrentWidget(loading_);
        break;
    case DataViewer::Content::error:
        content_->setCurrentWidget(error_);
        break;
    case DataViewer::Content::emptyTable:
        content_->setCurrentWidget(empty_);
        break;
    case DataViewer::Content::noMatches:
        content_->setCurrentWidget(noMatches_);
        break;
    case DataViewer::Content::grid:
        content_->setCurrentWidget(grid_);
        break;
    }
    // Recomputed on every status change: with text in the search, or during a load, the grid
    // offers no next page.
    grid_->setLoadMoreAvailable(viewer_.offersLoadMore());
}

void DataViewerView::showRows() {
    // A new table resets the grid's columns, widths and sort; new rows of the same table keep them.
    const auto& table = state_.selectedTable();
    // Comparing the columns as well as the name also resets the grid when a table keeps its name
    // but its columns change. With no table selected, the grid keeps its last table.
    if (table && (!gridTable_ || gridTable_->name != table->name || gridTable_->columns != table->columns)) {
        grid_->setTable(*table);
        gridTable_ = *table;
    }
    // The grid gets the viewer's shared rows vector and the filtered positions into it.
    grid_->setRows(viewer_.rows(), viewer_.filteredRows());
    showStatus();
    showSelection();
}

void DataViewerView::showSelection() {
    const DataGridSelection& selection = viewer_.selection();
    grid_->setSelection(selection);
    // The clear-selection button appears only while a row or cell is chosen.
    clearSelection_->setVisible(selection.kind() != DataGridSelection::Kind::none);
    const TableRow* row = viewer_.selectedRow();
    const auto& table = state_.selectedTable();
    // Every keystroke and page asks again; a pane already showing this record keeps its widgets
    // and its scroll position.
    std::optional<SideContent> shown;
    // SideContent holds the table name, the selection and the whole row. A search keystroke that
    // keeps the same row chosen compares equal and returns early. If a refresh changes a value in
    // that row, the row differs and the pane is filled again.
    if (row && table)
        shown = SideContent{table->name, selection, *row};
    if (shown && shown == sideShown_)
        return;
    sideShown_ = std::move(shown);
    // No chosen row shows the placeholder; a row without a table shows the blank page; a cell
    // selection opens the inspector on that column; any other selection opens the record form.
    if (!row) {
        side_->setCurrentWidget(placeholder_);
    } else if (!table) {
        side_->setCurrentWidget(emptySide_);
    } else if (selection.kind() == DataGridSelection::Kind::cell) {
        inspector_->setCell(*table, *row, QString::fromStdString(selection.column()));
        side_->setCurrentWidget(inspector_);
    } else {
        recordForm_->setRecord(*table, *row);
        side_->setCurrentWidget(recordForm_);
    }
}

void DataViewerView::showSearch() {
    // QLineEdit::setText resets the cursor and the undo history, so it is skipped while the field
    // already holds the viewer's text, as it does while typing.
    if (search_->text() != viewer_.searchText())
        search_->setText(viewer_.searchText());
    clearSearch_->setVisible(!viewer_.searchText().isEmpty());
}

// Everything whose colour depends on light or dark appearance is recoloured here; the constructor
// and changeEvent call it.
void DataViewerView::applyAppearance() {
    const Appearance appearance = ui::appearanceOf(this);
    const bool dark = ui::isDark(appearance);
    const QColor secondary = ui::secondaryTextColor(appearance);
    setColor(header_, QPalette::Window, ui::grey(dark ? 0.18 : 0.94));
    setColor(headerDivider_, QPalette::Window, ui::separatorColor(appearance));
    // headerDivider_ is a child of the main column, not of the header, so it is coloured
    // separately above; only the vertical lines between the header's items are found here.
    for (QWidget* line : header_->findChildren<QWidget*>("divider"))
        setColor(line, QPalette::Window, ui::separatorColor(appearance));
    setColor(count_, QPalette::WindowText, secondary);
    showSymbol(tableIcon_, "tablecells", ui::primaryTextColor(appearance), 14);
    showSymbol(searchIcon_, "magnifyingglass", secondary, 12);
    clearSearch_->setIcon(ui::symbolIcon("xmark.circle.fill", secondary));
    refresh_->setIcon(ui::symbolIcon("arrow.clockwise", ui::primaryTextColor(appearance)));
    clearSelection_->setIcon(ui::symbolIcon("xmark.circle", ui::primaryTextColor(appearance)));
    back_->setIcon(ui::symbolIcon("chevron.left", ui::primaryTextColor(appearance)));
    forward_->setIcon(ui::symbolIcon("chevron.right", ui::primaryTextColor(appearance)));
    const QColor field = dark ? ui::grey(0.12) : QColor(Qt::white);
    const QColor outline = ui::withOpacity(secondary, 0.3);
    // The box draws the field's background and rounded outline, and the line edit inside is
    // transparent so the box shows through. The outline has 0.3 opacity, so it is written with its
    // alpha as HexArgb.
    searchBox_->setStyleSheet(
        QStringLiteral("#searchBox { background: %1; border: 1px solid %2; border-radius: 6px; }"
                       "#searchField { background: transparent; border: none; }")
            .arg(field.name(QColor::HexRgb), outline.name(QColor::HexArgb)));

    setColor(placeholder_, QPalette::Window, ui::sidePaneColor(appearance));
    showSymbol(placeholder_->findChild<QLabel*>("placeholderIcon"), "hand.tap",
               ui::withOpacity(secondary, 0.5), 40);
    setColor(placeholder_->findChild<QLabel*>("placeholderTitle"), QPalette::WindowText, secondary);
    for (auto* hint : placeholder_->findChildren<QLabel*>("placeholderHint"))
        setColor(hint, QPalette::WindowText, ui::withOpacity(secondary, 0.8));
    for (auto* mark : placeholder_->findChildren<QLabel*>("placeholderHintIcon"))
        showSymbol(mark, mark->property("symbol").toString().toStdString(), ui::withOpacity(secondary, 0.8),
                   11);
    // Only the five state pages are recoloured here; the grid, the record form and the inspector
    // are not.
    for (StatePage* page : {noTable_, loading_, error_, empty_, noMatches_})
        page->applyAppearance();
}

} // namespace ketterly
