#pragma once

// The zoom's step and limits for the buttons, the keys, the wheel and the marquee, shared by the
// canvas and the zoom controls over it.

namespace ketterly::zoom {

inline constexpr double step = 0.1;
inline constexpr double minimum = 0.1;
inline constexpr double maximum = 4.0;

} // namespace ketterly::zoom
