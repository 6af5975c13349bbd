/*
 * Paints a segmented picker and a pull-down button by hand so they look the same under any widget
 * style. The picker's own paint draws only the rounded track; each Segment child paints its thumb,
 * press shade, focus ring and centred icon and label over it, and an exclusive button group keeps
 * one segment checked. The pull-down button lets the style draw its panel and label in a rect
 * narrowed by the chevron's room, then draws the chevron symbol itself in the space left at the
 * right.
 */
#include "ui/Controls.h"

#include "ui/Icons.h"
#include "ui/Palette.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace ketterly::ui {

namespace {

constexpr double trackRadius = 6;
constexpr double thumbInset = 2;
constexpr double labelSpacing = 4;
constexpr int chevronSize = 8;
constexpr int chevronGap = 4; // between the label and the chevron, and after the chevron

// The track lies a little below the surface it is drawn on; the chosen segment's thumb lies above
// the track, white in the light appearance and a lighter grey than the track in the dark.
QColor trackColor(Appearance appearance) {
    return isDark(appearance) ? withOpacity(Qt::white, 0.1) : withOpacity(Qt::black, 0.06);
}

QColor thumbColor(Appearance appearance) {
    return isDark(appearance) ? grey(0.4) : QColor(Qt::white);
}

// A segment paints its label itself, over the thumb when it is the chosen one.
class Segment : public QToolButton {
  public:
    using QToolButton::QToolButton;

  protected:
    void paintEvent(QPaintEvent*) override {
        const Appearance appearance = appearanceOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The face is inset 2 on each side so the track shows around the thumb. Its corner radius
        // of 6 − 2 = 4 keeps its corners concentric with the track's.
        const QRectF face = QRectF(rect()).adjusted(thumbInset, thumbInset, -thumbInset, -thumbInset);
        // A checked segment gets the raised thumb with a faint outline. An unchecked one that is
        // pressed gets a track-coloured shade as feedback. Any other segment draws nothing here,
        // so the picker's track shows through.
        if (isChecked()) {
            painter.setPen(QPen(withOpacity(Qt::black, isDark(appearance) ? 0.3 : 0.12), 0.5));
            painter.setBrush(thumbColor(appearance));
            painter.drawRoundedRect(face, trackRadius - thumbInset, trackRadius - thumbInset);
        } else if (isDown()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(trackColor(appearance));
            painter.drawRoundedRect(face, trackRadius - thumbInset, trackRadius - thumbInset);
        }
        // The focus ring is drawn after the thumb so it stays visible on the chosen segment.
        if (hasFocus()) {
            painter.setPen(QPen(accentColor(appearance), 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(face, trackRadius - thumbInset, trackRadius - thumbInset);
        }

        const QString label = text();
        const QSize symbol = icon().isNull() ? QSize(0, 0) : iconSize();
        const QFontMetricsF metrics(font());
        const double textWidth = label.isEmpty() ? 0 : metrics.horizontalAdvance(label);
        const double gap = symbol.isEmpty() || label.isEmpty() ? 0 : labelSpacing;
        // Icon, gap and text are centred as one group. With a 100-wide segment, a 14-point icon
        // and 40 units of text, the gap is 4 and left = (100 − 58) / 2 = 21, so the icon starts at
        // 21 and the text at 21 + 14 + 4 = 39. The gap is zero when either part is missing.
        const double left = (width() - (symbol.width() + gap + textWidth)) / 2;
        if (!symbol.isEmpty())
            painter.drawPixmap(QPointF(left, (height() - symbol.height()) / 2.0),
                               icon().pixmap(symbol, devicePixelRatioF()));
        if (!label.isEmpty()) {
            painter.setPen(primaryTextColor(appearance));
            painter.setFont(font());
            // The rect is one unit wider than the measured advance, leaving room for rounding so
            // drawText does not clip the last glyph.
            painter.drawText(QRectF(left + symbol.width() + gap, 0, textWidth + 1, height()),
                             Qt::AlignLeft | Qt::AlignVCenter, label);
        }
    }
};

} // namespace

// With no margins or spacing, the segments sit edge to edge across the whole track.
SegmentedPicker::SegmentedPicker(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    group_ = new QButtonGroup(this);
    // The exclusive group unchecks the other segments when one is checked and reports the id
    // passed to addSegment.
    group_->setExclusive(true);
}

// Segments expand horizontally to share the picker's width, with a fixed height. The 14 × 14 icon
// size is what paintEvent centres when an icon is set.
QToolButton* SegmentedPicker::addSegment(int id, const QString& text) {
    auto* segment = new Segment(this);
    segment->setText(text);
    segment->setCheckable(true);
    segment->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    segment->setIconSize(QSize(14, 14));
    layout()->addWidget(segment);
    group_->addButton(segment, id);
    return segment;
}

// Only the track is painted here; the segments are child widgets and paint over it.
void SegmentedPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(trackColor(appearanceOf(this)));
    painter.drawRoundedRect(QRectF(rect()), trackRadius, trackRadius);
}

PullDownButton::PullDownButton(QWidget* parent) : QToolButton(parent) {
    // InstantPopup opens the menu on any press of the button.
    setPopupMode(QToolButton::InstantPopup);
}

QSize PullDownButton::sizeHint() const {
    // The hint grows by 12, the chevron's 8 plus one gap. paintEvent narrows the label by exactly
    // this amount.
    return QToolButton::sizeHint() + QSize(chevronSize + chevronGap, 0);
}

void PullDownButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // Clearing HasMenu lays out the label without the style's own menu indicator; the chevron is
    // drawn by hand below.
    option.features &= ~QStyleOptionToolButton::HasMenu;
    // The panel over the whole button; the label in all but the chevron's room, and the chevron
    // beside it, vertically centred on the text.
    if (option.state & (QStyle::State_MouseOver | QStyle::State_Sunken | QStyle::State_On) || !autoRaise())
        painter.drawPrimitive(QStyle::PE_PanelButtonTool, option);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
    const int room = chevronSize + 2 * chevronGap;
    // The room is 8 + 2 × 4 = 16, but the label loses only 12 because the button's own contents
    // already leave some margin. On a 60-wide button the label ends at 48, exactly where the
    // chevron starts (60 − 4 − 8 = 48), and 4 units remain after it.
    option.rect.setWidth(option.rect.width() - room + chevronGap);
    painter.drawControl(QStyle::CE_ToolButtonLabel, option);
    const QRectF chevron(width() - chevronGap - chevronSize, (height() - chevronSize) / 2.0, chevronSize,
                         chevronSize);
    painter.setRenderHint(QPainter::Antialiasing);
    // The chevron is in the primary text colour of the button's appearance, not the style's arrow
    // colour.
    drawSymbol(painter, "chevron.down", chevron, primaryTextColor(appearanceOf(this)));
}

} // namespace ketterly::ui
