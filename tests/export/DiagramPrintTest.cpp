/*
 * Checks how a drawing is split into page-sized tiles and then prints a real schema diagram to
 * PDF. The first test feeds tileDrawing a table of sizes and checks the grid, the last tile's
 * label and start, and that the tiles cover the drawing. The second test loads a five-table
 * schema, prints it tiled and fitted through printDrawing, and reads the PDF back with pdfinfo and
 * pdftotext. printTiling is called after printing to learn how many pages to expect for that
 * printer.
 */
#include "export/DiagramPrint.h"

#include "schema/SchemaLoader.h"
#include "support/TestDatabase.h"
#include "support/ToolOutput.h"

#include <QPrinter>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace ketterly;
using ketterly::test::TempDir;

TEST(PrintTiling, PagesOverlapAndLabels) {
    const struct {
        double width, height, pageWidth, pageHeight, overlap;
        int columns, rows;
        const char* lastLabel;
        // With a 500-point page and 18 overlap, columns step by 482, so a 500.5-wide drawing needs
        // a second column starting at 482, which ends at 982 and covers it.
        double lastX, lastY; // where the last tile starts
    } cases[] = {
        {300, 200, 500, 700, 18, 1, 1, "A1", 0, 0},        // smaller than a page
        {500, 700, 500, 700, 18, 1, 1, "A1", 0, 0},        // exactly a page
        {500.0005, 700, 500, 700, 18, 1, 1, "A1", 0, 0},   // within a thousandth of a point
        {500.5, 700, 500, 700, 18, 2, 1, "B1", 482, 0},    // just over: a second column
        {982, 700, 500, 700, 18, 2, 1, "B1", 482, 0},      // two columns exactly
        {982.5, 700, 500, 700, 18, 3, 1, "C1", 964, 0},    // and a third
        {1000, 2000, 500, 700, 18, 3, 3, "C3", 964, 1364}, // both ways
        {1000, 2000, 500, 700, 0, 2, 3, "B3", 500, 1400},  // no overlap
        {600, 300, 500, 700, 400, 2, 1, "B1", 252.5, 0},   // overlap kept under half a page
        {13000, 100, 500, 700, 0, 26, 1, "Z1", 12500, 0},  // the last single letter
        {13001, 100, 500, 700, 0, 27, 1, "AA1", 13000, 0}, // then two
        {0, 0, 500, 700, 18, 1, 1, "A1", 0, 0},            // nothing to print
        {1000, 1000, 0, 0, 18, 1, 1, "A1", 0, 0},          // no room on the page
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " on " +
                     std::to_string(c.pageWidth) + " x " + std::to_string(c.pageHeight) + " overlap " +
                     std::to_string(c.overlap));
        const PrintTiling tiling = tileDrawing(c.width, c.height, c.pageWidth, c.pageHeight, c.overlap);
        EXPECT_EQ(tiling.columns, c.columns);
        EXPECT_EQ(tiling.rows, c.rows);
        ASSERT_EQ(tiling.tiles.size(), std::size_t(c.columns * c.rows));
        const PrintTile& last = tiling.tiles.back();
        EXPECT_EQ(last.label, c.lastLabel);
        EXPECT_DOUBLE_EQ(last.x, c.lastX);
        EXPECT_DOUBLE_EQ(last.y, c.lastY);
        // Row by row; every tile a page large; together they cover the drawing.
        for (std::size_t i = 0; i < tiling.tiles.size(); ++i) {
            const PrintTile& tile = tiling.tiles[i];
            // Tiles come row by row, so a tile's index is its row times the column count plus its
            // column.
            EXPECT_EQ(tile.row * tiling.columns + tile.column, int(i));
            EXPECT_EQ(tile.width, c.pageWidth);
            EXPECT_EQ(tile.height, c.pageHeight);
        }
        // A zero-sized page gives zero-sized tiles that cover nothing, so coverage is checked only
        // when the page has room.
        if (c.pageWidth > 0) {
            // The 1e-3 slack matches the case that ignores an excess within a thousandth of a
            // point.
            EXPECT_GE(last.x + last.width, c.width - 1e-3);
            EXPECT_GE(last.y + last.height, c.height - 1e-3);
        }
    }
    // In the 3 by 3 grid, index 4 is row 1, column 1, which is labelled B2.
    EXPECT_EQ(tileDrawing(1000, 2000, 500, 700, 18).tiles[4].label, "B2");
    EXPECT_EQ(tileColumnName(0), "A");
    EXPECT_EQ(tileColumnName(27), "AB");
    // Column names run like A to Z, then AA: 26 is AA, 27 is AB, and 26 + 676 = 702 is the first
    // three-letter name.
    EXPECT_EQ(tileColumnName(26 + 26 * 26), "AAA");
}

