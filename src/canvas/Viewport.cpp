/*
 * Keeps the canvas's zoom and pan in AppState and shows two gestures on top of them without
 * storing them: a pan drag held in panDrag_ and a pinch held in magnification_. zoom() and
 * offset() fold both in, and each gesture's end commits it to AppState. Zoom steps, fits, reveals
 * and marquee zooms all end in animateTo, which blends AppState's zoom and pan from from_ to to_
 * along one SpringAnimation per change. Direct changes call stop() first, so a running spring
 * cannot overwrite them afterwards, and target() reports the spring's goal so that repeated steps
 * build on where the view is heading.
 */
#include "canvas/Viewport.h"

#include "app/AppState.h"
#include "layout/DiagramLayout.h"
#include "ui/Animation.h"

#include <algorithm>
#include <cmath>

namespace ketterly::canvas {

namespace {

constexpr double marqueeResponse = 0.5, marqueeDamping = 0.8; // the zoom into a marquee
constexpr double buttonResponse = 0.2, buttonDamping = 0.825; // zoom steps
constexpr ui::Spring fitSpring{0.3, 0.825};
constexpr double revealResponse = 0.35, revealDamping = 1.0; // a short pan that does not overshoot

} // namespace

Viewport::Viewport(AppState& state, QObject* parent) : QObject(parent), state_(state) {}

// The stored zoom times the pinch in progress; outside a pinch magnification_ is 1.
double Viewport::zoom() const {
    return state_.zoomLevel() * magnification_;
}

QPointF Viewport::offset() const {
    const Size pan = state_.panOffset();
    return {pan.width + panDrag_.width(), pan.height + panDrag_.height()};
}

// Inverts p × Z + O: at zoom 2 and offset (100, 50), view point (300, 250) is diagram point (100,
// 100).
QPointF Viewport::toDiagram(QPointF viewPoint) const {
    return (viewPoint - offset()) / zoom();
}

// The diagram point under the view's top-left corner, with the size divided by the zoom: an 800 ×
// 600 view at zoom 2 shows 400 × 300 diagram points.
QRectF Viewport::visibleArea(QSizeF size) const {
    const double zoom = this->zoom();
    return {toDiagram({0, 0}), QSizeF(size.width() / zoom, size.height() / zoom)};
}

// Stops the spring so it cannot keep writing the pan while the drag is shown on top of it.
void Viewport::startPanDrag() {
    stop();
}

void Viewport::setPanDrag(QSizeF translation) {
    panDrag_ = translation;
}

// The drag is cleared before the pan is stored, so anything reading offset() when the pan changes
// does not count the translation twice.
void Viewport::endPanDrag(QSizeF translation) {
    const Size pan = state_.panOffset();
    panDrag_ = QSizeF(0, 0);
    state_.setPanOffset({pan.width + translation.width(), pan.height + translation.height()});
}

void Viewport::panBy(QPointF delta) {
    stop();
    const Size pan = state_.panOffset();
    state_.setPanOffset({pan.width + delta.x(), pan.height + delta.y()});
}

void Viewport::startPinch() {
    magnification_ = 1.0;
}

// The floor of 0.01 keeps the shown zoom above zero, since toDiagram divides by it.
void Viewport::pinch(double delta) {
    magnification_ = std::max(0.01, magnification_ + delta);
}

// A pinch that moved less than a hundredth is dropped. Otherwise the result is clamped: zoom 1
// pinched to 4 stores 3.
void Viewport::endPinch() {
    if (std::abs(magnification_ - 1.0) >= 0.01)
        state_.setZoomLevel(
            std::clamp(state_.zoomLevel() * magnification_, pinchMinimumZoom, pinchMaximumZoom));
    magnification_ = 1.0;
}

// Works from the stored zoom and pan, not the gesture-inclusive ones. Example: zoom 1, pan (0, 0),
// point (200, 100), factor 2. The diagram point under it is (200, 100) and the new pan is (−200,
// −100), so that point is shown at 200 × 2 − 200 = 200 again.
void Viewport::zoomAbout(QPointF viewPoint, double factor) {
    stop();
    const double zoom = state_.zoomLevel();
    const double newZoom = std::clamp(zoom * factor, zoom::minimum, zoom::maximum);
    const Size pan = state_.panOffset();
    const QPointF under = (viewPoint - QPointF(pan.width, pan.height)) / zoom;
    state_.setZoomLevel(newZoom);
    state_.setPanOffset({viewPoint.x() - under.x() * newZoom, viewPoint.y() - under.y() * newZoom});
}

void Viewport::stepZoom(int steps) {
    // From where a running spring is heading, not from where it has got to: a step taken while
    // the view still moves must not leave the last change half applied.
    const View goal = target();
    // The pan is kept, so the diagram point at the top-left corner stays put. From a goal of 1.0,
    // one step up aims at 1.1.
    animateTo(std::clamp(goal.zoom + steps * zoom::step, zoom::minimum, zoom::maximum), goal.pan,
              buttonResponse, buttonDamping);
}

Viewport::View Viewport::target() const {
    return isMoving() ? to_ : View{state_.zoomLevel(), state_.panOffset()};
}

// The smaller of the two ratios makes both sides fit. Bounds of 420 × 320 at (0, 0) in a 1000 ×
// 800 view give 840 / 420 = 2 and 640 / 320 = 2, clamped to 1.5. The pan (500 − 1.5 × 210, 400 −
// 1.5 × 160) = (185, 160) then centres them.
std::optional<Viewport::View> Viewport::fitted(const Rect& bounds, QSizeF size) const {
    if (size.width() <= 0 || size.height() <= 0 || bounds.width <= 0 || bounds.height <= 0)
        return std::nullopt;
    const double scale = std::clamp(
        std::min((size.width() - fitMargin) / bounds.width, (size.height() - fitMargin) / bounds.height),
        fitMinimumZoom, fitMaximumZoom);
    return View{scale,
                {size.width() / 2 - scale * (bounds.x + bounds.width / 2),
                 size.height() / 2 - scale * (bounds.y + bounds.height / 2)}};
}

void Viewport::fit(const Rect& bounds, QSizeF size) {
    const auto view = fitted(bounds, size);
    if (!view)
        return;
    // Stops only once a fit exists, so a refused fit leaves a running spring alone.
    stop();
    state_.setZoomLevel(view->zoom);
    state_.setPanOffset(view->pan);
}

void Viewport::animateFit(const Rect& bounds, QSizeF size) {
    animateFit(bounds, size, fitSpring);
}

void Viewport::animateFit(const Rect& bounds, QSizeF size, ui::Spring spring) {
    // Without a fit the spring still runs, to where the view is: whatever moved the view stops.
    const View view = fitted(bounds, size).value_or(View{state_.zoomLevel(), state_.panOffset()});
    animateTo(view.zoom, view.pan, spring.response, spring.dampingFraction);
}

bool Viewport::reveal(const TableSchema& table, QSizeF size) {
    if (size.width() <= 0 || size.height() <= 0)
        return false;
    const double zoom = state_.zoomLevel();
    const Size pan = state_.panOffset();
    const Size extent = nodeSize(table, state_.tableDetail());
    // table.position is the table's centre. Its box is mapped to view points with the stored zoom
    // and pan.
    const QRectF shown((table.position.x - extent.width / 2) * zoom + pan.width,
                       (table.position.y - extent.height / 2) * zoom + pan.height, extent.width * zoom,
                       extent.height * zoom);
    if (QRectF(QPointF(0, 0), size).contains(shown))
        return false;
    // The new pan puts the table's centre at the view's centre.
    animateTo(zoom, {size.width() / 2 - table.position.x * zoom, size.height() / 2 - table.position.y * zoom},
              revealResponse, revealDamping);
    return true;
}

void Viewport::zoomToRect(QRectF area, QSizeF size) {
    if (area.width() <= 0 || area.height() <= 0)
        return;
    const double zoom = state_.zoomLevel();
    const Size pan = state_.panOffset();
    // The marquee is drawn in view points, so it is first mapped to diagram points with the stored
    // zoom and pan. It is then scaled to fill the view less marqueeMargin and centred as a fit is.
    const QRectF diagram((area.x() - pan.width) / zoom, (area.y() - pan.height) / zoom, area.width() / zoom,
                         area.height() / zoom);
    const double newZoom = std::clamp(std::min((size.width() - marqueeMargin) / diagram.width(),
                                               (size.height() - marqueeMargin) / diagram.height()),
                                      zoom::minimum, zoom::maximum);
    animateTo(newZoom,
              {size.width() / 2 - newZoom * diagram.center().x(),
               size.height() / 2 - newZoom * diagram.center().y()},
              marqueeResponse, marqueeDamping);
}

void Viewport::stop() {
    if (animation_)
        animation_->stop();
}

void Viewport::animateTo(double zoom, Size pan, double response, double dampingFraction) {
    // The old spring is stopped before from_ is read, so the new one starts where the old one left
    // the view and only one spring writes state.
    stop();
    // A zero or negative response means no spring: the values apply at once.
    if (response <= 0) {
        state_.setZoomLevel(zoom);
        state_.setPanOffset(pan);
        return;
    }
    from_ = {state_.zoomLevel(), state_.panOffset()};
    to_ = {zoom, pan};
    // Each change gets a new animation; deleting the old one also drops its connections to this
    // Viewport.
    delete animation_;
    animation_ = new ui::SpringAnimation(response, dampingFraction, this);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    // The spring's progress t starts at 0 and ends at 1, blending zoom and pan linearly between
    // from_ and to_.
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const double t = value.toDouble();
        state_.setZoomLevel(from_.zoom + (to_.zoom - from_.zoom) * t);
        state_.setPanOffset({from_.pan.width + (to_.pan.width - from_.pan.width) * t,
                             from_.pan.height + (to_.pan.height - from_.pan.height) * t});
    });
    // Sets the exact goal at the end, whatever value the blend last reached.
    connect(animation_, &QVariantAnimation::finished, this, [this] {
        state_.setZoomLevel(to_.zoom);
        state_.setPanOffset(to_.pan);
    });
    animation_->start();
}

bool Viewport::isMoving() const {
    // A stopped or finished spring is not moving, so target() then reads AppState.
    return animation_ && animation_->state() == QAbstractAnimation::Running;
}

std::optional<ui::Spring> Viewport::runningSpring() const {
    if (!isMoving())
        return std::nullopt;
    return animation_->spring();
}

} // namespace ketterly::canvas
