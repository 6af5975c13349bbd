#include "data/views/DataGridView.h"

#include "data/views/UserCharacters.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <string_view>

namespace ketterly {

namespace {

constexpr int rowNumberMinimumWidth = 40;
constexpr int rowNumberIdealWidth = 50;
constexpr int rowNumberMaximumWidth = 60;
constexpr int columnMinimumWidth = 60;
constexpr int columnMaximumWidth = 300;
constexpr double cellFontSize = 11;
constexpr double loadMoreFontSize = 12;
constexpr int loadMorePadding = 8;
constexpr double nullOpacity = 0.6;

// A text is converted a piece at a time, from this many bytes on, growing fourfold, until the
// piece holds more than cellTextLimit characters or the whole text. A 10 MB text costs a kilobyte.
constexpr std::size_t firstPieceBytes = 1024;
// Where the growth stops: only characters of thousands of combining marks each get this far, and
// then the grid shows the complete characters of this much text.
constexpr std::size_t lastPieceBytes = 256 * 1024;

const QString ellipsis = QStringLiteral("...");

// The start of the UTF-8 character at or before `index`, so that a piece never splits one.
std::size_t characterStart(std::string_view text, std::size_t index) {
    while (index > 0 && (static_cast<unsigned char>(text[index]) & 0xC0) == 0x80)
        --index;
    return index;
}

QString cutText(std::string_view text) {
    for (std::size_t pieceBytes = firstPieceBytes;; pieceBytes *= 4) {
        if (text.size() <= pieceBytes) {
            const QString whole = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
            const QString first = firstUserCharacters(whole, cellTextLimit);
            return first.size() < whole.size() ? first + ellipsis : whole;
        }
        const std::size_t end = characterStart(text, pieceBytes);
        const QString piece = QString::fromUtf8(text.data(), static_cast<qsizetype>(end));
        // Character boundaries never depend on what follows them, so the piece's first characters
        // are the text's, except perhaps its last one, which the rest of the text may extend. A
        // piece with more than cellTextLimit characters therefore decides the cut.
        const QString first = firstUserCharacters(piece, cellTextLimit);
        if (first.size() < piece.size())
            return first + ellipsis;
        if (pieceBytes >= lastPieceBytes) {
            const qsizetype complete = std::max<qsizetype>(0, userCharacterCount(piece) - 1);
            return firstUserCharacters(piece, complete) + ellipsis;
        }
    }
}

QColor colourOf(DatabaseValue::Kind kind, Appearance appearance) {
    switch (kind) {
    case DatabaseValue::Kind::integer:
    case DatabaseValue::Kind::real:
        return ui::namedColor(ui::NamedColor::cyan, appearance);
    case DatabaseValue::Kind::text:
        return ui::primaryTextColor(appearance);
    case DatabaseValue::Kind::blob:
        return ui::namedColor(ui::NamedColor::purple, appearance);
    case DatabaseValue::Kind::null:
        break;
    }
    return ui::withOpacity(ui::secondaryTextColor(appearance), nullOpacity);
}

// Cells are drawn on one line: a line break inside a value is drawn as a space, not as a second
// line that the row's height would cut in half.
class OneLineDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant& value, const QLocale&) const override {
        QString text = value.toString();
        for (QChar& c : text)
            if (c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == QChar::LineSeparator ||
                c == QChar::ParagraphSeparator || c == QChar(0x85))
                c = u' ';
        return text;
    }
};

} // namespace

QString cellText(const DatabaseValue& value) {
    if (const std::string* text = value.asText())
        return cutText(*text);
    // A number's display text is short but not always short enough: a whole real such as 1e100
    // is written out in all its digits. Every kind is cut alike.
    return cutText(displayText(value));
}

int idealColumnWidth(const QString& columnName) {
    const auto n = userCharacterCount(columnName);
    return static_cast<int>(std::max<qsizetype>(80, std::min<qsizetype>(180, 7 * n + 30)));
}

// The rows by position into the viewer's shared list, never copied: a cell's text is made when
// the view asks for it, for the rows on screen only.
class DataGridModel : public QAbstractTableModel {
  public:
    using QAbstractTableModel::QAbstractTableModel;

    void setTable(const TableSchema& table) {
        beginResetModel();
        columnNames_.clear();
        columnHeaders_.clear();
        for (const auto& column : table.columns) {
            columnNames_.push_back(column.name);
            columnHeaders_.push_back(QString::fromStdString(column.name));
        }
        rows_.reset();
        shown_.clear();
        display_.clear();
        sortOrder_.reset();
        endResetModel();
    }

