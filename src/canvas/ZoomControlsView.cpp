/*
 * Builds a row of tool buttons over the canvas and turns their clicks into requests. Presets,
 * steps, fit, reset and the marquee toggle only emit signals; the owner reports the outcome back
 * through setZoomLevel and setMarqueeZoomActive. refresh() re-derives the icons, the marquee's
 * checked state and label, and the presets text from the stored zoom_ and marqueeActive_. It runs
 * at construction, when the marquee state changes and when the palette changes. The widget paints
 * its own rounded backdrop, and the marquee toggle paints its own face and gradient label.
 */
#include "canvas/ZoomControlsView.h"

#include "ui/Fonts.h"
#include "ui/Icons.h"
#include "ui/Palette.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <algorithm>
#include <cmath>

namespace ketterly {

namespace {

// Every preset is requested along this one spring.
constexpr double presetResponse = 0.3, presetDamping = 0.825;
constexpr double presets[] = {0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0};

// A thin vertical rule, 16 pixels high, between groups of buttons.
QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(16);
    return line;
}

// Unbordered buttons auto-raise and show a face only under the pointer; bordered ones keep their
// frame. With tab focus only, clicking a button does not give it focus.
QToolButton* button(QWidget* parent, const QString& help, bool bordered) {
    auto* result = new QToolButton(parent);
    result->setToolTip(help);
    result->setAutoRaise(!bordered);
    result->setFocusPolicy(Qt::TabFocus);
    result->setIconSize(QSize(14, 14));
    return result;
}

// The marquee toggle: a bordered button whose face is tinted blue while marquee zoom is on (grey
// otherwise) and whose label, symbol and text, runs from blue to purple while it is on.
class MarqueeToggle : public QToolButton {
  public:
    using QToolButton::QToolButton;

  protected:
    void paintEvent(QPaintEvent*) override {
        const Appearance appearance = ui::appearanceOf(this);
        const bool active = isChecked();
        const QColor blue = ui::namedColor(ui::NamedColor::blue, appearance);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QColor tint = active ? blue : ui::namedColor(ui::NamedColor::gray, appearance);
        // The face is more opaque when on (0.2) than off (0.15), and half again while pressed: 0.3
        // or 0.225.
        painter.setBrush(ui::withOpacity(tint, (active ? 0.2 : 0.15) * (isDown() ? 1.5 : 1)));
        // Inset by half a pixel so the antialiased edge falls inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), faceRadius, faceRadius);
        if (hasFocus()) {
            painter.setPen(QPen(ui::accentColor(appearance), 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), faceRadius, faceRadius);
        }

        // Symbol and text are centred as one block. A 14-point symbol and a 30-point label make 48
        // points, so in a 60-point-wide button they start at x = 6.
        const QSize symbol = iconSize();
        const QString label = text();
        const QFontMetricsF metrics(font());
        const double textWidth = label.isEmpty() ? 0 : metrics.horizontalAdvance(label);
        const double width = symbol.width() + (label.isEmpty() ? 0 : labelSpacing + textWidth);
        const QRectF content(QPointF((this->width() - width) / 2, (height() - symbol.height()) / 2),
                             QSizeF(width, symbol.height()));
        const QRectF symbolBox(content.topLeft(), QSizeF(symbol));
        // When off, only the plain symbol is drawn; refresh leaves the text empty then.
        if (!active) {
            ui::drawSymbol(painter, "viewfinder", symbolBox, ui::primaryTextColor(appearance));
            return;
        }
        QLinearGradient gradient(content.topLeft(), content.bottomRight());
        gradient.setColorAt(0, blue);
        gradient.setColorAt(1, ui::namedColor(ui::NamedColor::purple, appearance));
        // The gradient symbol is rendered at the device pixel ratio so it stays sharp on
        // high-density screens. Its two colours are the gradient's first and last stops, blue and
        // purple.
        const QImage picture =
            ui::gradientSymbol("viewfinder.rectangular", (QSizeF(symbol) * devicePixelRatioF()).toSize(),
                               gradient.stops().first().second, gradient.stops().last().second);
        painter.drawImage(symbolBox, picture);
        painter.setPen(QPen(QBrush(gradient), 1));
        painter.setFont(font());
        // One point of slack keeps rounding from clipping the last glyph.
        painter.drawText(QRectF(symbolBox.right() + labelSpacing, 0, textWidth + 1, height()),
                         Qt::AlignLeft | Qt::AlignVCenter, label);
    }

  private:
    static constexpr double faceRadius = 5;
    static constexpr double labelSpacing = 4;
};

} // namespace

