/*
 * Mirrors AppState's table matches in a list view and keeps the list and AppState in step in both
 * directions. TableListModel keeps a vector of schema indices for the matching tables and resets
 * itself whenever the matches change. TableRowDelegate measures and paints each row from that
 * model's roles together with AppState's schema and focus. SidebarView connects the filter field
 * to AppState's table filter both ways. A user selection goes through choose to AppState, and
 * AppState's selectedTableChanged comes back through showSelection, which blocks the selection
 * model's signals so the change does not echo. Every model reset reapplies the selection and
 * recounts the header.
 */
#include "shell/SidebarView.h"

#include "app/AppState.h"
#include "ui/Fonts.h"
#include "ui/Icons.h"
#include "ui/Palette.h"
#include "ui/SchemaTexts.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>

namespace ketterly {

namespace {

constexpr int rowPadding = 2; // above and below a row's content
constexpr int sideInset = 8;  // from the row's edges to the dot and to the arrow
constexpr int spacing = 8;    // between the dot, the texts and the arrow
constexpr double dotSize = 10;
constexpr double arrowSize = 10;
constexpr int linesSpacing = 1; // between the name and the column count
constexpr double nameSize = 12;
constexpr double countSize = 10;
// This multiplier applies to everything painted in a row that the diagram's focus leaves out.
constexpr double dimmedOpacity = 0.45;

} // namespace

// The connection is made before the first rebuild, so no change in the matches is missed after
// construction.
TableListModel::TableListModel(AppState& state, QObject* parent) : QAbstractListModel(parent), state_(state) {
    connect(&state_, &AppState::tableMatchesChanged, this, &TableListModel::rebuild);
    rebuild();
}

int TableListModel::rowCount(const QModelIndex& parent) const {
    // The model is flat: only the invisible root has rows.
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

QVariant TableListModel::data(const QModelIndex& index, int role) const {
    const auto& schema = state_.wholeSchema();
    // An empty variant is returned when there is no schema or when a row lies past shown_, as an
    // index held from before a reset can.
    if (!schema || !index.isValid() || index.row() >= static_cast<int>(shown_.size()))
        return {};
    const std::size_t tableIndex = shown_[static_cast<std::size_t>(index.row())];
    const TableSchema& table = schema->tables[tableIndex];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return QString::fromStdString(table.name);
    case TableIndexRole:
        // The index is stored as qulonglong; the delegate and SidebarView read it back with
        // toULongLong and check it against the schema's size.
        return QVariant::fromValue(static_cast<qulonglong>(tableIndex));
    case MatchedColumnsRole:
        return matchedColumnsText(tableIndex);
    default:
        return {};
    }
}

QString TableListModel::filter() const {
    return QString::fromStdString(state_.tableFilter());
}

QString TableListModel::matchedColumnsText(std::size_t tableIndex) const {
    const TableMatch* match = state_.tableMatch(tableIndex);
    // The text is empty unless a filter is active and the table matched through its columns and
    // not its name. The delegate's extra line and its height both depend on this text being
    // non-empty.
    if (!match || match->byName || !state_.isFilteringTables())
        return {};
    const TableSchema& table = state_.wholeSchema()->tables[tableIndex];
    QStringList names;
    // match->columns holds indices into table.columns.
    for (std::size_t column : match->columns)
        names << QString::fromStdString(table.columns[column].name);
    return names.join(QStringLiteral(", "));
}

int TableListModel::totalCount() const {
    const auto& schema = state_.wholeSchema();
    return schema ? static_cast<int>(schema->tables.size()) : 0;
}

int TableListModel::rowOf(std::size_t tableIndex) const {
    // A binary search is correct only while shown_ is ascending. For shown_ {2, 5, 9}, rowOf(5)
    // gives 1; rowOf(6) lands on 9, which is not equal, so it gives -1.
    const auto found = std::lower_bound(shown_.begin(), shown_.end(), tableIndex);
    return found != shown_.end() && *found == tableIndex ? static_cast<int>(found - shown_.begin()) : -1;
}

void TableListModel::rebuild() {
    // The reset makes views drop their indices and selection, and it emits modelReset, which
    // SidebarView uses to restore the selection and the header.
    beginResetModel();
    shown_.clear();
    shown_.reserve(state_.tableMatches().size());
    for (const TableMatch& match : state_.tableMatches())
        shown_.push_back(match.table);
    endResetModel();
}

TableRowDelegate::TableRowDelegate(AppState& state, QObject* parent)
    : QStyledItemDelegate(parent), state_(state) {}

QString TableRowDelegate::foreignKeysHelp(std::size_t count) {
    return count == 1 ? tr("Has 1 foreign key") : tr("Has %1 foreign keys").arg(count);
}

QRectF TableRowDelegate::arrowRect(const QRect& row) {
    // row.right() + 1 is the row's exclusive right edge. For a row with x from 0 to 219, the arrow
    // starts at 220 − 8 − 10 = 202. For y from 0 to 39, its top is 19.5 − 5 = 14.5.
    return {row.right() + 1 - sideInset - arrowSize, row.center().y() + 0.5 - arrowSize / 2, arrowSize,
            arrowSize};
}

namespace {

// Measured once: the list asks for every row's size whenever the filter changes.
struct RowFonts {
    QFont name = ui::monospacedFont(nameSize, QFont::Medium);
    QFont count = ui::systemFont(countSize);
    QFont columns = ui::monospacedFont(countSize);
    QFontMetricsF nameMetrics{name}, countMetrics{count}, columnsMetrics{columns};
};

const RowFonts& rowFonts() {
    // The function-local static is built on the first call and then shared by every sizeHint and
    // paint call.
    static const RowFonts fonts;
    return fonts;
}

} // namespace

QSize TableRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const RowFonts& fonts = rowFonts();
    // This adds both paddings, the name line, the gap and the count line. If the name line is 15
    // and the count line is 13, the result is 2 + 15 + 1 + 13 + 2 = 33, and a matched-columns line
    // of 13 adds 14 more.
    double height =
        rowPadding + fonts.nameMetrics.height() + linesSpacing + fonts.countMetrics.height() + rowPadding;
    if (!index.data(TableListModel::MatchedColumnsRole).toString().isEmpty())
        height += linesSpacing + fonts.columnsMetrics.height();
    // Before the view has laid out the row, the width is 0, and the ideal sidebar width is used
    // instead.
    return {option.rect.width() > 0 ? option.rect.width() : SidebarView::idealWidth,
            static_cast<int>(std::ceil(height)) + 6};
}

void TableRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    const auto& schema = state_.wholeSchema();
    if (!schema)
        return;
    // The schema index is read from the role and not derived from the row, because filtered rows
    // skip tables.
    const auto tableIndex = index.data(TableListModel::TableIndexRole).toULongLong();
    if (tableIndex >= schema->tables.size())
        return;
    const TableSchema& table = schema->tables[tableIndex];

    // The style draws the item's panel (selection and hover) with the text cleared, so that only
    // the custom text below appears.
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, widget);

    const Appearance appearance = ui::appearanceOf(widget ? widget->palette() : QApplication::palette());
    const bool selected = option.state & QStyle::State_Selected;
    const QColor primary =
        selected ? option.palette.color(QPalette::HighlightedText) : ui::primaryTextColor(appearance);
    // On a selected row, the secondary text is the highlighted text colour at 75 % opacity, so it
    // stays readable on the highlight.
    const QColor secondary = selected ? ui::withOpacity(primary, 0.75) : ui::secondaryTextColor(appearance);

    // save and restore keep the opacity, pen, brush and font changes made here from carrying into
    // the next row, which the view paints with the same painter.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // While the diagram is focused, the tables it leaves out are dimmed.
    if (!state_.isShown(tableIndex))
        painter->setOpacity(dimmedOpacity);
    const QRect row = option.rect;
    // QRect::center rounds down, so the + 0.5 gives the true middle: for y from 0 to 39,
    // center().y() is 19 and the middle is 19.5.
    const double centreY = row.center().y() + 0.5;

    // The dot: the table's fill with a hairline of its header colour.
    const QRectF dot(row.left() + sideInset, centreY - dotSize / 2, dotSize, dotSize);
    painter->setPen(QPen(ui::tableHeaderColor(table.color, appearance), 1));
    painter->setBrush(ui::tableFillColor(table.color, appearance));
    // Inset by half the pen width, the 1-pixel outline stays inside the 10-pixel dot.
    painter->drawEllipse(dot.adjusted(0.5, 0.5, -0.5, -0.5));

    const bool hasKeys = !table.foreignKeys.empty();
    const double textLeft = dot.right() + spacing;
    // With an arrow, the text stops one spacing left of the arrow; without one, it runs to the
    // same inset as the dot.
    const double textRight = hasKeys ? arrowRect(row).left() - spacing : row.right() + 1 - sideInset;
    const RowFonts& fonts = rowFonts();
    const QString columns = index.data(TableListModel::MatchedColumnsRole).toString();
    double textHeight = fonts.nameMetrics.height() + linesSpacing + fonts.countMetrics.height();
    if (!columns.isEmpty())
        textHeight += linesSpacing + fonts.columnsMetrics.height();
    // The text block is centred vertically as a whole, two lines or three.
    double top = centreY - textHeight / 2;
    // The width is clamped at 0 for very narrow rows, so eliding and the text rectangles never get
    // a negative width.
    const double width = std::max(0.0, textRight - textLeft);

    painter->setFont(fonts.name);
    painter->setPen(primary);
    painter->drawText(
        QRectF(textLeft, top, width, fonts.nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
        fonts.nameMetrics.elidedText(QString::fromStdString(table.name), Qt::ElideRight, width));
    top += fonts.nameMetrics.height() + linesSpacing;
    painter->setFont(fonts.count);
    painter->setPen(secondary);
    painter->drawText(QRectF(textLeft, top, width, fonts.countMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, ui::columnCountText(table));
    if (!columns.isEmpty()) {
        // The columns through which the table matched the filter.
        top += fonts.countMetrics.height() + linesSpacing;
        painter->setFont(fonts.columns);
        // Matched columns use the accent colour, except on the highlight, where they take the
        // selected text colour.
        painter->setPen(selected ? primary : ui::accentColor(appearance));
        painter->drawText(QRectF(textLeft, top, width, fonts.columnsMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          fonts.columnsMetrics.elidedText(columns, Qt::ElideRight, width));
    }

    if (hasKeys)
        ui::drawSymbol(*painter, "arrow.right.circle", arrowRect(row), secondary);
    painter->restore();
}

bool TableRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                 const QStyleOptionViewItem& option, const QModelIndex& index) {
    const auto& schema = state_.wholeSchema();
    // Only tooltip events are handled here; all other help events go to the base class.
    if (event->type() == QEvent::ToolTip && schema) {
        const auto tableIndex = index.data(TableListModel::TableIndexRole).toULongLong();
        if (tableIndex < schema->tables.size()) {
            const auto& keys = schema->tables[tableIndex].foreignKeys;
            // The hit area is the arrow grown by 3 pixels on each side.
            if (!keys.empty() && arrowRect(option.rect).adjusted(-3, -3, 3, 3).contains(event->pos())) {
                QToolTip::showText(event->globalPos(), foreignKeysHelp(keys.size()), view);
                return true;
            }
        }
        // Anywhere else on the row, any tooltip is hidden and the event is reported as handled, so
        // the base class adds no tooltip of its own.
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

SidebarView::SidebarView(AppState& state, QWidget* parent) : QWidget(parent), state_(state) {
    setMinimumWidth(minimumWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(6);

    filter_ = new QLineEdit(this);
    filter_->setPlaceholderText(tr("Filter tables"));
    filter_->setClearButtonEnabled(true);
    filter_->setToolTip(tr("Show only the tables whose name or a column's name contains this text (Ctrl+F)"));
    // The filter is installed so that eventFilter can see Escape before the window's shortcuts do.
    filter_->installEventFilter(this);
    auto* filterRow = new QHBoxLayout;
    filterRow->setContentsMargins(8, 0, 8, 0);
    filterRow->addWidget(filter_);
    layout->addLayout(filterRow);

    header_ = new QLabel(this);
    header_->setTextFormat(Qt::PlainText);
    header_->setObjectName("sidebarHeader");
    header_->setFont(ui::systemFont(11, QFont::DemiBold));
    header_->setContentsMargins(12, 4, 8, 0);
    layout->addWidget(header_);

    model_ = new TableListModel(state_, this);
    list_ = new QListView(this);
    list_->setModel(model_);
    list_->setItemDelegate(new TableRowDelegate(state_, list_));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows that matched through their columns carry a line more; the rest are alike, and without a
    // filter every row is: a list of thousands is then laid out without asking each row its height.
    const auto rowsAlike = [this] { list_->setUniformItemSizes(!state_.isFilteringTables()); };
    rowsAlike();
    connect(&state_, &AppState::tableFilterChanged, this, rowsAlike);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A right click selects the row under it and asks the window for the table's menu.
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list_, &QWidget::customContextMenuRequested, this, [this](QPoint position) {
        const QModelIndex index = list_->indexAt(position);
        if (!index.isValid())
            return;
        // This goes through the selectionChanged handler below, so AppState follows the clicked
        // table before the menu is asked for.
        list_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        // The position arrives in viewport coordinates, so it is mapped from the viewport.
        emit contextMenuRequested(list_->viewport()->mapToGlobal(position));
    });
    layout->addWidget(list_, 1);

    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const QModelIndexList rows = list_->selectionModel()->selectedRows();
        // An empty selection clears AppState's selected table too.
        if (rows.isEmpty()) {
            state_.setSelectedTable(std::nullopt);
            return;
        }
        choose(rows.first());
    });
    // A reset clears the list's selection, so AppState's selection is put back and the header is
    // recounted for the new rows.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        showSelection();
        updateHeader();
    });
    connect(&state_, &AppState::selectedTableChanged, this, &SidebarView::showSelection);
    // The rows the focus leaves out are dimmed.
    for (auto signal : {&AppState::schemaChanged, &AppState::focusTableChanged})
        connect(&state_, signal, list_->viewport(), qOverload<>(&QWidget::update));
    // Each edit of the field becomes AppState's filter.
    connect(filter_, &QLineEdit::textChanged, this,
            [this](const QString& text) { state_.setTableFilter(text.toStdString()); });
    connect(&state_, &AppState::tableFilterChanged, this, [this] {
        const QString text = QString::fromStdString(state_.tableFilter());
        // setText runs only when the texts differ, so a change that came from this field does not
        // write the field and raise textChanged again.
        if (filter_->text() != text)
            filter_->setText(text);
    });
    connect(filter_, &QLineEdit::returnPressed, this, &SidebarView::chooseFromFilter);
    showSelection();
    updateHeader();
}

