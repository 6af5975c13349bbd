#pragma once

// How a drawing printed at 100 % is cut into pages: columns and rows of tiles, each as large as a
// page's printable area, neighbours sharing a strip so that the sheets can be laid over each other
// and taped. Plain arithmetic, no painting.

#include <string>
#include <vector>

namespace ketterly {

struct PrintTile {
    int column = 0, row = 0; // from 0, left to right and top to bottom
    std::string label;       // "B3": the column's letters, then the row's number from 1
    // The part of the drawing the tile shows, in points from the drawing's top-left corner.
    double x = 0, y = 0, width = 0, height = 0;

    bool operator==(const PrintTile&) const = default;
};

struct PrintTiling {
    int columns = 1, rows = 1;
    // Row by row, the way the pages come out of the printer.
    std::vector<PrintTile> tiles;
};

// Tiles a drawing of `width` × `height` points over pages whose printable area is `pageWidth` ×
// `pageHeight` points, each tile starting `overlap` points before its neighbour's end. The overlap
// is kept below half a page so that every tile shows something new; a side that fits on one page
// (to within a thousandth of a point) takes one page. Nothing to print, or no room on the page,
// still gives one tile.
PrintTiling tileDrawing(double width, double height, double pageWidth, double pageHeight, double overlap);

// The letters of the column `index` (from 0): A to Z, then AA, AB and on.
std::string tileColumnName(int index);

} // namespace ketterly
