/*
 * Drives a spring from 0 to 1 from the table losing the selected look to the table gaining it.
 * amount uses that progress only while the spring runs and the selection is still the one it faded
 * towards.
 */
#include "canvas/SelectionFade.h"

#include <algorithm>

namespace ketterly::canvas {

SelectionFade::SelectionFade(QObject* parent) : QObject(parent) {
    animation_ = new ui::SpringAnimation(spring.response, spring.dampingFraction, this);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        progress_ = value.toDouble();
        emit changed();
    });
}

void SelectionFade::start(const std::optional<std::string>& from, const std::optional<std::string>& to) {
    animation_->stop();
    // No fade for no change; the stop above has already ended any earlier one.
    if (from == to)
        return;
    from_ = from;
    to_ = to;
    progress_ = 0;
    animation_->start();
}

bool SelectionFade::isRunning() const {
    return animation_->state() == QAbstractAnimation::Running;
}

double SelectionFade::amount(const std::string& id, const std::optional<std::string>& selected) const {
    const double settled = selected == id ? 1 : 0;
    // With no finished handler, the spring's end shows here as not running, and every table takes
    // its settled look.
    if (!isRunning() || selected != to_)
        return settled;
    // The spring overshoots a little; a look cannot be more than fully there or gone.
    if (to_ == id)
        return std::clamp(progress_, 0.0, 1.0);
    if (from_ == id)
        return std::clamp(1 - progress_, 0.0, 1.0);
    return settled;
}

} // namespace ketterly::canvas
