/*
 * Works out which tables a change of the shown set brings in and which it takes away. One spring
 * runs from 0 to 1, and its clamped value is how far the new tables have faded in and the old ones
 * out. Every stop resets to no fade and full presence, and changed asks for a repaint.
 */
#include "canvas/PresenceFade.h"

#include <algorithm>

namespace ketterly::canvas {

namespace {

constexpr double response = 0.5, damping = 0.8; // the nodes' glide

} // namespace

PresenceFade::PresenceFade(QObject* parent) : QObject(parent) {
    animation_ = new ui::SpringAnimation(response, damping, this);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        progress_ = std::clamp(value.toDouble(), 0.0, 1.0);
        emit changed();
    });
    connect(animation_, &QVariantAnimation::finished, this, [this] {
        // stop clears both sets, so after this every table shows fully and no leaving table is
        // drawn.
        stop();
        emit changed();
    });
}

void PresenceFade::start(const std::vector<TableSchema>& before, const std::vector<QRectF>& beforeNodes,
                         const std::vector<TableSchema>& shown) {
    // A fade under way ends before the next one is worked out.
    stop();
    // At least as many tables come or go as the counts differ by: ten thousand ids need not be
    // compared to know that too many would fade.
    const std::size_t apart =
        before.size() > shown.size() ? before.size() - shown.size() : shown.size() - before.size();
    if (apart > mostFadingTables)
        return;
    std::set<std::string> was, now;
    for (const auto& table : before)
        was.insert(table.id);
    for (const auto& table : shown)
        if (!was.count(table.id))
            appearing_.insert(table.id);
    for (const auto& table : shown)
        now.insert(table.id);
    std::size_t going = 0;
    for (const auto& table : before)
        going += now.count(table.id) ? 0 : 1;
    // Also gives up when nothing comes or goes, with no animation running. leaving_ stays empty
    // because stop cleared it.
    if (appearing_.size() + going > mostFadingTables || appearing_.size() + going == 0) {
        appearing_.clear();
        return;
    }
    // beforeNodes is read in step with before, index by index, up to the shorter of the two.
    for (std::size_t i = 0; i < before.size() && i < beforeNodes.size(); ++i)
        if (!now.count(before[i].id))
            leaving_.push_back({before[i], beforeNodes[i]});
    progress_ = 0;
    animation_->start();
}

void PresenceFade::stop() {
    animation_->stop();
    appearing_.clear();
    leaving_.clear();
    progress_ = 1;
}

bool PresenceFade::isRunning() const {
    return animation_->state() == QAbstractAnimation::Running;
}

double PresenceFade::presence(const std::string& id) const {
    return isRunning() && appearing_.count(id) ? progress_ : 1;
}

double PresenceFade::leavingPresence() const {
    return isRunning() ? 1 - progress_ : 0;
}

} // namespace ketterly::canvas
