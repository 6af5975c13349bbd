/*
 * Cuts a drawing into page-sized tiles. pagesAlong counts the pages on each side, and tileDrawing
 * clamps the overlap and lays the tiles out row by row, each a page less the overlap from the
 * last. tileColumnName names the columns.
 */
#include "export/PrintTiling.h"

#include <algorithm>
#include <cmath>

namespace ketterly {

namespace {

// Pages along one side: the first takes `page` points, each further one `page - overlap` more.
int pagesAlong(double length, double page, double overlap) {
    // A side at most a thousandth of a point over the page still takes one page.
    constexpr double slack = 1e-3;
    if (!(length > page + slack) || !(page > 0))
        return 1;
    // Length 1000, page 400, overlap 18: ceil(599.999 / 382) = 2, so 3 pages, starting at 0, 382
    // and 764.
    return 1 + static_cast<int>(std::ceil((length - page - slack) / (page - overlap)));
}

} // namespace

std::string tileColumnName(int index) {
    std::string name;
    // Letters without a zero digit: index 27 gives n = 28, so 'B', then n = 1 gives 'A', making
    // "AB".
    for (int n = std::max(index, 0) + 1; n > 0; n = (n - 1) / 26)
        name.insert(name.begin(), static_cast<char>('A' + (n - 1) % 26));
    return name;
}

PrintTiling tileDrawing(double width, double height, double pageWidth, double pageHeight, double overlap) {
    // The 0.99 keeps the overlap below half a page, and a page with no room gets an overlap of 0.
    const double overlapX = std::clamp(overlap, 0.0, std::max(0.0, pageWidth / 2 * 0.99));
    const double overlapY = std::clamp(overlap, 0.0, std::max(0.0, pageHeight / 2 * 0.99));
    PrintTiling tiling;
    tiling.columns = pagesAlong(width, pageWidth, overlapX);
    tiling.rows = pagesAlong(height, pageHeight, overlapY);
    tiling.tiles.reserve(static_cast<std::size_t>(tiling.columns) * static_cast<std::size_t>(tiling.rows));
    for (int row = 0; row < tiling.rows; ++row)
        for (int column = 0; column < tiling.columns; ++column)
            tiling.tiles.push_back({column, row, tileColumnName(column) + std::to_string(row + 1),
                                    column * (pageWidth - overlapX), row * (pageHeight - overlapY), pageWidth,
                                    pageHeight});
    return tiling;
}

} // namespace ketterly
