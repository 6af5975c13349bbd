#include "data/views/SidePaneWidgets.h"

#include "data/views/UserCharacters.h"
#include "ui/Fonts.h"
#include "ui/Icons.h"
#include "ui/Palette.h"
#include "ui/SidePane.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyleOptionFocusRect>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace ketterly::views {

namespace {

// A text longer than this is taller than any text area may grow, whatever the width: its height is
// not measured, which would lay out all of it once more.
constexpr qsizetype longestMeasuredText = 20'000;

} // namespace

QColor wellBackground(Appearance appearance) {
    return ui::grey(ui::isDark(appearance) ? 0.12 : 0.96);
}

QColor numberColor(Appearance appearance) {
    return ui::namedColor(ui::isDark(appearance) ? ui::NamedColor::cyan : ui::NamedColor::blue, appearance);
}

SymbolView::SymbolView(std::string symbol, double size, QColor color, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), size_(size), color_(std::move(color)) {
    const int side = static_cast<int>(std::ceil(size_));
    setFixedSize(side, side);
}

QSize SymbolView::sizeHint() const {
    const int side = static_cast<int>(std::ceil(size_));
    return {side, side};
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    ui::drawSymbol(painter, symbol_, QRectF(rect()), color_);
}

ElidingLabel::ElidingLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
}

void ElidingLabel::setElided(Qt::TextElideMode mode) {
    elide_ = mode;
    // A fixed or minimum width would keep the label as wide as its text.
    QSizePolicy policy = sizePolicy();
    if (!(policy.horizontalPolicy() & QSizePolicy::ShrinkFlag)) {
        policy.setHorizontalPolicy(QSizePolicy::Preferred);
        setSizePolicy(policy);
    }
    updateGeometry();
}

bool ElidingLabel::showsCut() const {
    return isElided() && !wordWrap() && fontMetrics().horizontalAdvance(text()) > contentsRect().width();
}

QString ElidingLabel::shownText() const {
    return showsCut() ? fontMetrics().elidedText(text(), elide_, contentsRect().width()) : text();
}

// One line as wide as its text and as tall as the font's line, measured by the font alone: a
// selectable label would otherwise lay its text out in a document each time it changes.
QSize ElidingLabel::sizeHint() const {
    if (!isElided() || wordWrap())
        return QLabel::sizeHint();
    const QFontMetrics metrics = fontMetrics();
    const QMargins margins = contentsMargins();
    return {metrics.horizontalAdvance(text()) + margins.left() + margins.right(),
            metrics.height() + margins.top() + margins.bottom()};
}

QSize ElidingLabel::minimumSizeHint() const {
    if (!isElided() || wordWrap())
        return QLabel::minimumSizeHint();
    const QMargins margins = contentsMargins();
    const int ellipsis = fontMetrics().horizontalAdvance(QChar(0x2026));
    const QSize whole = sizeHint();
    return {std::min(whole.width(), ellipsis + margins.left() + margins.right()), whole.height()};
}

bool ElidingLabel::event(QEvent* event) {
    // A cut text shows whole in the tooltip, as written (escaped inside a rich text that keeps
    // its spaces, so a text that looks like markup is not read as such).
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty() && showsCut()) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(),
                           QStringLiteral("<p style=\"white-space:pre\">%1</p>").arg(text().toHtmlEscaped()),
                           this);
        return true;
    }
    return QLabel::event(event);
}

PaneLabel::PaneLabel(const QString& text, const QFont& font, QColor color, QWidget* parent)
    : ElidingLabel(parent) {
    setText(text);
    setFont(font);
    // Inside a button a label would take the button's text colour: it keeps its own.
    setForegroundRole(QPalette::WindowText);
    setColor(color);
}

void PaneLabel::setColor(const QColor& color) {
    color_ = color;
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, color_);
    colours.setColor(QPalette::Text, color_);
    setPalette(colours);
}

