#pragma once

// The whole diagram on paper, by the painting of the canvas and the export: one page with the
// drawing fitted to it, or the drawing at 100 % tiled over as many pages as it needs, each tile
// with cut marks at its corners, ticks where its neighbours' strips begin and its label ("B3").

#include "export/DiagramExport.h"
#include "export/PrintTiling.h"

class QPrinter;

namespace ketterly {

enum class PrintLayout { fitToPage, tiled };

// Points that neighbouring tiles share.
inline constexpr double printOverlap = 18;
// Points kept around a tile for its cut marks and label.
inline constexpr double printMarkRoom = 20;
// The most pages the window tiles a diagram over: a 1,000-table schema at 100 % would take some
// 11,000 A4 pages and half a minute of previewing; beyond this it prints one page, fitted.
inline constexpr std::size_t largestTiledPrint = 1000;

// The tiles of `drawing` at 100 % on `printer`'s pages, as printDrawing cuts them.
PrintTiling printTiling(const ExportDrawing& drawing, const QPrinter& printer);

// Prints `drawing` on `printer` (a real one, a PDF file or a preview); false when the printer
// could not be started.
bool printDrawing(const ExportDrawing& drawing, QPrinter& printer, PrintLayout layout);

} // namespace ketterly