namespace {

// Five tables spread wider and taller than an A4 page.
DatabaseSchema spreadSchema(const std::string& path) {
    test::runSql(path,
                 "CREATE TABLE customers(id INTEGER PRIMARY KEY, name TEXT);"
                 "CREATE TABLE orders(id INTEGER PRIMARY KEY, customer_id INTEGER REFERENCES customers(id));"
                 "CREATE TABLE invoices(id INTEGER PRIMARY KEY, order_id INTEGER REFERENCES orders(id));"
                 "CREATE TABLE warehouses(id INTEGER PRIMARY KEY, city TEXT);"
                 "CREATE TABLE suppliers(id INTEGER PRIMARY KEY, name TEXT);");
    auto schema = SchemaLoader(path, LayoutConfiguration{}, 7).loadSchema();
    EXPECT_TRUE(schema) << schema.error().description();
    // An empty schema makes the caller's five-table assertion fail instead of going further.
    if (!schema)
        return {};
    // These positions spread the tables past one A4 page in both directions, so tiled printing
    // needs more than one column and row.
    const Point places[] = {{100, 100}, {900, 150}, {1500, 1100}, {200, 1400}, {1100, 700}};
    for (std::size_t i = 0; i < schema->tables.size(); ++i)
        schema->tables[i].position = places[i];
    return *schema;
}

} // namespace

// Printed to a PDF file by Qt's own PDF printer and read back by poppler: as many pages as the
// tiling says, each with its label, and every table's name on a page.
TEST(DiagramPrint, TilesAndFittedPagesReadBack) {
    TempDir dir;
    const DatabaseSchema schema = spreadSchema(dir.file("spread.db"));
    ASSERT_EQ(schema.tables.size(), 5u);
    const ExportDrawing drawing(schema, TableDetail::all, Appearance::light);
    const struct {
        PrintLayout layout;
        QPageLayout::Orientation orientation;
    } cases[] = {{PrintLayout::tiled, QPageLayout::Portrait},
                 {PrintLayout::tiled, QPageLayout::Landscape},
                 {PrintLayout::fitToPage, QPageLayout::Portrait}};
    for (const auto& c : cases) {
        SCOPED_TRACE((c.layout == PrintLayout::tiled ? "tiled " : "fitted ") +
                     std::string(c.orientation == QPageLayout::Portrait ? "portrait" : "landscape"));
        // Each case writes over the same file, so the checks below read only that case's output.
        const QString path = QString::fromStdString(dir.file("printed.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageOrientation(c.orientation);
        ASSERT_TRUE(printDrawing(drawing, printer, c.layout));

        const PrintTiling tiling = printTiling(drawing, printer);
        const std::size_t pages = c.layout == PrintLayout::tiled ? tiling.tiles.size() : 1;
        if (c.layout == PrintLayout::tiled) {
            EXPECT_GT(tiling.columns, 1);
            EXPECT_GT(tiling.rows, 1);
        }
        const QString info = test::toolOutput("pdfinfo", {path});
        // The trailing newline makes the page count match exactly, so 1 does not also match 12.
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(pages))))
            << info.toStdString();
        const auto sides = QRegularExpression("Page size:\\s+([0-9.]+) x ([0-9.]+) pts").match(info);
        ASSERT_TRUE(sides.hasMatch());
        // A landscape page is wider than it is tall in the size pdfinfo reports.
        EXPECT_EQ(sides.captured(1).toDouble() > sides.captured(2).toDouble(),
                  c.orientation == QPageLayout::Landscape);

        QString everything;
        for (std::size_t page = 1; page <= pages; ++page) {
            // pdftotext reads one page at a time and writes to standard output, so each tiled page
            // can be checked for its own label.
            const QString text = test::toolOutput(
                "pdftotext", {"-f", QString::number(page), "-l", QString::number(page), path, "-"});
            if (c.layout == PrintLayout::tiled) {
                EXPECT_TRUE(text.contains(QString::fromStdString(tiling.tiles[page - 1].label)))
                    << "page " << page << ": " << text.toStdString();
            }
            everything += text;
        }
        // A table may land on any tile, so names are looked for in the text of all pages together.
        for (const TableSchema& table : schema.tables)
            EXPECT_TRUE(everything.contains(QString::fromStdString(table.name))) << table.name;
    }
}
