/*
 * Hands the final release of a shared object to a global pool thread when no other owner remains.
 */
#include "app/BackgroundRelease.h"

#include <QThreadPool>
#include <utility>

namespace ketterly {

void releaseInBackground(std::shared_ptr<const void> held) {
    if (!held || held.use_count() > 1)
        return;
    QThreadPool::globalInstance()->start([held = std::move(held)]() mutable { held.reset(); });
}

} // namespace ketterly
