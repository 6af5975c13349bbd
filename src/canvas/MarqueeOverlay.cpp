/*
 * Draws marquee zoom's overlay and keeps its state. The free functions normalise two points into a
 * rectangle, judge and label its size, and paint the selection, its corner handles and the waiting
 * hint card. MarqueeOverlay holds the mode flags, the two end points and four QVariantAnimations.
 * Their value callbacks write veil_, opacity_, dashPhase_ and pulseScale_ and emit changed(), and
 * paint() reads those fields back. setActive resets everything and starts or stops the dash and
 * pulse loops, drawTo opens a drag on its first call, and fadeOut keeps the end points through
 * setActive(false) until the fade's finished handler clears them.
 */
#include "canvas/MarqueeOverlay.h"

#include "drawing/SoftShadow.h"
#include "ui/Animation.h"
#include "ui/Fonts.h"
#include "ui/Icons.h"
#include "ui/Palette.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <QVariantAnimation>
#include <cmath>

namespace ketterly::canvas {

namespace {

constexpr double minimumSide = 20;
constexpr double labelMinimumWidth = 60, labelMinimumHeight = 40;
constexpr double cornerRadius = 4;
constexpr double borderWidth = 2;
constexpr double dashOn = 8, dashOff = 4;
// Durations in milliseconds of the veil ramp, the fade, one dash march and one half of a pulse.
constexpr int veilMs = 200;
constexpr int fadeMs = 200; // the overlay leaving
constexpr int dashMs = 500;
constexpr int pulseMs = 800;
constexpr double dashLength = dashOn + dashOff; // the dashes march by one dash and its gap
constexpr double pulseGrowth = 0.15;            // corner handles pulse to 1.15
// Alpha of the black veil over the canvas: 0.05 while waiting for a drag, 0.1 once a drag has
// started.
constexpr double waitingVeil = 0.05, drawingVeil = 0.1;

// Runs from the rectangle's top-left to its bottom-right, so one colour sits at each end of the
// diagonal; the fill, the border and the handles all use it.
QLinearGradient diagonal(const QRectF& rect, const QColor& from, const QColor& to) {
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    return gradient;
}

} // namespace

// Works for a drag in any direction: a=(50,10), b=(20,40) gives x 20, y 10, width 30, height 30.
QRectF marqueeRect(QPointF a, QPointF b) {
    return {std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(b.x() - a.x()), std::abs(b.y() - a.y())};
}

// Both comparisons are strict, so a rectangle exactly 20 wide is still too small and is painted
// orange to red.
bool isValidMarquee(const QRectF& rect) {
    return rect.width() > minimumSide && rect.height() > minimumSide;
}

std::optional<QString> marqueeSizeLabel(const QRectF& rect) {
    if (rect.width() <= labelMinimumWidth || rect.height() <= labelMinimumHeight)
        return std::nullopt;
    // Truncates rather than rounds, so 120.9 by 45.2 reads "120 × 45"; tr lets the format be
    // translated.
    return MarqueeOverlay::tr("%1 \u00D7 %2")
        .arg(static_cast<long long>(std::trunc(rect.width())))
        .arg(static_cast<long long>(std::trunc(rect.height())));
}

void paintMarqueeSelection(QPainter& painter, QPointF start, QPointF end, Appearance appearance,
                           double dashPhase, double pulseScale) {
    const QRectF rect = marqueeRect(start, end);
    const bool valid = isValidMarquee(rect);
    // Blue to purple while the marquee can zoom, orange to red while it cannot.
    const QColor first = ui::namedColor(valid ? ui::NamedColor::blue : ui::NamedColor::orange, appearance);
    const QColor second = ui::namedColor(valid ? ui::NamedColor::purple : ui::NamedColor::red, appearance);
    const QLinearGradient border = diagonal(rect, first, second);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(rect, cornerRadius, cornerRadius);
    // The fill uses the border's two colours at 15% opacity.
    painter.fillPath(shape, diagonal(rect, ui::withOpacity(first, 0.15), ui::withOpacity(second, 0.15)));

    // Stroked inside the rectangle: half the line width in from its edge.
    const double inset = borderWidth / 2;
    QPen pen(QBrush(border), borderWidth, Qt::CustomDashLine, Qt::RoundCap, Qt::RoundJoin);
    // Qt measures dash patterns in pen widths, so dividing by the 2-point width yields 8-point
    // dashes and 4-point gaps.
    pen.setDashPattern({dashOn / borderWidth, dashOff / borderWidth});
    // dashPhase_ runs from 0 to 12, exactly one dash and its gap, so when the loop wraps to 0 the
    // pattern looks unbroken.
    pen.setDashOffset(dashPhase / borderWidth);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The radius shrinks by the same inset, so the stroke's outer edge follows the fill's rounded
    // outline.
    painter.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), cornerRadius - inset,
                            cornerRadius - inset);

    // Each handle is centred on a corner of the rectangle and reuses the border gradient.
    for (Corner corner : allCorners) {
        const bool left = corner == Corner::topLeft || corner == Corner::bottomLeft;
        const bool top = corner == Corner::topLeft || corner == Corner::topRight;
        paintCornerHandle(painter, {left ? rect.left() : rect.right(), top ? rect.top() : rect.bottom()},
                          border, pulseScale);
    }

    if (const auto label = marqueeSizeLabel(rect)) {
        const QFont font = ui::monospacedFont(10, QFont::Medium);
        const QFontMetricsF metrics(font);
        // Pads the text by 6 points on each side and 3 above and below, and centres the capsule on
        // the marquee.
        const QSizeF size(metrics.horizontalAdvance(*label) + 12, metrics.height() + 6);
        const QRectF capsule(rect.center() - QPointF(size.width() / 2, size.height() / 2), size);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ui::materialColor(appearance));
        // A radius of half the height rounds the ends fully, giving a pill.
        painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        painter.setFont(font);
        painter.setPen(ui::isDark(appearance) ? Qt::white : Qt::black);
        painter.drawText(capsule, Qt::AlignCenter, *label);
    }
    // Undoes the antialiasing, pen, brush and font set here, so the caller's painter is left as it
    // was.
    painter.restore();
}