    void setRows(std::shared_ptr<const std::vector<TableRow>> rows, std::vector<std::size_t> shown) {
        const std::size_t available = rows ? rows->size() : 0;
        std::erase_if(shown, [available](std::size_t position) { return position >= available; });
        if (!rows)
            rows = std::make_shared<const std::vector<TableRow>>();

        // A page appended below the rows on screen (the same ids in the same places, more after
        // them) inserts rows, so the view keeps its scroll position and selection.
        const std::size_t before = display_.size();
        bool extends = !sortOrder_ && shown.size() >= before;
        for (std::size_t i = 0; extends && i < before; ++i)
            extends = (*rows_)[display_[i]].id == (*rows)[shown[i]].id;
        if (!extends) {
            beginResetModel();
            rows_ = std::move(rows);
            shown_ = std::move(shown);
            sort();
            endResetModel();
            return;
        }
        const bool grows = shown.size() > before;
        if (grows)
            beginInsertRows({}, static_cast<int>(before), static_cast<int>(shown.size()) - 1);
        rows_ = std::move(rows);
        shown_ = std::move(shown);
        display_ = shown_;
        if (grows)
            endInsertRows();
        if (before > 0)
            emit dataChanged(index(0, 0), index(static_cast<int>(before) - 1, columnCount() - 1));
    }

    void setSortOrder(std::optional<Qt::SortOrder> order) {
        if (order == sortOrder_)
            return;
        beginResetModel();
        sortOrder_ = order;
        sort();
        endResetModel();
    }

    void setAppearance(Appearance appearance) {
        if (appearance == appearance_)
            return;
        appearance_ = appearance;
        if (rowCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::ForegroundRole});
    }

    const TableRow* rowAt(int viewRow) const {
        if (viewRow < 0 || static_cast<std::size_t>(viewRow) >= display_.size())
            return nullptr;
        return &(*rows_)[display_[static_cast<std::size_t>(viewRow)]];
    }

    // The first shown row with `id`, or -1.
    int viewRowOf(std::int64_t id) const {
        for (std::size_t i = 0; i < display_.size(); ++i)
            if ((*rows_)[display_[i]].id == id)
                return static_cast<int>(i);
        return -1;
    }

    // The table column of a view column, or nullptr for the "#" column.
    const std::string* columnName(int viewColumn) const {
        if (viewColumn < 1 || static_cast<std::size_t>(viewColumn) > columnNames_.size())
            return nullptr;
        return &columnNames_[static_cast<std::size_t>(viewColumn) - 1];
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(display_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(columnNames_.size()) + 1;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        const TableRow* row = rowAt(index.row());
        if (!row || index.column() < 0 || index.column() >= columnCount())
            return {};
        const std::string* column = columnName(index.column());
        switch (role) {
        case Qt::DisplayRole:
            return column ? cellText(row->value(*column)) : QString::number(row->id);
        case Qt::ForegroundRole:
            return column ? colourOf(row->value(*column).kind(), appearance_)
                          : ui::secondaryTextColor(appearance_);
        case Qt::FontRole:
            return font_;
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
            return {};
        if (role == Qt::DisplayRole)
            return section == 0 ? QStringLiteral("#") : columnHeaders_[static_cast<std::size_t>(section) - 1];
        if (role == Qt::InitialSortOrderRole && section == 0)
            return Qt::AscendingOrder;
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren
                               : Qt::NoItemFlags;
    }

  private:
    // The shown positions in display order: as given, or by row id once the "#" column is sorted
    // (stable, so rows with equal ids keep the given order).
    void sort() {
        display_ = shown_;
        if (!sortOrder_)
            return;
        const auto& rows = *rows_;
        if (*sortOrder_ == Qt::AscendingOrder)
            std::stable_sort(display_.begin(), display_.end(),
                             [&rows](std::size_t a, std::size_t b) { return rows[a].id < rows[b].id; });
        else
            std::stable_sort(display_.begin(), display_.end(),
                             [&rows](std::size_t a, std::size_t b) { return rows[a].id > rows[b].id; });
    }

    std::vector<std::string> columnNames_;
    std::vector<QString> columnHeaders_;
    std::shared_ptr<const std::vector<TableRow>> rows_ = std::make_shared<const std::vector<TableRow>>();
    std::vector<std::size_t> shown_;
    std::vector<std::size_t> display_;
    std::optional<Qt::SortOrder> sortOrder_;
    Appearance appearance_ = Appearance::light;
    QFont font_ = ui::monospacedFont(cellFontSize);
};

// The table control: Return and Enter activate the current row, the copy shortcut copies the
// whole value of the current cell (not its cut text), and the context menu is the grid's.
class DataGridTableView : public QTableView {
  public:
    DataGridTableView(DataGridView* grid) : QTableView(grid), grid_(grid) {}

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        const QModelIndex current = currentIndex();
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            event->modifiers() == Qt::NoModifier) {
            if (current.isValid())
                grid_->activateRow(current.row());
            event->accept();
            return;
        }
        if (event == QKeySequence::Copy) {
            if (current.isValid())
                grid_->copyCell(current.row(), current.column());
            event->accept();
            return;
        }
        QTableView::keyPressEvent(event);
    }

    // A right-click only opens the menu: the row it names is chosen by the menu's items, so an open
    // cell inspector stays until one of them is picked.
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::RightButton) {
            event->accept();
            return;
        }
        QTableView::mousePressEvent(event);
    }

    void contextMenuEvent(QContextMenuEvent* event) override {
        grid_->showContextMenu(event->pos(), event->reason() == QContextMenuEvent::Keyboard,
                               event->globalPos());
        event->accept();
    }

  private:
    DataGridView* grid_;
};

