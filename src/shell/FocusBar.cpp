/*
 * Keeps a bar above the diagram in step with AppState's focus. User input goes straight to the
 * state: Show All and Escape call showAll, a picked depth calls setFocusDepth, and Save View only
 * re-emits a signal. Any of four state signals reruns showFocus, which hides the bar unless a
 * table is focused and shown, and otherwise rewrites the trail and each depth's text.
 */
#include "shell/FocusBar.h"

#include "app/AppState.h"
#include "ui/Palette.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>

namespace ketterly {

FocusBar::FocusBar(AppState& state, QWidget* parent) : QWidget(parent), state_(state) {
    setObjectName("focusBar");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 4, 12, 4);
    row->setSpacing(12);
    trail_ = new QLabel(this);
    trail_->setTextFormat(Qt::PlainText); // a table's name is shown as it is
    row->addWidget(trail_, 1);
    depth_ = new QComboBox(this);
    depth_->setToolTip(tr("Focus Depth"));
    depth_->setAccessibleName(tr("Focus Depth"));
    // Item i holds the depth i + minimumFocusDepth as its data; showFocus relies on that offset
    // both to read the table counts and to pick the current item.
    for (int depth = minimumFocusDepth; depth <= maximumFocusDepth; ++depth)
        depth_->addItem(QString(), depth);
    row->addWidget(depth_);
    saveView_ = new QPushButton(tr("Save View..."), this);
    row->addWidget(saveView_);
    connect(saveView_, &QPushButton::clicked, this, &FocusBar::saveViewRequested);
    showAll_ = new QPushButton(tr("Show All"), this);
    showAll_->setToolTip(tr("Show All Tables (Esc)"));
    row->addWidget(showAll_);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);

    connect(showAll_, &QPushButton::clicked, &state_, &AppState::showAll);
    connect(escape, &QShortcut::activated, &state_, &AppState::showAll);
    // activated fires only on a user's choice, so showFocus setting the current index never calls
    // back into setFocusDepth.
    connect(depth_, &QComboBox::activated, this,
            [this](int index) { state_.setFocusDepth(depth_->itemData(index).toInt()); });
    for (auto signal : {&AppState::focusTableChanged, &AppState::focusDepthChanged,
                        &AppState::focusSizesChanged, &AppState::schemaChanged})
        connect(&state_, signal, this, &FocusBar::showFocus);
    showFocus();
}

// Shown with the focused diagram, so that the canvas changes its size once, when it has the focused
// tables to draw.
void FocusBar::showFocus() {
    const auto& table = state_.focusTable();
    setVisible(table.has_value() && state_.showsFocus());
    if (!table)
        return;
    trail_->setText(tr("All tables") + QStringLiteral(" \u203A ") + QString::fromStdString(*table));
    const auto& sizes = state_.focusSizes();
    for (int i = 0; i < depth_->count(); ++i) {
        const int steps = i + minimumFocusDepth;
        const QString reach = steps == 1 ? tr("1 step") : tr("%1 steps").arg(steps);
        // focusSizes is read at the item's index, so it must hold a count for each depth offered.
        // A depth of 3 bringing in 14 tables reads "3 steps · 14 tables", and a count of 0 leaves
        // just "3 steps".
        const int count = sizes[static_cast<std::size_t>(i)];
        depth_->setItemText(i, count > 0 ? tr("%1 · %2 tables").arg(reach).arg(count) : reach);
    }
    depth_->setCurrentIndex(state_.focusDepth() - minimumFocusDepth);
}

// A plain QWidget paints no background of its own, so the bar fills itself with the appearance's
// material colour.
void FocusBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), ui::materialColor(ui::appearanceOf(this)));
}

} // namespace ketterly