void PaneLabel::setFill(QColor fill, double radius, int padX, int padY) {
    fill_ = std::move(fill);
    radius_ = radius;
    setContentsMargins(padX, padY, padX, padY);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PaneLabel::setSelectable() {
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setCursor(Qt::IBeamCursor);
}

void PaneLabel::paintEvent(QPaintEvent* event) {
    if (fill_.isValid() || showsCut()) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (fill_.isValid()) {
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), radius_, radius_);
            painter.fillPath(path, fill_);
        }
        if (showsCut()) {
            painter.setPen(palette().color(foregroundRole()));
            painter.drawText(contentsRect(), static_cast<int>(alignment()) | Qt::TextSingleLine, shownText());
            return;
        }
    }
    QLabel::paintEvent(event);
}

BadgeLabel::BadgeLabel(const QString& text, const ui::BadgeStyle& style, const ui::BadgeColors& colors,
                       QWidget* parent)
    : ElidingLabel(parent), style_(style), colors_(colors) {
    setText(text);
    setFont(style.font);
    setContentsMargins(style.padding.toMargins());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void BadgeLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    ui::paintBadge(painter, QRectF(rect()), style_, colors_, shownText());
}

RoundedBox::RoundedBox(QColor fill, double radius, bool shadow, QWidget* parent)
    : QWidget(parent), fill_(std::move(fill)), radius_(radius), shadow_(shadow) {}

void RoundedBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF shape(rect());
    QPainterPath body;
    // A card's faint shadow falls one point below it: the shape's last point row shows it, so that
    // nothing is painted outside the card.
    if (shadow_) {
        QPainterPath whole;
        whole.addRoundedRect(shape, radius_, radius_);
        shape.adjust(0, 0, 0, -1);
        body.addRoundedRect(shape, radius_, radius_);
        painter.fillPath(whole.subtracted(body), ui::withOpacity(Qt::black, 0.08));
    } else {
        body.addRoundedRect(shape, radius_, radius_);
    }
    painter.fillPath(body, fill_);
}

PaneContent::PaneContent(Appearance appearance, QWidget* parent) : QWidget(parent), appearance_(appearance) {}

void PaneContent::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), ui::sidePaneColor(appearance_));
}

QWidget* divider(Appearance appearance, int leadingInset) {
    auto* holder = new QWidget;
    auto* layout = hbox(holder, 0);
    layout->setContentsMargins(leadingInset, 0, 0, 0);
    auto* line = new QWidget(holder);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette colours = line->palette();
    colours.setColor(QPalette::Window, ui::separatorColor(appearance));
    line->setPalette(colours);
    layout->addWidget(line);
    holder->setObjectName(QStringLiteral("divider"));
    return holder;
}

RoundedBox* card(Appearance appearance, const QString& objectName, bool shadow) {
    auto* box = new RoundedBox(ui::cardColor(appearance), ui::SidePane::cardRadius, shadow);
    box->setObjectName(objectName);
    return box;
}

PaneBuilder::PaneBuilder(Appearance appearance)
    : appearance_(appearance), content_(new PaneContent(appearance)),
      stack_(vbox(content_, ui::SidePane::spacing)) {
    const int padding = ui::SidePane::padding;
    stack_->setContentsMargins(padding, padding, padding, padding);
}

void PaneBuilder::header(const std::string& symbol, const QString& title, const QString& titleName,
                         const QString& subtitle, const QString& subtitleName) {
    auto* header = new QWidget;
    auto* line = hbox(header, 10);
    line->addWidget(new SymbolView(symbol, 24, ui::accentColor(appearance_)), 0, Qt::AlignVCenter);
    auto* texts = new QWidget;
    auto* stack = vbox(texts, 2);
    auto* titleLabel =
        new PaneLabel(title, ui::systemFont(18, QFont::Bold), ui::primaryTextColor(appearance_));
    titleLabel->setObjectName(titleName);
    titleLabel->setElided();
    stack->addWidget(titleLabel);
    auto* subtitleLabel =
        new PaneLabel(subtitle, ui::monospacedFont(12), ui::secondaryTextColor(appearance_));
    subtitleLabel->setObjectName(subtitleName);
    // A long name ends in an ellipsis at the pane's edge rather than widening the pane.
    subtitleLabel->setElided();
    stack->addWidget(subtitleLabel);
    line->addWidget(texts, 1, Qt::AlignVCenter);
    stack_->addWidget(header);
}