DataGridView::DataGridView(QWidget* parent) : QWidget(parent) {
    model_ = new DataGridModel(this);
    view_ = new DataGridTableView(this);
    view_->setModel(model_);
    view_->setItemDelegate(new OneLineDelegate(view_));
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setAlternatingRowColors(true);
    view_->setWordWrap(false);
    view_->setTextElideMode(Qt::ElideRight);
    view_->setShowGrid(false);
    view_->setFrameShape(QFrame::NoFrame);
    view_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    // One fixed height for every row: the view never measures 50,000 rows.
    QHeaderView* rowsHeader = view_->verticalHeader();
    rowsHeader->hide();
    // Qt draws the headers of a selected row's sections in bold; the grid's headers keep one
    // weight whatever is selected.
    rowsHeader->setHighlightSections(false);
    rowsHeader->setSectionResizeMode(QHeaderView::Fixed);
    rowsHeader->setDefaultSectionSize(QFontMetrics(ui::monospacedFont(cellFontSize)).height() + 8);

    QHeaderView* header = view_->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(rowNumberMinimumWidth);
    header->setMaximumSectionSize(columnMaximumWidth);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    connect(header, &QHeaderView::sortIndicatorChanged, this, &DataGridView::sortIndicatorChanged);
    connect(header, &QHeaderView::sectionResized, this,
            [this](int section, int, int width) { clampSectionWidth(section, width); });

    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &DataGridView::viewSelectionChanged);
    connect(view_, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { cellDoubleClicked(index.row(), index.column()); });

    divider_ = new QFrame(this);
    divider_->setObjectName(QStringLiteral("loadMoreDivider"));
    divider_->setFrameShape(QFrame::HLine);
    divider_->setFrameShadow(QFrame::Plain);

    loadMoreBar_ = new QWidget(this);
    auto* barLayout = new QVBoxLayout(loadMoreBar_);
    barLayout->setContentsMargins(0, loadMorePadding, 0, loadMorePadding);
    barLayout->setSpacing(0);
    loadMoreButton_ = new QPushButton(tr("Load more rows..."), loadMoreBar_);
    loadMoreButton_->setFlat(true);
    loadMoreButton_->setFont(ui::systemFont(loadMoreFontSize));
    loadMoreButton_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    loadMoreButton_->setCursor(Qt::PointingHandCursor);
    barLayout->addWidget(loadMoreButton_);
    connect(loadMoreButton_, &QPushButton::clicked, this, [this] {
        // The keys stay with the rows: the button goes away once the last page is in, and Qt
        // would hand its focus to the next widget in the chain (the sidebar's filter field).
        if (loadMoreButton_->hasFocus())
            view_->setFocus(Qt::OtherFocusReason);
        emit loadMoreRequested();
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view_, 1);
    layout->addWidget(divider_);
    layout->addWidget(loadMoreBar_);

    applyAppearance();
    setTable(TableSchema{});
}

DataGridView::~DataGridView() = default;