void paintCornerHandle(QPainter& painter, QPointF centre, const QLinearGradient& gradient, double scale) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // From here on the handle is drawn around the origin, and the pulse scale grows all three
    // circles about their shared centre.
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.setPen(Qt::NoPen);
    // Moves the gradient onto the disc's own bounding square, so every disc shows the full colour
    // run wherever its corner lies.
    const auto disc = [&](QPainter& on, double radius) {
        QLinearGradient local = gradient;
        local.setStart(-radius, -radius);
        local.setFinalStop(radius, radius);
        on.setBrush(local);
        on.drawEllipse(QPointF(0, 0), radius, radius);
    };
    // The glow: the 16-point disc blurred by 6 points, drawn in device pixels and laid down at 0.6.
    const double pixels = std::sqrt(std::abs(painter.deviceTransform().determinant()));
    // The image reaches twice the blur beyond the disc's edge, 20 points from the centre, so the
    // blurred edge has room to spread.
    constexpr double glowRadius = 8, glowBlur = 6, reach = glowRadius + 2 * glowBlur;
    // At 2.3 pixels per point the square is ceil(40 × 2.3) = 92 pixels; it is never under one
    // pixel.
    const int side = std::max(1, static_cast<int>(std::ceil(2 * reach * pixels)));
    QImage glow(side, side, QImage::Format_ARGB32_Premultiplied);
    glow.fill(Qt::transparent);
    {
        QPainter glowPainter(&glow);
        glowPainter.setRenderHint(QPainter::Antialiasing);
        glowPainter.setPen(Qt::NoPen);
        glowPainter.translate(side / 2.0, side / 2.0);
        glowPainter.scale(pixels, pixels);
        disc(glowPainter, glowRadius);
    }
    // A nested save keeps the reduced opacity on the glow alone.
    painter.save();
    painter.setOpacity(painter.opacity() * 0.6);
    painter.drawImage(QRectF(-reach, -reach, 2 * reach, 2 * reach),
                      blurredImage(glow, glowBlur / 2 * pixels));
    painter.restore();
    // Over the glow go the 5-point-radius gradient disc and a white dot at half alpha.
    disc(painter, 5);
    painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.5));
    painter.drawEllipse(QPointF(0, 0), 2, 2);
    painter.restore();
}

