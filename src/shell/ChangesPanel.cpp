/*
 * Shows the comparison that AppState holds as a list of coloured entries, and turns choosing an
 * entry into a table selection. The constructor builds the column of title, sides label, buttons
 * and list. It wires Swap, End Comparison and Escape straight to AppState. AppState's
 * comparisonChanged makes showComparison rebuild every entry from state_.difference(). Each item
 * keeps its table's name under tableNameRole, which choose reads to find and select the table in
 * the whole schema. The filling_ flag keeps the rebuild from selecting anything.
 */
#include "shell/ChangesPanel.h"

#include "app/AppState.h"
#include "ui/Palette.h"

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace ketterly {

namespace {

// The kind picks an entry's colour and weight: added, changed and removed entries are bold in
// their own colours, while detail and note rows use the secondary text colour at normal weight.
enum class Kind { added, removed, changed, detail, note };

// Joins the field names with commas, e.g. {"type", "nullable"} gives "type, nullable".
QString joined(const std::vector<std::string>& texts) {
    QStringList list;
    for (const auto& text : texts)
        list << QString::fromStdString(text);
    return list.join(QStringLiteral(", "));
}

} // namespace

ChangesPanel::ChangesPanel(AppState& state, QWidget* parent) : QWidget(parent), state_(state) {
    setObjectName("changesPanel");
    setMinimumWidth(220);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    title_ = new QLabel(tr("Changes"), this);
    QFont titleFont = title_->font();
    titleFont.setBold(true);
    // Scales the label's own size, e.g. 13 pt becomes 15.6 pt.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    title_->setFont(titleFont);
    column->addWidget(title_);
    sides_ = new QLabel(this);
    sides_->setTextFormat(Qt::PlainText); // file names as they are
    sides_->setWordWrap(true);
    column->addWidget(sides_);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    swap_ = new QPushButton(tr("Swap"), this);
    swap_->setToolTip(tr("Open the old side and compare the document shown with it"));
    end_ = new QPushButton(tr("End Comparison"), this);
    end_->setToolTip(tr("End Comparison (Esc)"));
    buttons->addWidget(swap_);
    buttons->addWidget(end_);
    buttons->addStretch(1);
    column->addLayout(buttons);
    list_ = new QListWidget(this);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setAccessibleName(tr("Changes"));
    list_->setUniformItemSizes(true);
    column->addWidget(list_, 1);
    // Escape ends the comparison, unless the focus bar takes it first (Show All).
    escape_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // With window context the shortcut fires wherever the focus is in the panel's window, not only
    // inside the panel.
    escape_->setContext(Qt::WindowShortcut);

    connect(swap_, &QPushButton::clicked, &state_, &AppState::swapComparison);
    connect(end_, &QPushButton::clicked, &state_, &AppState::endComparison);
    connect(escape_, &QShortcut::activated, &state_, &AppState::endComparison);
    connect(list_, &QListWidget::currentRowChanged, this, &ChangesPanel::choose);
    // currentRowChanged does not fire when the row already current is clicked again, so
    // itemClicked lets a second click select its table again.
    connect(list_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { choose(list_->row(item)); });
    connect(&state_, &AppState::comparisonChanged, this, &ChangesPanel::showComparison);
    // A focus or schema change can change showsFocus, so Escape's enabled state is checked again.
    for (auto signal : {&AppState::focusTableChanged, &AppState::schemaChanged})
        connect(&state_, signal, this, &ChangesPanel::enableEscape);
    // The first fill also hides the panel when no comparison is running.
    showComparison();
}

void ChangesPanel::enableEscape() {
    // A disabled shortcut leaves the Escape key free for other shortcuts in the window.
    escape_->setEnabled(!state_.showsFocus());
}

void ChangesPanel::showComparison() {
    // Visibility is set before anything else, so the panel hides even when there is no difference
    // to list.
    setVisible(state_.isComparing());
    enableEscape();
    const Appearance appearance = ui::appearanceOf(this);
    // Clearing and adding items moves the current row and emits currentRowChanged, and choose
    // returns early while this is set, so a rebuild never selects a table.
    filling_ = true;
    list_->clear();
    const auto& difference = state_.difference();
    // The name is empty when there is no whole schema.
    const std::string newName = state_.wholeSchema() ? state_.wholeSchema()->fileName : std::string();
    swap_->setEnabled(difference.has_value());
    if (!difference) {
        // Until the difference exists only the compared file's name is shown, e.g. "/a/b/old.sql"
        // gives "Loading old.sql…"; filling_ is reset before this early return.
        sides_->setText(tr("Loading %1…").arg(QFileInfo(state_.comparedPath()).fileName()));
        filling_ = false;
        return;
    }
    sides_->setText(QString::fromStdString(state_.comparedFileName()) + QStringLiteral(" \u2192 ") +
                    QString::fromStdString(newName));
    // An entry without a node stores an empty name, which choose ignores. In the shown calls only
    // removed tables pass false outside the note, so only they get the "Only in" tooltip.
    const auto add = [&](Kind kind, const QString& text, const std::string& table, bool hasNode) {
        auto* item = new QListWidgetItem(text, list_);
        item->setData(tableNameRole, hasNode ? QString::fromStdString(table) : QString());
        QColor color;
        switch (kind) {
        case Kind::added:
            color = ui::comparisonAddedColor(appearance);
            break;
        case Kind::changed:
            color = ui::comparisonChangedColor(appearance);
            break;
        case Kind::removed:
            color = ui::namedColor(ui::NamedColor::red, appearance);
            break;
        case Kind::detail:
        case Kind::note:
            color = ui::secondaryTextColor(appearance);
            break;
        }
        item->setForeground(color);
        if (kind != Kind::detail && kind != Kind::note) {
            QFont font = item->font();
            font.setBold(true);
            item->setFont(font);
        }
        if (!hasNode && kind != Kind::note)
            item->setToolTip(tr("Only in %1").arg(QString::fromStdString(state_.comparedFileName())));
    };
    // The note appears only when nothing differs, so the list is never empty while a difference is
    // shown.
    if (difference->isEmpty())
        add(Kind::note, tr("No differences"), {}, false);
    for (const auto& name : difference->tablesAdded)
        add(Kind::added,
            QStringLiteral("+ ") + QString::fromStdString(name) + QStringLiteral("  ") + tr("added"), name,
            true);
    // A removed table exists only on the compared side, so it has no node to select.
    for (const auto& name : difference->tablesRemoved)
        add(Kind::removed,
            QStringLiteral("\u2212 ") + QString::fromStdString(name) + QStringLiteral("  ") + tr("removed"),
            name, false);
    const QString indent = QStringLiteral("      ");
    for (const auto& table : difference->tablesChanged) {
        const std::string& name = table.name;
        add(Kind::changed,
            QStringLiteral("~ ") + QString::fromStdString(name) + QStringLiteral("  ") + tr("changed"), name,
            true);
        // Detail rows carry their changed table's name, so choosing a detail selects the same
        // table as its heading.
        const auto detail = [&](const QString& text) { add(Kind::detail, indent + text, name, true); };
        for (const auto& column : table.columnsAdded)
            detail(tr("column %1 added").arg(QString::fromStdString(column)));
        for (const auto& column : table.columnsRemoved)
            detail(tr("column %1 removed").arg(QString::fromStdString(column)));
        for (const auto& column : table.columnsChanged)
            detail(tr("column %1: %2").arg(QString::fromStdString(column.name), joined(column.fields)));
        if (table.primaryKeyChanged)
            detail(tr("primary key changed"));
        for (const auto& key : table.foreignKeysAdded)
            detail(tr("foreign key %1 added").arg(QString::fromStdString(key)));
        for (const auto& key : table.foreignKeysRemoved)
            detail(tr("foreign key %1 removed").arg(QString::fromStdString(key)));
        for (const auto& key : table.foreignKeysChanged)
            detail(tr("foreign key %1: actions").arg(QString::fromStdString(key)));
        for (const auto& index : table.indexesAdded)
            detail(tr("index %1 added").arg(QString::fromStdString(index)));
        for (const auto& index : table.indexesRemoved)
            detail(tr("index %1 removed").arg(QString::fromStdString(index)));
        for (const auto& index : table.indexesChanged)
            detail(tr("index %1 changed").arg(QString::fromStdString(index)));
    }
    filling_ = false;
}

// Selects the entry's table as the sidebar does (a table the focus leaves out takes the focus).
void ChangesPanel::choose(int row) {
    // The row is -1 when the list is cleared or has no current item.
    if (filling_ || row < 0)
        return;
    const QListWidgetItem* item = list_->item(row);
    const auto& whole = state_.wholeSchema();
    if (!item || !whole)
        return;
    const std::string name = item->data(tableNameRole).toString().toStdString();
    if (name.empty())
        return;
    // A linear search by name; the first table with that name is taken.
    for (std::size_t i = 0; i < whole->tables.size(); ++i) {
        const TableSchema& table = whole->tables[i];
        if (table.name != name)
            continue;
        // When the focus hides the table, the focus moves onto it at the same depth before
        // selecting it, so the selection is visible.
        if (state_.isFocused() && !state_.isShown(i))
            state_.focusOn(table.name, state_.focusDepth());
        state_.setSelectedTable(table);
        // Emitted only after the selection is set, so the window can bring the selected table into
        // view.
        emit tableChosen();
        return;
    }
}

void ChangesPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), ui::sidePaneColor(ui::appearanceOf(this)));
}

void ChangesPanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The check skips a palette change that arrives before the constructor has created the list.
    // The colours are read once per fill, so a refill is what recolours the entries.
    if (event->type() == QEvent::PaletteChange && list_)
        showComparison(); // the entries' colours for the new appearance
}

} // namespace ketterly
