/*
 * Builds the status strip under the diagram and keeps it in step with AppState. The constructor
 * lays out, in this order, two SymbolLabel counters, a divider, the layout-direction picker, an
 * eliding notice and a ColorLegendView. It then connects AppState's schema, focus, direction and
 * notice signals to the show methods, and calls each method once so the strip is filled before any
 * signal arrives. SymbolLabel and ColorLegendView are painted by hand, and their size hints follow
 * their content, so setText and setCounts call updateGeometry before update. Picking a direction
 * only asks AppState to change; the checked button follows from layoutDirectionChanged.
 */
#include "shell/StatusBarView.h"

#include "app/AppState.h"
#include "data/views/SidePaneWidgets.h"
#include "ui/Controls.h"
#include "ui/Fonts.h"
#include "ui/Icons.h"
#include "ui/Palette.h"
#include "ui/SchemaTexts.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <cmath>

namespace ketterly {

namespace {

// Point sizes: textSize for the two counters, smallSize for the legend, the layout label and the
// notice.
constexpr double textSize = 11;
constexpr double smallSize = 10;
// Gap in pixels between a SymbolLabel's symbol and its text, used by both sizeHint and paintEvent
// so the two agree.
constexpr int symbolSpacing = 4;

} // namespace

SymbolLabel::SymbolLabel(const char* symbol, double pointSize, QWidget* parent)
    : QWidget(parent), symbol_(symbol), pointSize_(pointSize) {}

// Returns early on an unchanged text, so repeated schema signals cause no relayout; otherwise the
// size hint depends on the text, so geometry is refreshed before the repaint.
void SymbolLabel::setText(const QString& text) {
    if (text == text_)
        return;
    text_ = text;
    updateGeometry();
    update();
}

// The symbol is a square 1.1 times the point size, rounded: at 11 pt that is qRound(12.1) = 12, so
// the width is 12 + 4 + the text's advance + 1, and the height is the larger of the font's line
// height and 12.
QSize SymbolLabel::sizeHint() const {
    const QFontMetrics metrics(ui::systemFont(pointSize_));
    const int symbol = qRound(pointSize_ * 1.1);
    return {symbol + symbolSpacing + metrics.horizontalAdvance(text_) + 1,
            std::max(metrics.height(), symbol)};
}

// Draws the symbol square vertically centred at the left edge, then the text left-aligned in the
// remaining width; the symbol size is computed as in sizeHint.
void SymbolLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = ui::secondaryTextColor(ui::appearanceOf(this));
    const double symbol = std::round(pointSize_ * 1.1);
    ui::drawSymbol(painter, symbol_, QRectF(0, (height() - symbol) / 2, symbol, symbol), colour);
    painter.setFont(ui::systemFont(pointSize_));
    painter.setPen(colour);
    painter.drawText(QRectF(symbol + symbolSpacing, 0, width() - symbol - symbolSpacing, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text_);
}

namespace {
// Legend geometry in pixels: dot diameter, gap between entries, and gap between a dot and its
// number.
constexpr double legendDot = 8;
constexpr int legendItemSpacing = 12;
constexpr int legendInnerSpacing = 4;
} // namespace

ColorLegendView::ColorLegendView(QWidget* parent) : QWidget(parent) {}

// Takes the list by value and moves it in; its length and numbers feed sizeHint, hence
// updateGeometry.
void ColorLegendView::setCounts(std::vector<std::pair<TableColor, int>> counts) {
    counts_ = std::move(counts);
    updateGeometry();
    update();
}

// Sums each entry's dot, inner gap and number width, with the item gap only between entries:
// counts {(c1, 3), (c2, 12)} give 8 + 4 + w("3") + 12 + 8 + 4 + w("12"). An empty list gives width
// 0, so the hint is 1 pixel wide.
QSize ColorLegendView::sizeHint() const {
    const QFontMetricsF metrics(ui::systemFont(smallSize, QFont::Medium));
    double width = 0;
    for (const auto& [color, count] : counts_) {
        if (width > 0)
            width += legendItemSpacing;
        width += legendDot + legendInnerSpacing + metrics.horizontalAdvance(QString::number(count));
    }
    return {static_cast<int>(std::ceil(width)) + 1,
            static_cast<int>(std::ceil(std::max(metrics.height(), legendDot)))};
}

// Walks the entries with the same spacing as sizeHint, drawing each dot in the table fill colour,
// vertically centred, then its count in the secondary text colour.
void ColorLegendView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = ui::appearanceOf(this);
    const QFont font = ui::systemFont(smallSize, QFont::Medium);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    double x = 0;
    for (const auto& [color, count] : counts_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ui::tableFillColor(color, appearance));
        painter.drawEllipse(QRectF(x, (height() - legendDot) / 2, legendDot, legendDot));
        x += legendDot + legendInnerSpacing;
        const QString text = QString::number(count);
        painter.setPen(ui::secondaryTextColor(appearance));
        painter.drawText(QRectF(x, 0, metrics.horizontalAdvance(text) + 1, height()),
                         Qt::AlignLeft | Qt::AlignVCenter, text);
        x += metrics.horizontalAdvance(text) + legendItemSpacing;
    }
}

