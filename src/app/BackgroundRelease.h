#pragma once

// Freeing a big document's tables, routes or shown diagram takes the UI thread milliseconds at a
// thousand tables and tens of them at ten thousand; a pool thread can do it instead.

#include <memory>

namespace ketterly {

// Lets go of `held`: on a pool thread when this is its last owner, at once otherwise (another owner
// frees it later, where it lets go).
void releaseInBackground(std::shared_ptr<const void> held);

} // namespace ketterly