// Stacks the symbol, the title and the subtitle in one card centred on the canvas, as wide as the
// widest of the three plus 20 points on each side.
void paintMarqueeHint(QPainter& painter, const QRectF& canvas, Appearance appearance) {
    const QString title = MarqueeOverlay::tr("Click and drag to select zoom area");
    const QString subtitle = MarqueeOverlay::tr("Press ESC or click to cancel");
    const QFont titleFont = ui::roundedFont(13, QFont::Medium);
    const QFont subtitleFont = ui::systemFont(11);
    const QFontMetricsF titleMetrics(titleFont), subtitleMetrics(subtitleFont);
    constexpr double symbolSize = 48, spacing = 8, padding = 20;
    const double contentWidth = std::max(
        {symbolSize, titleMetrics.horizontalAdvance(title), subtitleMetrics.horizontalAdvance(subtitle)});
    const double contentHeight =
        symbolSize + spacing + titleMetrics.height() + spacing + subtitleMetrics.height();
    const QSizeF card(contentWidth + 2 * padding, contentHeight + 2 * padding);
    const QRectF box(canvas.center() - QPointF(card.width() / 2, card.height() / 2), card);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ui::materialColor(appearance));
    painter.drawRoundedRect(box, 12, 12);

    double y = box.top() + padding;
    const QRectF symbolBox(box.center().x() - symbolSize / 2, y, symbolSize, symbolSize);
    // With no device it falls back to a ratio of 1. The symbol is rendered at device pixels and
    // tagged with the ratio, so it is drawn 48 points across and still sharp.
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    QImage symbol = ui::gradientSymbol("viewfinder", (symbolBox.size() * ratio).toSize(),
                                       ui::namedColor(ui::NamedColor::blue, appearance),
                                       ui::namedColor(ui::NamedColor::purple, appearance));
    symbol.setDevicePixelRatio(ratio);
    painter.drawImage(symbolBox.topLeft(), symbol);
    y += symbolSize + spacing;
    painter.setFont(titleFont);
    painter.setPen(ui::secondaryTextColor(appearance));
    // Each text line gets a rectangle the full width of the card, centred within it.
    painter.drawText(QRectF(box.left(), y, box.width(), titleMetrics.height()), Qt::AlignCenter, title);
    y += titleMetrics.height() + spacing;
    painter.setFont(subtitleFont);
    painter.setPen(ui::tertiaryTextColor(appearance));
    painter.drawText(QRectF(box.left(), y, box.width(), subtitleMetrics.height()), Qt::AlignCenter, subtitle);
    painter.restore();
}