StatusBarView::StatusBarView(AppState& state, QWidget* parent) : QWidget(parent), state_(state) {
    // Qt is told the widget does not paint every pixel opaquely; paintEvent fills with the
    // material colour, which may be translucent.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->setSpacing(16);

    tables_ = new SymbolLabel("tablecells", textSize, this);
    relationships_ = new SymbolLabel("arrow.triangle.branch", textSize, this);
    layout->addWidget(tables_);
    layout->addWidget(relationships_);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedHeight(16);
    layout->addWidget(divider);

    auto* direction = new QHBoxLayout;
    direction->setSpacing(6);
    auto* label = new QLabel(tr("Layout:"), this);
    label->setTextFormat(Qt::PlainText);
    label->setFont(ui::systemFont(smallSize));
    layoutLabel_ = label;
    direction->addWidget(label);
    auto* picker = new ui::SegmentedPicker(this);
    picker_ = picker;
    picker_->setObjectName("layoutDirectionPicker");
    picker_->setFixedWidth(pickerWidth);
    // One segment per direction, keyed by the enum's integer value; each button is kept for
    // showDirection and applyAppearance. A click only asks AppState to change, and the button
    // becomes checked when layoutDirectionChanged reaches showDirection.
    for (LayoutDirection value : {LayoutDirection::topToBottom, LayoutDirection::leftToRight}) {
        QToolButton* button = picker->addSegment(static_cast<int>(value));
        button->setAccessibleName(ui::layoutDirectionText(value));
        (value == LayoutDirection::topToBottom ? topToBottom_ : leftToRight_) = button;
        connect(button, &QToolButton::clicked, this, [this, value] { state_.setLayoutDirection(value); });
    }
    direction->addWidget(picker_);
    layout->addLayout(direction);
    // A notice takes the room between the direction and the legend, elided to it.
    notice_ = new views::ElidingLabel(this); // plain text: it may hold a file name or an error from a file
    notice_->setObjectName("notice");
    notice_->setFont(ui::systemFont(smallSize));
    notice_->setElided();
    layout->addWidget(notice_, 1);

    legend_ = new ColorLegendView(this);
    layout->addWidget(legend_);

    // A focus change alters which tables the current schema covers, so both signals redraw the
    // counts and the legend.
    connect(&state_, &AppState::schemaChanged, this, &StatusBarView::showSchema);
    connect(&state_, &AppState::focusTableChanged, this, &StatusBarView::showSchema);
    connect(&state_, &AppState::layoutDirectionChanged, this, &StatusBarView::showDirection);
    // A missing notice is shown as empty text.
    const auto showNotice = [this] {
        const QString text = QString::fromStdString(state_.notice().value_or(std::string()));
        notice_->setText(text);
    };
    connect(&state_, &AppState::noticeChanged, this, showNotice);
    // Fills every part once now, since the signals only fire on later changes.
    showNotice();
    showSchema();
    showDirection();
    applyAppearance();
}

QString StatusBarView::noticeText() const {
    return notice_->text();
}

QString StatusBarView::tablesText() const {
    return tables_->text();
}

QString StatusBarView::relationshipsText() const {
    return relationships_->text();
}

QToolButton* StatusBarView::directionButton(LayoutDirection direction) const {
    return direction == LayoutDirection::topToBottom ? topToBottom_ : leftToRight_;
}

// Counts tables per colour in the order of allTableColors, leaving out colours no table has; an
// empty table list gives an empty result.
std::vector<std::pair<TableColor, int>> StatusBarView::colorCounts(const std::vector<TableSchema>& tables) {
    std::vector<std::pair<TableColor, int>> counts;
    for (TableColor color : allTableColors) {
        const auto count = std::count_if(tables.begin(), tables.end(),
                                         [color](const TableSchema& t) { return t.color == color; });
        if (count > 0)
            counts.emplace_back(color, static_cast<int>(count));
    }
    return counts;
}

// Without a schema both counts are 0 and the legend empties. While focused, the counts come from
// the focused schema and the totals from the whole one, e.g. "3 of 12 tables".
void StatusBarView::showSchema() {
    const auto& schema = state_.schema();
    const std::size_t tables = schema ? schema->tables.size() : 0;
    const std::size_t relationships = schema ? schema->relationships.size() : 0;
    if (state_.showsFocus()) {
        // The focused tables of the whole document's.
        const std::size_t total = state_.wholeSchema()->tables.size();
        const std::size_t allRelationships = state_.wholeSchema()->relationships.size();
        tables_->setText(tr("%1 of %2 tables").arg(tables).arg(total));
        relationships_->setText(tr("%1 of %2 relationships").arg(relationships).arg(allRelationships));
    } else {
        tables_->setText(tr("%1 Tables").arg(tables));
        relationships_->setText(tr("%1 Relationships").arg(relationships));
    }
    legend_->setCounts(schema ? colorCounts(schema->tables) : std::vector<std::pair<TableColor, int>>{});
}

// Checks the button of the current direction and names that direction in the picker's tooltip.
void StatusBarView::showDirection() {
    const LayoutDirection direction = state_.layoutDirection();
    directionButton(direction)->setChecked(true);
    picker_->setToolTip(tr("Layout Direction: %1").arg(ui::layoutDirectionText(direction)));
}

// Icons are rebuilt in the primary text colour of the current appearance; the layout label gets
// the secondary colour through its palette.
void StatusBarView::applyAppearance() {
    const Appearance appearance = ui::appearanceOf(this);
    const QColor secondary = ui::secondaryTextColor(appearance);
    topToBottom_->setIcon(ui::symbolIcon("arrow.down", ui::primaryTextColor(appearance)));
    leftToRight_->setIcon(ui::symbolIcon("arrow.right", ui::primaryTextColor(appearance)));
    QPalette palette = layoutLabel_->palette();
    palette.setColor(QPalette::WindowText, secondary);
    layoutLabel_->setPalette(palette);
    update();
}

void StatusBarView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), ui::materialColor(ui::appearanceOf(this)));
}

// After the base handling, a palette change re-derives the colours baked into the icons and into
// the label's palette.
void StatusBarView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyAppearance();
}

} // namespace ketterly