void DataGridView::setTable(const TableSchema& table) {
    table_ = table;
    {
        const QScopedValueRollback guard(mirroring_, true);
        model_->setTable(table_);
        view_->selectionModel()->clear();
    }
    selectedRowId_.reset();
    mirrored_ = DataGridSelection::none();
    sortOrder_.reset();
    {
        const QSignalBlocker blocker(view_->horizontalHeader());
        view_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    }
    QHeaderView* header = view_->horizontalHeader();
    header->resizeSection(0, rowNumberIdealWidth);
    for (std::size_t i = 0; i < table_.columns.size(); ++i)
        header->resizeSection(static_cast<int>(i) + 1,
                              idealColumnWidth(QString::fromStdString(table_.columns[i].name)));
    updateLoadMore();
}

void DataGridView::setRows(std::shared_ptr<const std::vector<TableRow>> rows,
                           std::vector<std::size_t> shown) {
    {
        const QScopedValueRollback guard(mirroring_, true);
        model_->setRows(std::move(rows), std::move(shown));
    }
    // A reset forgets the control's selection, and the selected row may have come back into the
    // shown rows: highlight it again wherever it now is, without scrolling to it.
    showSelectedRow(false);
    updateLoadMore();
}

void DataGridView::setSelection(const DataGridSelection& selection) {
    if (selection == mirrored_)
        return;
    mirrored_ = selection;
    mirrorRowId(selection.rowId(), true);
}

DataGridSelection DataGridView::selection() const {
    return mirrored_;
}

void DataGridView::setLoadMoreAvailable(bool available) {
    loadMoreAvailable_ = available;
    updateLoadMore();
}

QTableView* DataGridView::tableView() const {
    return view_;
}

QPushButton* DataGridView::loadMoreButton() const {
    return loadMoreButton_;
}

void DataGridView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyAppearance();
}

void DataGridView::writeSelection(const DataGridSelection& selection) {
    if (selection == mirrored_)
        return;
    mirrored_ = selection;
    mirrorRowId(selection.rowId(), true);
    emit selectionChanged(selection);
}

void DataGridView::mirrorRowId(std::optional<std::int64_t> rowId, bool reveal) {
    // A move of the control's row made here is the mirror's, never the user's: it does not turn a
    // cell selection back into a row selection.
    int column = 0;
    if (mirrored_.kind() == DataGridSelection::Kind::cell)
        for (std::size_t i = 0; i < table_.columns.size(); ++i)
            if (table_.columns[i].name == mirrored_.column()) {
                column = static_cast<int>(i) + 1;
                break;
            }
    if (rowId == selectedRowId_) {
        // The same row: only the focused cell follows a cell selection.
        const QModelIndex current = view_->currentIndex();
        if (rowId && current.isValid() && current.column() != column && column > 0) {
            const QScopedValueRollback guard(mirroring_, true);
            view_->selectionModel()->setCurrentIndex(model_->index(current.row(), column),
                                                     QItemSelectionModel::NoUpdate);
        }
        return;
    }
    selectedRowId_ = rowId;
    showSelectedRow(reveal, column);
}

