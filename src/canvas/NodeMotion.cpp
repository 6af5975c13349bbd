/*
 * Keeps the drawn centre of each table and moves it towards new places along one spring running
 * from 0 to 1. moveTo records where each changed table starts and ends, each step of the spring
 * places it part of the way between, and the end of the spring puts it exactly on its place.
 */
#include "canvas/NodeMotion.h"

#include "ui/Animation.h"

namespace ketterly::canvas {

namespace {

constexpr double moveResponse = 0.5, moveDamping = 0.8;

} // namespace

NodeMotion::NodeMotion(QObject* parent) : QObject(parent) {
    animation_ = new ui::SpringAnimation(moveResponse, moveDamping, this);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const double t = value.toDouble();
        for (const auto& [id, to] : to_) {
            const auto from = from_.find(id);
            const Point start = from != from_.end() ? from->second : to;
            // The place is linear in t: from (0, 0) to (100, 40) at t = 0.25, the table is drawn
            // at (25, 10).
            shown_[id] = {start.x + (to.x - start.x) * t, start.y + (to.y - start.y) * t};
        }
        emit moved();
    });
    connect(animation_, &QVariantAnimation::finished, this, [this] {
        for (const auto& [id, to] : to_)
            shown_[id] = to;
        emit moved();
    });
}

void NodeMotion::jumpTo(std::map<std::string, Point> places) {
    animation_->stop();
    shown_ = std::move(places);
}

void NodeMotion::moveTo(const std::map<std::string, Point>& places, bool glide) {
    std::map<std::string, Point> from, to;
    for (const auto& [id, place] : places) {
        const auto found = shown_.find(id);
        if (found == shown_.end() || !glide) {
            shown_[id] = place;
        } else if (found->second != place) {
            from.emplace(id, found->second);
            to.emplace(id, place);
        }
    }
    if (to.empty())
        return;
    animation_->stop();
    from_ = std::move(from);
    to_ = std::move(to);
    animation_->start();
}

void NodeMotion::settle(const std::string& id, Point place) {
    shown_[id] = place;
    // Dropped from the glide so the steps still to come do not pull it back.
    to_.erase(id);
}

bool NodeMotion::isGliding() const {
    return animation_ && animation_->state() == QAbstractAnimation::Running;
}

} // namespace ketterly::canvas
