#pragma once

// The zoom's step and limits for the buttons, the keys, the wheel and the marquee: the viewport
// keeps to them, and the canvas shows them to its callers.

namespace ketterly::zoom {

inline constexpr double step = 0.1;
inline constexpr double minimum = 0.1;
inline constexpr double maximum = 4.0;

} // namespace ketterly::zoom