void DataGridView::showSelectedRow(bool reveal, int column) {
    const QScopedValueRollback guard(mirroring_, true);
    QItemSelectionModel* selection = view_->selectionModel();
    const int row = selectedRowId_ ? model_->viewRowOf(*selectedRowId_) : -1;
    if (row < 0) {
        selection->clear();
        return;
    }
    const QModelIndex index = model_->index(row, column);
    if (reveal) {
        // Making it current also scrolls it into view.
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else {
        selection->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
}

void DataGridView::viewSelectionChanged() {
    if (mirroring_)
        return;
    std::optional<std::int64_t> rowId;
    const QModelIndexList rows = view_->selectionModel()->selectedRows();
    if (!rows.isEmpty())
        if (const TableRow* row = model_->rowAt(rows.first().row()))
            rowId = row->id;
    if (rowId == selectedRowId_)
        return;
    selectedRowId_ = rowId;
    const DataGridSelection selection = rowId ? DataGridSelection::row(*rowId) : DataGridSelection::none();
    if (selection == mirrored_)
        return;
    mirrored_ = selection;
    emit selectionChanged(selection);
}

void DataGridView::activateRow(int viewRow) {
    const TableRow* row = model_->rowAt(viewRow);
    if (!row || table_.columns.empty())
        return;
    writeSelection(DataGridSelection::cell(row->id, table_.columns.front().name));
}

void DataGridView::cellDoubleClicked(int viewRow, int viewColumn) {
    const TableRow* row = model_->rowAt(viewRow);
    if (!row)
        return;
    if (const std::string* column = model_->columnName(viewColumn))
        writeSelection(DataGridSelection::cell(row->id, *column));
    else
        activateRow(viewRow); // the "#" cell: the row as a whole
}

void DataGridView::showContextMenu(const QPoint& viewportPosition, bool fromKeyboard,
                                   const QPoint& globalPosition) {
    // The menu is for the clicked row, or from the keyboard for the selected one; elsewhere it
    // would have no items, so none opens.
    std::optional<std::int64_t> id;
    QPoint at = globalPosition;
    if (fromKeyboard) {
        const int row = selectedRowId_ ? model_->viewRowOf(*selectedRowId_) : -1;
        if (row >= 0) {
            id = selectedRowId_;
            at = view_->viewport()->mapToGlobal(view_->visualRect(model_->index(row, 0)).center());
        }
    } else if (const TableRow* row = model_->rowAt(view_->rowAt(viewportPosition.y()))) {
        id = row->id;
    }
    if (!id)
        return;

    auto* menu = new QMenu(view_);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const std::int64_t rowId = *id;
    menu->addAction(tr("View Record"), this,
                    [this, rowId] { writeSelection(DataGridSelection::row(rowId)); });
    if (!table_.columns.empty()) {
        const std::string first = table_.columns.front().name;
        menu->addAction(tr("Inspect First Cell"), this,
                        [this, rowId, first] { writeSelection(DataGridSelection::cell(rowId, first)); });
    }
    menu->addSeparator();
    menu->addAction(tr("Copy Row ID"), this, [rowId] {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(QString::number(rowId));
    });
    menu->popup(at);
}

void DataGridView::copyCell(int viewRow, int viewColumn) const {
    const TableRow* row = model_->rowAt(viewRow);
    if (!row)
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    const std::string* column = model_->columnName(viewColumn);
    if (!column) {
        clipboard->setText(QString::number(row->id));
        return;
    }
    const DatabaseValue& value = row->value(*column);
    if (const std::string* text = value.asText()) {
        clipboard->setText(QString::fromStdString(*text));
    } else if (const DatabaseValue::Blob* blob = value.asBlob()) {
        // A blob goes on the clipboard as its bytes. A row keeps only the first bytes of a large
        // one: half a file must not pass for the whole, so such a blob is copied from the cell
        // inspector, which reads it whole, and not from here.
        if (!blob->isComplete())
            return;
        auto* data = new QMimeData;
        data->setData(QStringLiteral("application/octet-stream"),
                      QByteArray(reinterpret_cast<const char*>(blob->head.data()),
                                 static_cast<qsizetype>(blob->head.size())));
        clipboard->setMimeData(data);
    } else {
        clipboard->setText(QString::fromStdString(displayText(value)));
    }
}

void DataGridView::sortIndicatorChanged(int section, Qt::SortOrder order) {
    QHeaderView* header = view_->horizontalHeader();
    if (section != 0) {
        // Only the "#" column sorts: put the indicator back where it was.
        const QSignalBlocker blocker(header);
        header->setSortIndicator(sortOrder_ ? 0 : -1, sortOrder_.value_or(Qt::AscendingOrder));
        return;
    }
    sortOrder_ = order;
    {
        const QScopedValueRollback guard(mirroring_, true);
        model_->setSortOrder(order);
    }
    showSelectedRow(false);
}

void DataGridView::clampSectionWidth(int section, int width) {
    const int minimum = section == 0 ? rowNumberMinimumWidth : columnMinimumWidth;
    const int maximum = section == 0 ? rowNumberMaximumWidth : columnMaximumWidth;
    const int clamped = std::clamp(width, minimum, maximum);
    if (clamped != width)
        view_->horizontalHeader()->resizeSection(section, clamped);
}

void DataGridView::updateLoadMore() {
    const bool shown = loadMoreAvailable_ && model_->rowCount() > 0;
    if (!shown && loadMoreBar_->isAncestorOf(QApplication::focusWidget()))
        view_->setFocus(Qt::OtherFocusReason);
    divider_->setVisible(shown);
    loadMoreBar_->setVisible(shown);
}

void DataGridView::applyAppearance() {
    const Appearance appearance = ui::appearanceOf(palette());
    model_->setAppearance(appearance);
    QPalette buttonPalette = loadMoreButton_->palette();
    const QColor accent = ui::accentColor(appearance);
    buttonPalette.setColor(QPalette::ButtonText, accent);
    buttonPalette.setColor(QPalette::WindowText, accent);
    loadMoreButton_->setPalette(buttonPalette);
    QPalette dividerPalette = divider_->palette();
    dividerPalette.setColor(QPalette::WindowText, ui::separatorColor(appearance));
    divider_->setPalette(dividerPalette);
}

} // namespace ketterly
