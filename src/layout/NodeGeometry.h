#pragma once

// The measures of a table's node, in points. The layout sizes and places nodes by them and the
// painter draws the header and rows on them, so edges end exactly on the drawn borders.

namespace ketterly::nodeGeometry {

inline constexpr double headerHeight = 32;
inline constexpr double rowHeight = 22;    // per column row shown
inline constexpr double bottomMargin = 16; // below the last row

// The width: a shown column name's characters (or, with the header alone, the table name's) at 8
// points each plus 100, never below 180.
inline constexpr double characterWidth = 8;
inline constexpr double widthPadding = 100;
inline constexpr double minimumWidth = 180;

} // namespace ketterly::nodeGeometry