QSize SidebarView::sizeHint() const {
    return {idealWidth, QWidget::sizeHint().height()};
}

void SidebarView::focusFilter() {
    // The focus reason marks this as coming from a shortcut.
    filter_->setFocus(Qt::ShortcutFocusReason);
    filter_->selectAll();
}

bool SidebarView::eventFilter(QObject* watched, QEvent* event) {
    // Escape in the filter clears it (and leaves the focus there), before any shortcut of the
    // window may take it; without text it does nothing.
    const bool clearing = watched == filter_ && !filter_->text().isEmpty() &&
                          (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) &&
                          static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
    // An accepted ShortcutOverride keeps the window's shortcuts from taking Escape; the key then
    // arrives as a KeyPress and is handled just below.
    if (clearing && event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    if (clearing) {
        filter_->clear();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void SidebarView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The header's colour comes from the palette, so it is set again when the palette changes.
    if (event->type() == QEvent::PaletteChange)
        updateHeader();
}

void SidebarView::showSelection() {
    const auto& schema = state_.wholeSchema();
    const auto& selected = state_.selectedTable();
    int row = -1;
    // The selected table is found by its id in the schema, and that schema index is then mapped to
    // a row. The row stays -1 when nothing is selected or the table is filtered out.
    if (schema && selected)
        for (std::size_t i = 0; i < schema->tables.size(); ++i)
            if (schema->tables[i].id == selected->id) {
                row = model_->rowOf(i);
                break;
            }
    // Without the blocker, this programmatic selection would go back through choose to AppState
    // and emit tableChosen.
    const QSignalBlocker blocker(list_->selectionModel());
    if (row < 0) {
        // A selected table that is filtered out only clears the list's selection; AppState still
        // keeps it.
        list_->selectionModel()->clear();
    } else {
        const QModelIndex index = model_->index(row);
        list_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        list_->scrollTo(index);
    }
    list_->viewport()->update();
}

void SidebarView::updateHeader() {
    const int total = model_->totalCount();
    const int shown = model_->rowCount();
    // For example, "Tables (40)" without a filter and "Tables (3 of 40)" with one.
    header_->setText(!state_.isFilteringTables() ? tr("Tables (%1)").arg(total)
                                                 : tr("Tables (%1 of %2)").arg(shown).arg(total));
    QPalette palette = header_->palette();
    // The header gets the secondary text colour derived from this widget's palette.
    palette.setColor(QPalette::WindowText, ui::secondaryTextColor(ui::appearanceOf(this->palette())));
    header_->setPalette(palette);
}

void SidebarView::choose(const QModelIndex& index) {
    const auto& schema = state_.wholeSchema();
    if (!schema || !index.isValid())
        return;
    const auto tableIndex = index.data(TableListModel::TableIndexRole).toULongLong();
    if (tableIndex >= schema->tables.size())
        return;
    const TableSchema& table = schema->tables[tableIndex];
    // A table the focus leaves out: the focus moves to it, at the same depth.
    if (state_.isFocused() && !state_.isShown(tableIndex))
        state_.focusOn(table.name, state_.focusDepth());
    state_.setSelectedTable(table);
    emit tableChosen();
}

void SidebarView::chooseFromFilter() {
    // With no rows, Enter does nothing.
    if (model_->rowCount() == 0)
        return;
    const QModelIndexList rows = list_->selectionModel()->selectedRows();
    if (!rows.isEmpty()) {
        emit tableChosen(); // the selected table is among the rows shown
        return;
    }
    // Otherwise the first row is selected, and the selectionChanged handler passes it to choose,
    // which emits tableChosen.
    list_->selectionModel()->setCurrentIndex(model_->index(0), QItemSelectionModel::ClearAndSelect);
}

} // namespace ketterly