ZoomControlsView::ZoomControlsView(QWidget* parent) : QWidget(parent) {
    // With a translucent background, only the rounded rectangle from paintEvent shows and the
    // corners stay clear.
    setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(6);

    marquee_ = new MarqueeToggle(this);
    marquee_->setToolTip(tr("Marquee Zoom - Click and drag to zoom into selection"));
    marquee_->setFocusPolicy(Qt::TabFocus);
    marquee_->setIconSize(QSize(14, 14));
    marquee_->setCheckable(true);
    marquee_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    marquee_->setFont(ui::systemFont(10, QFont::Medium));
    // Emits the opposite of the state last set through setMarqueeZoomActive, not the button's own
    // check, so the owner decides whether marquee zoom turns on.
    connect(marquee_, &QToolButton::clicked, this, [this] { emit marqueeToggled(!marqueeActive_); });

    zoomOut_ = button(this, tr("Zoom Out (10%)"), false);
    connect(zoomOut_, &QToolButton::clicked, this, [this] { emit zoomStepRequested(-1); });

    presets_ = button(this, tr("Click for zoom presets"), false);
    // The whole button opens the menu. The style sheet hides the menu arrow so the fixed 45-pixel
    // width goes to the percentage.
    presets_->setPopupMode(QToolButton::InstantPopup);
    presets_->setFont(ui::monospacedFont(11, QFont::Medium));
    presets_->setFixedWidth(45);
    presets_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    auto* menu = new QMenu(presets_);
    for (double preset : presets) {
        QAction* action = menu->addAction(zoomText(preset));
        // Each action captures its own preset value and asks for that zoom directly, not for a
        // step.
        connect(action, &QAction::triggered, this,
                [this, preset] { emit zoomRequested(preset, presetResponse, presetDamping); });
    }
    presets_->setMenu(menu);

    zoomIn_ = button(this, tr("Zoom In (10%)"), false);
    connect(zoomIn_, &QToolButton::clicked, this, [this] { emit zoomStepRequested(1); });

    fit_ = button(this, tr("Zoom to fit entire diagram (Ctrl+0)"), true);
    fit_->setText(tr("Fit"));
    fit_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    fit_->setFont(ui::systemFont(10, QFont::Medium));
    // A signal connected to a signal: the click's checked argument is dropped.
    connect(fit_, &QToolButton::clicked, this, &ZoomControlsView::fitRequested);

    reset_ = button(this, tr("Reset to 100% zoom"), false);
    connect(reset_, &QToolButton::clicked, this, &ZoomControlsView::resetRequested);

    row->addWidget(marquee_);
    row->addWidget(divider(this));
    row->addWidget(zoomOut_);
    row->addWidget(presets_);
    row->addWidget(zoomIn_);
    row->addWidget(divider(this));
    row->addWidget(fit_);
    row->addWidget(reset_);
    // Fills in the icons and the presets text before the widget is first shown.
    refresh();
}

QString ZoomControlsView::zoomText(double zoom) {
    // Truncates rather than rounds: 0.999 shows as 99% and 1.256 as 125%.
    return QString::number(static_cast<long long>(std::trunc(zoom * 100))) + QLatin1Char('%');
}

void ZoomControlsView::setZoomLevel(double zoom) {
    // Exact equality only; it just skips rewriting the same text.
    if (zoom == zoom_)
        return;
    zoom_ = zoom;
    presets_->setText(zoomText(zoom_));
}

void ZoomControlsView::setMarqueeZoomActive(bool active) {
    // refresh runs only on a real change, since it resets every icon.
    if (active == marqueeActive_)
        return;
    marqueeActive_ = active;
    refresh();
}

void ZoomControlsView::refresh() {
    const Appearance appearance = ui::appearanceOf(palette());
    const QColor primary = ui::primaryTextColor(appearance);
    marquee_->setChecked(marqueeActive_);
    // The icon sizes the button as the style would; the toggle paints its own face and label.
    marquee_->setIcon(ui::symbolIcon(marqueeActive_ ? "viewfinder.rectangular" : "viewfinder", primary));
    // The "Select" label and the text-beside-icon style apply only while marquee zoom is on, so
    // the button widens then.
    marquee_->setText(marqueeActive_ ? tr("Select") : QString());
    marquee_->setToolButtonStyle(marqueeActive_ ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    zoomOut_->setIcon(ui::symbolIcon("minus.magnifyingglass", primary));
    zoomIn_->setIcon(ui::symbolIcon("plus.magnifyingglass", primary));
    fit_->setIcon(ui::symbolIcon("arrow.up.left.and.arrow.down.right", primary));
    reset_->setIcon(ui::symbolIcon("arrow.counterclockwise", primary));
    // Rewritten here too, so a refresh after a palette change keeps showing the current zoom.
    presets_->setText(zoomText(zoom_));
}

void ZoomControlsView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ui::materialColor(ui::appearanceOf(palette())));
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
}

void ZoomControlsView::changeEvent(QEvent* event) {
    // A palette change can switch appearance, so the icons are tinted again; the base handler
    // still runs afterwards.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        refresh();
    QWidget::changeEvent(event);
}

} // namespace ketterly