void PaneBuilder::add(QWidget* block) {
    stack_->addWidget(block);
}

void PaneBuilder::addDivider() {
    stack_->addWidget(divider(appearance_));
}

QWidget* PaneBuilder::finish() {
    stack_->addStretch(1);
    return content_;
}

RowButton::RowButton(QColor fill, double radius, QWidget* parent)
    : QAbstractButton(parent), fill_(std::move(fill)), radius_(radius), row_(new QHBoxLayout(this)) {
    row_->setContentsMargins(0, 0, 0, 0);
    // It may be narrower than its label, whose texts then elide.
    setSizePolicy(QSizePolicy::Preferred, sizePolicy().verticalPolicy());
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

QSize RowButton::sizeHint() const {
    return row_->sizeHint();
}

QSize RowButton::minimumSizeHint() const {
    return row_->minimumSize();
}

void RowButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, radius_, radius_);
    if (fill_.isValid())
        painter.fillPath(path, fill_);
    // A pressed button darkens a little, as plain buttons do.
    if (isDown())
        painter.fillPath(path, ui::withOpacity(palette().color(QPalette::WindowText), 0.08));
    if (hasFocus()) {
        const Appearance appearance = ui::appearanceOf(palette());
        painter.setPen(QPen(ui::withOpacity(ui::accentColor(appearance), 0.8), 1.5));
        painter.drawPath(path);
    }
}

TextArea::TextArea(const QString& text, const QFont& font, QColor color, int minimumHeight, int maximumHeight,
                   bool wrap, QWidget* parent)
    : QPlainTextEdit(parent), minimumHeight_(minimumHeight), maximumHeight_(maximumHeight), wrap_(wrap) {
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setFont(font);
    setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    document()->setDocumentMargin(0);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Text, color);
    setPalette(colours);
    viewport()->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setText(text);
}

void TextArea::setText(const QString& text) {
    // A text of megabytes would take minutes to lay out in one paragraph: its start stands for it.
    cut_ = text.size() > longestShownText;
    setPlainText(cut_ ? firstUserCharacters(text, longestShownText) : text);
    // Before it is first laid out, at the panes' usual width.
    setFixedHeight(
        heightFor(viewport()->width() > 0 && isVisible() ? viewport()->width() : ui::SidePane::idealWidth));
}

int TextArea::heightFor(int width) const {
    if (document()->characterCount() > longestMeasuredText)
        return maximumHeight_;
    // Laid out as the editor lays out its paragraphs, a little narrower to be safe.
    QTextOption option;
    option.setWrapMode(wrap_ ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    const double lineWidth = std::max(1, width - 4);
    double height = 0;
    for (const QString& paragraph : toPlainText().split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font());
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(wrap_ ? lineWidth : 1e9);
            height += line.height();
        }
        layout.endLayout();
    }
    // Lines that do not wrap may need the sideways scroll bar: room for it is kept below them.
    if (!wrap_)
        height += horizontalScrollBar()->sizeHint().height();
    return std::clamp(static_cast<int>(std::ceil(height)) + 2, minimumHeight_, maximumHeight_);
}

QSize TextArea::sizeHint() const {
    return {ui::SidePane::idealWidth, heightFor(width() > 0 ? width() : ui::SidePane::idealWidth)};
}

QSize TextArea::minimumSizeHint() const {
    return {40, minimumHeight_};
}

void TextArea::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    const int height = heightFor(viewport()->width());
    if (height != this->height())
        setFixedHeight(height);
}

QHBoxLayout* hbox(QWidget* owner, int spacing) {
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QVBoxLayout* vbox(QWidget* owner, int spacing) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace ketterly::views