// Every animation is parented to the overlay, so Qt deletes them along with it.
MarqueeOverlay::MarqueeOverlay(QObject* parent) : QObject(parent) {
    veilAnimation_ = new QVariantAnimation(this);
    veilAnimation_->setDuration(veilMs);
    veilAnimation_->setEasingCurve(ui::easeInOut());
    // The veil's start and end values are set afresh by each drag in drawTo.
    connect(veilAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        veil_ = value.toDouble();
        emit changed();
    });
    fadeAnimation_ = new QVariantAnimation(this);
    fadeAnimation_->setDuration(fadeMs);
    fadeAnimation_->setEasingCurve(ui::easeOut());
    fadeAnimation_->setStartValue(1.0);
    fadeAnimation_->setEndValue(0.0);
    connect(fadeAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        opacity_ = value.toDouble();
        emit changed();
    });
    // Once the fade completes, the marquee it showed is dropped and opacity returns to 1, ready
    // for the next activation.
    connect(fadeAnimation_, &QVariantAnimation::finished, this, [this] {
        start_.reset();
        end_.reset();
        opacity_ = 1;
        emit changed();
    });
    dashAnimation_ = new QVariantAnimation(this);
    dashAnimation_->setStartValue(0.0);
    dashAnimation_->setEndValue(dashLength);
    dashAnimation_->setDuration(dashMs);
    // A loop count of -1 repeats until runLoops(false) stops it.
    dashAnimation_->setLoopCount(-1);
    connect(dashAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        dashPhase_ = value.toDouble();
        // Only a marquee shows dashes, so ticks while waiting for a drag cause no repaint.
        if (start_ && end_)
            emit changed();
    });
    pulseAnimation_ = new QVariantAnimation(this);
    pulseAnimation_->setStartValue(0.0);
    pulseAnimation_->setEndValue(2.0); // there and back
    pulseAnimation_->setDuration(2 * pulseMs);
    pulseAnimation_->setLoopCount(-1);
    connect(pulseAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const double phase = value.toDouble();
        // Phase climbs from 0 to 2 over 1600 ms and is folded back past 1, so 1.4 reads as 0.6 and
        // the second 800 ms retrace the first in reverse.
        pulseScale_ = 1 + pulseGrowth * ui::easeInOut().valueForProgress(phase <= 1 ? phase : 2 - phase);
        if (start_ && end_)
            emit changed();
    });
}

void MarqueeOverlay::setActive(bool active) {
    // Returns early when the state is unchanged, so a second setActive(true) keeps a marquee being
    // drawn.
    if (active_ == active)
        return;
    // Stopping the fade first means its finished handler cannot run on later and clear state that
    // is set after this call.
    fadeAnimation_->stop();
    opacity_ = 1;
    active_ = active;
    drawing_ = false;
    start_.reset();
    end_.reset();
    veilAnimation_->stop();
    // The veil drops back to the waiting level in either direction.
    veil_ = waitingVeil;
    runLoops(active);
    emit changed();
}

void MarqueeOverlay::fadeOut() {
    if (!active_)
        return;
    // setActive(false) clears the end points, so they are saved here and put back, and the fading
    // overlay still draws the last marquee; the dash and pulse loops are stopped, so it fades
    // motionless.
    const auto start = start_, end = end_;
    setActive(false);
    start_ = start;
    end_ = end;
    fadeAnimation_->stop();
    fadeAnimation_->start();
}

void MarqueeOverlay::drawTo(QPointF start, QPointF end) {
    // Only the first call after setActive takes `start`, because only setActive clears drawing_;
    // later calls move `end` alone.
    if (!drawing_) {
        start_ = start;
        drawing_ = true;
        veilAnimation_->stop();
        // The ramp starts from the current veil, so it does not jump even if an earlier ramp is
        // still running.
        veilAnimation_->setStartValue(veil_);
        veilAnimation_->setEndValue(drawingVeil);
        veilAnimation_->start();
    }
    end_ = end;
    emit changed();
}

std::optional<QRectF> MarqueeOverlay::rect() const {
    if (!start_ || !end_)
        return std::nullopt;
    return marqueeRect(*start_, *end_);
}

bool MarqueeOverlay::isShown() const {
    return active_ || fadeAnimation_->state() == QAbstractAnimation::Running;
}

// All three layers are painted under opacity_, so the fade dims them together; the hint shows only
// while the mode is on and no drag has started.
void MarqueeOverlay::paint(QPainter& painter, const QRect& canvas, Appearance appearance) const {
    painter.save();
    painter.setOpacity(opacity_);
    painter.fillRect(canvas, QColor::fromRgbF(0, 0, 0, veil_));
    if (start_ && end_)
        paintMarqueeSelection(painter, *start_, *end_, appearance, dashPhase_, pulseScale_);
    if (active_ && !drawing_)
        paintMarqueeHint(painter, QRectF(canvas), appearance);
    painter.restore();
}

void MarqueeOverlay::runLoops(bool run) {
    for (QVariantAnimation* animation : {dashAnimation_, pulseAnimation_}) {
        if (run)
            animation->start();
        else
            animation->stop();
    }
}

} // namespace ketterly::canvas
