/*
 * Tests the diagram exporter from start to finish. A small SQLite database is written to a
 * temporary folder, then loaded and laid out through SchemaLoader. The result is wrapped in an
 * ExportDrawing and written by writeExportFile as PNG, JPEG, PDF or SVG. Each file is read back by
 * Qt or by outside tools (pdfinfo, pdftotext, pngcheck, Python with Pillow) and checked against
 * the drawing's size, table names and pixels. Other tests cover suggested names, formats found
 * from file extensions, refused sizes and destinations, the banded PNG writer fed a synthetic
 * pattern, explicit scales and the fit scale.
 */
#include "export/DiagramExport.h"

#include "export/BandedPng.h"
#include "layout/DiagramLayout.h"
#include "layout/EdgeRouter.h"
#include "layout/NodeGeometry.h"
#include "schema/SchemaLoader.h"
#include "support/TestDatabase.h"
#include "support/ToolOutput.h"
#include "ui/Palette.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTransform>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <unistd.h>

using namespace ketterly;
using ketterly::test::TempDir;

namespace {

// Three tables in a chain and one on its own; names that must survive into the files' text.
constexpr const char* shopSql =
    "CREATE TABLE customers(id INTEGER PRIMARY KEY, name TEXT);"
    "CREATE TABLE orders(id INTEGER PRIMARY KEY, customer_id INTEGER "
    "REFERENCES customers(id), placed_at TEXT);"
    "CREATE TABLE order_items(id INTEGER PRIMARY KEY, order_id INTEGER REFERENCES "
    "orders(id), quantity INTEGER);"
    "CREATE TABLE warehouses(id INTEGER PRIMARY KEY, city TEXT);";
// The PDF and SVG tests look for each of these names in the extracted text, so the names must stay
// readable as text and not turn into outlines.
const char* const shopTables[] = {"customers", "orders", "order_items", "warehouses"};

// The picture's pixels as tightly packed RGB bytes, the way other programs hand them out.
QByteArray rgbBytes(const QImage& image) {
    // Converting to RGB888 drops alpha and gives three bytes per pixel. Qt pads each scanline to a
    // four-byte boundary, so only width × 3 bytes are copied per row. For example, a 5-pixel row
    // has 15 bytes of data in a 16-byte scanline, and the padding byte is skipped so the bytes
    // match Pillow's tightly packed tobytes().
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    QByteArray bytes;
    for (int y = 0; y < rgb.height(); ++y)
        bytes.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), rgb.width() * 3);
    return bytes;
}

// A PNG file read by two other decoders than Qt's: pngcheck checks every chunk, CRC and the zlib
// stream; Pillow decodes the pixels. Returns Pillow's "WIDTH HEIGHT SHA-256 of the RGB bytes".
QString independentlyDecoded(const QString& path) {
    // The output is thrown away; this call exists only for pngcheck's own validation of the file.
    test::toolOutput("pngcheck", {"-q", path}); // quiet: prints only errors, and fails on them
    // Setting MAX_IMAGE_PIXELS to None lifts Pillow's pixel-count guard so that very large exports
    // still decode. load() forces a full decode, and convert('RGB') makes the bytes match
    // rgbBytes. The trimmed line can then be compared directly with fingerprint().
    return test::toolOutput("/usr/bin/python3",
                            {"-c",
                             "import sys, hashlib\n"
                             "from PIL import Image\n"
                             "Image.MAX_IMAGE_PIXELS = None\n"
                             "image = Image.open(sys.argv[1])\n"
                             "image.load()\n"
                             "rgb = image.convert('RGB')\n"
                             "print(rgb.width, rgb.height, hashlib.sha256(rgb.tobytes()).hexdigest())\n",
                             path})
        .trimmed();
}

// Builds the same "WIDTH HEIGHT hash" string as the Python script prints. If the two strings are
// equal, Pillow decoded exactly the pixels Qt holds for the given image.
QString fingerprint(const QImage& image) {
    return QStringLiteral("%1 %2 %3")
        .arg(image.width())
        .arg(image.height())
        .arg(QString::fromLatin1(
            QCryptographicHash::hash(rgbBytes(image), QCryptographicHash::Sha256).toHex()));
}

// The first value of the first quantisation table of a JPEG file: 3 at quality 90 (16 × 0.2),
// 8 at 75.
int firstLuminanceQuantiser(const QByteArray& jpeg) {
    // Finds the first FF DB bytes, the JPEG marker that starts a quantisation table.
    const int marker = jpeg.indexOf(QByteArray("\xFF\xDB", 2));
    // Skips the 2 marker bytes, the 2 length bytes and the 1 precision/table-id byte, so offset 5
    // is the table's first entry. Returns -1 when the file has no such table.
    return marker < 0 ? -1 : static_cast<unsigned char>(jpeg[marker + 5]);
}

} // namespace

// Each test gets a fresh TempDir, so files written by one test never reach another.
class DiagramExportTest : public ::testing::Test {
  protected:
    // Creates shop.db only on the first call, so a test that loads twice reuses one database. The
    // direction goes into the layout configuration. If loading fails, the failure is recorded and
    // an empty schema is returned so the test can go on and report more.
    DatabaseSchema load(LayoutDirection direction = LayoutDirection::topToBottom) {
        const std::string path = dir.file("shop.db");
        if (!test::fileExists(path))
            test::runSql(path, shopSql);
        LayoutConfiguration configuration;
        configuration.direction = direction;
        auto schema = SchemaLoader(path, configuration, 7).loadSchema();
        EXPECT_TRUE(schema) << schema.error().description();
        return schema ? *schema : DatabaseSchema{};
    }
    // Turns a bare file name into a path inside the test's temporary folder.
    QString out(const QString& name) const { return QString::fromStdString(dir.file(name.toStdString())); }

    TempDir dir;
};

// Raster exports at the default scale have twice as many pixels per side as the drawing has
// points, and are filled with the appearance's background.
TEST_F(DiagramExportTest, RasterFilesAreTwiceTheDrawingInPixelsOnTheAppearancesBackground) {
    const DatabaseSchema schema = load();
    const struct {
        ExportFormat format;
        Appearance appearance;
        int background; // grey 0.96 or 0.12
        int tolerance;  // JPEG is lossy
    } cases[] = {{ExportFormat::png, Appearance::light, 245, 0},
                 {ExportFormat::png, Appearance::dark, 31, 0},
                 {ExportFormat::jpeg, Appearance::light, 245, 2},
                 {ExportFormat::jpeg, Appearance::dark, 31, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(exportFormatText(c.format).toStdString() +
                     (c.appearance == Appearance::dark ? " dark" : " light"));
        const ExportDrawing drawing(schema, TableDetail::all, c.appearance);
        const QString path = out("shop." + exportFormatExtension(c.format));
        ASSERT_TRUE(writeExportFile(drawing, c.format, path));
        QImageReader reader(path);
        EXPECT_EQ(reader.format(), c.format == ExportFormat::png ? "png" : "jpeg");
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull());
        // The expected size is the drawing's size times 2, rounded. For example, 612.3 points
        // gives 1224.6, which rounds to 1225 pixels.
        EXPECT_EQ(image.width(), std::lround(drawing.size().width() * 2));
        EXPECT_EQ(image.height(), std::lround(drawing.size().height() * 2));
        // The drawing reaches 100 points past the diagram's bounds at the bottom right.
        const QRgb corner = image.pixel(image.width() - 20, image.height() - 20);
        EXPECT_NEAR(qRed(corner), c.background, c.tolerance);
        EXPECT_NEAR(qGreen(corner), c.background, c.tolerance);
        // Somewhere the tables and lines are drawn.
        int other = 0;
        // Samples every seventh pixel in both directions, about one pixel in 49. More than 100
        // samples far from the background show that content was actually drawn.
        for (int y = 0; y < image.height(); y += 7)
            for (int x = 0; x < image.width(); x += 7)
                other += std::abs(qRed(image.pixel(x, y)) - c.background) > 20;
        EXPECT_GT(other, 100);
        // The first quantiser value shows the quality the JPEG was encoded at; per the helper's
        // note, 3 means quality 90.
        if (c.format == ExportFormat::jpeg) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(firstLuminanceQuantiser(file.readAll()), 3);
        }
    }
}

// pdfinfo reports the page count and the page size in points. A match within one point of the
// drawing's size means the drawing is placed on the page at 1:1. pdftotext then shows the table
// names are real text.
TEST_F(DiagramExportTest, APdfIsOneVectorPageOfTheDrawingsSizeAndHoldsTheNames) {
    const ExportDrawing drawing(load(), TableDetail::all, Appearance::light);
    const QString path = out("shop.pdf");
    ASSERT_TRUE(writeExportFile(drawing, ExportFormat::pdf, path));
    const QString info = test::toolOutput("pdfinfo", {path});
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+1\\n"))) << info.toStdString();
    const QRegularExpressionMatch page =
        QRegularExpression("Page size:\\s+([0-9.]+) x ([0-9.]+) pts").match(info);
    ASSERT_TRUE(page.hasMatch()) << info.toStdString();
    EXPECT_NEAR(page.captured(1).toDouble(), drawing.size().width(), 1);
    EXPECT_NEAR(page.captured(2).toDouble(), drawing.size().height(), 1);
    const QString text = test::toolOutput("pdftotext", {path, "-"});
    for (const char* table : shopTables)
        EXPECT_TRUE(text.contains(table)) << table;
}

// The SVG's viewBox must equal the drawing's size in points. The names are collected from every
// <text> element, including any child elements, and the XML must parse without error.
TEST_F(DiagramExportTest, AnSvgParsesAndHoldsTheNames) {
    const ExportDrawing drawing(load(), TableDetail::all, Appearance::dark);
    const QString path = out("shop.svg");
    ASSERT_TRUE(writeExportFile(drawing, ExportFormat::svg, path));
    QSvgRenderer renderer(path);
    ASSERT_TRUE(renderer.isValid());
    EXPECT_NEAR(renderer.viewBoxF().width(), drawing.size().width(), 1e-6);
    EXPECT_NEAR(renderer.viewBoxF().height(), drawing.size().height(), 1e-6);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QString texts;
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("text"))
            texts += xml.readElementText(QXmlStreamReader::IncludeChildElements) + '\n';
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    for (const char* table : shopTables)
        EXPECT_TRUE(texts.contains(table)) << table;
}

// A suggested name keeps the source file name whole, extension included, and adds "_erd" plus the
// format's extension. Without a file name it uses "diagram", and JPEG suggests ".jpg".
TEST_F(DiagramExportTest, NamesAndFormats) {
    const struct {
        std::optional<std::string> fileName;
        ExportFormat format;
        const char* suggested;
    } names[] = {{"shop.db", ExportFormat::png, "shop.db_erd.png"},
                 {"shop.db", ExportFormat::jpeg, "shop.db_erd.jpg"},
                 {"My Models (Swift Models)", ExportFormat::pdf, "My Models (Swift Models)_erd.pdf"},
                 {std::nullopt, ExportFormat::png, "diagram_erd.png"},
                 {std::nullopt, ExportFormat::svg, "diagram_erd.svg"},
                 {"shop.db", ExportFormat::mermaid, "shop.db_erd.mmd"},
                 {"shop.db", ExportFormat::plantUml, "shop.db_erd.puml"}};
    for (const auto& n : names)
        EXPECT_EQ(suggestedExportName(n.fileName, n.format), n.suggested);

    // The format comes from the last extension only and ignores case, as "dir.v2/a.jpeg" and
    // "a.JPG" show. A bare "png" with no dot, and unknown extensions such as tiff or uml, give no
    // format.
    const struct {
        const char* path;
        std::optional<ExportFormat> format;
    } files[] = {{"a.png", ExportFormat::png},
                 {"a.JPG", ExportFormat::jpeg},
                 {"dir.v2/a.jpeg", ExportFormat::jpeg},
                 {"a.Pdf", ExportFormat::pdf},
                 {"a.svg", ExportFormat::svg},
                 {"a.tiff", std::nullopt},
                 {"png", std::nullopt},
                 {"a.MMD", ExportFormat::mermaid},
                 {"a.dbml", ExportFormat::dbml},
                 {"a.puml", ExportFormat::plantUml},
                 {"a.Dot", ExportFormat::dot},
                 {"a.uml", std::nullopt}};
    for (const auto& f : files)
        EXPECT_EQ(exportFormatForFile(f.path), f.format) << f.path;
}

// The schema is laid out left to right, yet the exported drawing's edges equal a top-to-bottom
// routing. The inequality with the left-to-right routing proves the direction really changes the
// routes, so the equality check is not empty. The shop schema has two foreign keys, hence two
// edges.
TEST_F(DiagramExportTest, LinesAreRoutedTopToBottomWhateverTheWindowsDirection) {
    const DatabaseSchema schema = load(LayoutDirection::leftToRight);
    const ExportDrawing drawing(schema, TableDetail::all, Appearance::light);
    const auto topToBottom =
        routeEdges(schema.relationships, schema.tables, LayoutDirection::topToBottom, TableDetail::all, 8);
    const auto leftToRight =
        routeEdges(schema.relationships, schema.tables, LayoutDirection::leftToRight, TableDetail::all, 8);
    ASSERT_EQ(drawing.edges().size(), 2u);
    EXPECT_EQ(drawing.edges(), topToBottom);
    EXPECT_NE(drawing.edges(), leftToRight);
}

// A first layer of two tables wider than the room the layout leaves left of the first centre (100,
// 100), one of them also taller than the room above it; below them the table that one references.
DatabaseSchema loadOversizedFirstLayer(const std::string& path) {
    // The very long column name and forty extra columns make "towering" both wide and tall.
    // "island" has no relationships but is about as wide, and "leaf" is referenced by towering,
    // which puts it in the layer below.
    std::string columns = "id INTEGER PRIMARY KEY, leaf_id INTEGER REFERENCES leaf(id), "
                          "a_column_name_long_enough_to_make_its_table_wider_than_two_hundred_points TEXT";
    for (int i = 1; i <= 40; ++i)
        columns += ", c" + std::to_string(i) + " TEXT";
    test::runSql(path, "CREATE TABLE towering(" + columns +
                           ");"
                           "CREATE TABLE leaf(id INTEGER PRIMARY KEY, label TEXT);"
                           "CREATE TABLE island(id INTEGER PRIMARY KEY, "
                           "another_column_name_long_enough_to_make_this_table_as_wide_as_the_other TEXT);");
    // Default layout configuration, so the oversized nodes land where the standard layout puts
    // them.
    auto schema = SchemaLoader(path, LayoutConfiguration{}, 7).loadSchema();
    EXPECT_TRUE(schema) << schema.error().description();
    return schema ? *schema : DatabaseSchema{};
}

// The points of the SVG's <text> elements by their text, through the groups' transforms.
std::map<QString, QPointF> svgTextPositions(const QString& path) {
    // Keeps a stack of accumulated transforms with one entry per open element above an identity
    // base. Each start tag pushes one entry and each end tag pops one, so the base is never
    // popped. If two texts are the same, emplace keeps the first position.
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    std::vector<QTransform> transforms{QTransform()};
    std::map<QString, QPointF> positions;
    // Accepts only the form matrix(a,b,c,d,e,f) with no spaces. Any other transform fails the
    // expectation below and leaves the element's own transform as identity.
    const QRegularExpression matrix("^matrix\\(([^,]+),([^,]+),([^,]+),([^,]+),([^,]+),([^,]+)\\)$");
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            transforms.pop_back();
        } else if (token == QXmlStreamReader::StartElement) {
            QTransform own;
            if (const auto transform = xml.attributes().value("transform"); !transform.isEmpty()) {
                const auto m = matrix.match(transform.toString());
                EXPECT_TRUE(m.hasMatch()) << transform.toString().toStdString();
                // QTransform's (m11, m12, m21, m22, dx, dy) order matches SVG's matrix(a, b, c, d,
                // e, f).
                own =
                    QTransform(m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                               m.captured(4).toDouble(), m.captured(5).toDouble(), m.captured(6).toDouble());
            }
            // With Qt's row-vector convention, own × parent maps a point through the element's own
            // transform first and then through its ancestors', which is how SVG nests groups.
            transforms.push_back(own * transforms.back());
            if (xml.name() == QLatin1String("text")) {
                const QPointF at(xml.attributes().value("x").toDouble(),
                                 xml.attributes().value("y").toDouble());
                const QPointF mapped = transforms.back().map(at);
                positions.emplace(xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed(),
                                  mapped);
                // readElementText reads up to and including the element's end tag, so the loop
                // never sees that EndElement. Without this pop the stack would drift by one entry
                // for every text.
                transforms.pop_back(); // readElementText consumed the end element
            }
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return positions;
}

TEST_F(DiagramExportTest, EveryTableLiesInsideThePictureHoweverLargeTheFirstLayer) {
    const DatabaseSchema schema = loadOversizedFirstLayer(dir.file("oversized.db"));
    ASSERT_EQ(schema.tables.size(), 3u);
    const auto towering = std::find_if(schema.tables.begin(), schema.tables.end(),
                                       [](const TableSchema& table) { return table.name == "towering"; });
    ASSERT_NE(towering, schema.tables.end());
    // The fixture's point: laid out, the nodes reach past both axes.
    ASSERT_LT(towering->position.y - nodeSize(*towering, TableDetail::all).height / 2, -300);
    const auto leftmost =
        std::min_element(schema.tables.begin(), schema.tables.end(), [](const auto& a, const auto& b) {
            return a.position.x - nodeSize(a, TableDetail::all).width / 2 <
                   b.position.x - nodeSize(b, TableDetail::all).width / 2;
        });
    ASSERT_LT(leftmost->position.x - nodeSize(*leftmost, TableDetail::all).width / 2, -150);

    // The drawing's origin is subtracted below to move layout coordinates onto the page, whose
    // top-left is (0, 0).
    const ExportDrawing drawing(schema, TableDetail::all, Appearance::light);
    const QRectF page(QPointF(0, 0), drawing.size());
    // Where each table's header lies in the picture, in points.
    std::map<std::string, QRectF> headers;
    for (const TableSchema& table : schema.tables) {
        const Size node = nodeSize(table, TableDetail::all);
        // Nodes are centred on their position. The header is the top strip of the node,
        // nodeGeometry::headerHeight tall.
        headers[table.name] = QRectF(table.position.x - node.width / 2, table.position.y - node.height / 2,
                                     node.width, nodeGeometry::headerHeight)
                                  .translated(-drawing.origin());
        EXPECT_TRUE(page.contains(headers[table.name])) << table.name;
    }

    // PDF: poppler keeps only the words on the page.
    const QString pdf = out("oversized.pdf");
    ASSERT_TRUE(writeExportFile(drawing, ExportFormat::pdf, pdf));
    // With -bbox, pdftotext writes one <word> element per word with its box. Text that falls
    // outside the page would be dropped and the name would not be found.
    const QString words = test::toolOutput("pdftotext", {"-bbox", pdf, "-"});
    const QRegularExpression word("<word xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\" xMax=\"([-0-9.]+)\" "
                                  "yMax=\"([-0-9.]+)\">([^<]*)</word>");
    for (const TableSchema& table : schema.tables) {
        SCOPED_TRACE("PDF " + table.name);
        bool found = false;
        for (const auto& m : word.globalMatch(words)) {
            if (m.captured(5).toStdString() != table.name)
                continue;
            found = true;
            const QRectF box(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                             QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()));
            // Glyph boxes can reach slightly above or below the header strip, so two points of
            // vertical slack are allowed.
            EXPECT_TRUE(headers[table.name].adjusted(0, -2, 0, 2).contains(box));
        }
        EXPECT_TRUE(found);
    }

    // SVG: each header's text where the drawing puts it.
    const QString svg = out("oversized.svg");
    ASSERT_TRUE(writeExportFile(drawing, ExportFormat::svg, svg));
    const auto texts = svgTextPositions(svg);
    for (const TableSchema& table : schema.tables) {
        SCOPED_TRACE("SVG " + table.name);
        const auto found = texts.find(QString::fromStdString(table.name));
        ASSERT_NE(found, texts.end());
        // The text's anchor point, mapped through every enclosing group transform, must fall
        // inside both the page and that table's header.
        EXPECT_TRUE(page.contains(found->second));
        EXPECT_TRUE(headers[table.name].contains(found->second));
    }

    // PNG, JPEG and the preview: a frame of background all around, and each header drawn in its
    // place, its colour inside its left end.
    const QColor background = ui::diagramBackgroundColor(Appearance::light);
    // A pixel counts as drawn when its red, green and blue differences from the background add up
    // to more than 30, which is loose enough for JPEG noise.
    const auto differs = [&](QRgb pixel) {
        return std::abs(qRed(pixel) - background.red()) + std::abs(qGreen(pixel) - background.green()) +
                   std::abs(qBlue(pixel) - background.blue()) >
               30;
    };
    std::vector<std::pair<std::string, QImage>> images;
    for (ExportFormat format : {ExportFormat::png, ExportFormat::jpeg}) {
        const QString path = out("oversized." + exportFormatExtension(format));
        ASSERT_TRUE(writeExportFile(drawing, format, path));
        images.emplace_back(exportFormatText(format).toStdString(), QImage(path));
    }
    // The preview is requested within a 1000×1000 box. Its scale is worked out from its width
    // below, so the same checks apply at any pixel size.
    images.emplace_back("preview", drawing.preview(QSize(1000, 1000)));
    for (const auto& [name, image] : images) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(image.isNull());
        const double scale = image.width() / drawing.size().width();
        // The margin is 40 points in pixels. At 2× that is 80 pixels on each side that must be
        // pure background.
        const int frame = static_cast<int>(40 * scale);
        int drawn = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (x < frame || y < frame || x >= image.width() - frame || y >= image.height() - frame)
                    drawn += differs(image.pixel(x, y));
        EXPECT_EQ(drawn, 0);
        for (const auto& [table, header] : headers) {
            // The probe point is 6 points right of the header's left edge and three quarters of
            // the way down it, scaled into pixels. It must be inside the image and not background.
            const QPointF inside = (header.topLeft() + QPointF(6, nodeGeometry::headerHeight * 0.75)) * scale;
            EXPECT_TRUE(image.rect().contains(inside.toPoint()) && differs(image.pixel(inside.toPoint())))
                << table;
        }
    }
}

// Covers two kinds of failure: sizes that cannot be written, and destinations that cannot be
// written.
TEST_F(DiagramExportTest, FailedWritesSayWhyAndLeaveAnExistingFileAlone) {
    const DatabaseSchema schema = load();
    // Sizes a file cannot hold are refused before anything is written; a file already at the
    // destination stays as it was.
    const struct {
        double x, y;
        ExportFormat format;
        const char* reason;
    } tooLarge[] = {{0, 40000, ExportFormat::jpeg, "JPEG holds at most 65535 on a side"},
                    {1e6, 1e6, ExportFormat::png, "choose a smaller scale, or PDF or SVG"},
                    {1e6, 1e6, ExportFormat::jpeg, "choose a smaller scale, or PDF or SVG"}};
    const QString existing = out("kept.jpg");
    test::writeFile(existing.toStdString(), "the user's own file");
    for (const auto& c : tooLarge) {
        DatabaseSchema large = schema;
        // Moving one table far away stretches the drawing. At 2×, y = 40000 gives a height over
        // JPEG's 65535-pixel limit, and 1e6 in both directions is too large for either raster
        // format.
        large.tables[0].position = {c.x, c.y};
        auto refused =
            writeExportFile(ExportDrawing(large, TableDetail::all, Appearance::light), c.format, existing);
        ASSERT_FALSE(refused);
        EXPECT_TRUE(refused.error().message.contains(c.reason)) << refused.error().message.toStdString();
        // The earlier file is unchanged, which shows the size is refused before the destination is
        // opened or replaced.
        EXPECT_EQ(test::readFile(existing.toStdString()), "the user's own file");
    }

    // Destinations that cannot be written: a folder without write permission (root may write
    // anywhere, so only for other users), a path through a file, a kernel folder.
    std::vector<QString> unwritable = {out("kept.jpg/inside.png"), "/proc/ketterly_erd.png"};
    // Only for users other than root: root ignores permission bits, so the locked folder would be
    // writable.
    if (geteuid() != 0) {
        const QString locked = out("locked");
        ASSERT_TRUE(QDir().mkpath(locked));
        // The owner may read and enter the folder but not create files in it.
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
        unwritable.push_back(locked + "/shop.png");
    }
    const ExportDrawing drawing(schema, TableDetail::all, Appearance::light);
    for (const QString& path : unwritable) {
        SCOPED_TRACE(path.toStdString());
        // Every export format, text formats included, must fail the same way and leave nothing at
        // the path.
        for (ExportFormat format : allExportFormats) {
            auto written = writeExportFile(drawing, format, path);
            ASSERT_FALSE(written);
            EXPECT_TRUE(written.error().message.startsWith("The diagram could not be saved as"));
            EXPECT_FALSE(QFile::exists(path));
        }
    }
}

namespace {

// A picture that depends on the pixel alone, so that any band draws its rows alike: runs of rows
// repeating the one above (filtered to nothing), flat areas, edges, and noise no filter predicts.
QRgb patternPixel(int x, int y) {
    // In every third group of ten rows, the rows repeat the group's first.
    const int group = y / 10;
    // Rows in a group whose index is a multiple of 3 all take the group's first row, giving runs
    // of identical rows for the PNG filters.
    const int row = group % 3 == 0 ? group * 10 : y;
    // Squares of 16 × 16 pixels on every fourth diagonal are flat light grey.
    if ((x / 16 + row / 16) % 4 == 0)
        return qRgb(245, 245, 245);
    // Noise comes from multiplying x and the row by constants and XOR-ing the products. It depends
    // only on x and the row, so every band reproduces it exactly.
    const unsigned noise = static_cast<unsigned>(x) * 73856093u ^ static_cast<unsigned>(row) * 19349663u;
    // Every third strip 8 pixels wide is noise, and the rest are smooth gradients in x and the
    // row.
    if ((x / 8) % 3 == 0)
        return qRgb(noise & 0xff, (noise >> 8) & 0xff, (noise >> 16) & 0xff);
    return qRgb((x * 3) & 0xff, (row * 5) & 0xff, (x + row) & 0xff);
}

// Writes each pixel as a 32-bit QRgb straight into the scanline, as RGB32 stores it. Rows are
// numbered from top + y, so a band starting at any row draws the same pixels as the whole picture
// does there.
void drawPattern(QImage& band, int top) {
    for (int y = 0; y < band.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(band.scanLine(y));
        for (int x = 0; x < band.width(); ++x)
            line[x] = patternPixel(x, top + y);
    }
}

} // namespace

// Bands of any height, on any number of workers, make one PNG whose pixels are exactly those drawn:
// read back by Qt, and by Pillow after pngcheck's checks of every chunk and of the zlib stream. The
// file is the same byte for byte whichever worker took which band.
TEST_F(DiagramExportTest, BandedPngFilesHoldExactlyThePixelsDrawn) {
    // The cases include a 1×1 image, zero band rows or threads, one-row bands, band heights that
    // do not divide the height, more threads than make sense for the size, and an image 4097
    // pixels wide.
    const struct {
        int width, height, bandRows, threads;
    } cases[] = {{1, 1, 0, 0},     {5, 300, 7, 3}, {333, 200, 16, 2},
                 {1000, 37, 0, 1}, {2, 513, 1, 4}, {4097, 90, 32, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " bands of " +
                     std::to_string(c.bandRows) + " on " + std::to_string(c.threads));
        QImage expected(c.width, c.height, QImage::Format_RGB32);
        drawPattern(expected, 0);
        BandedPngOptions options;
        options.size = expected.size();
        options.bandRows = c.bandRows;
        options.threads = c.threads;
        // Checked again after reading back, through Qt's dotsPerMeterX.
        options.pixelsPerMetre = 5669;
        const QString path = out("pattern.png");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The sink reports failure if the file takes fewer bytes than it was given.
        const auto result = writeBandedPng(options, drawPattern, [&](const char* data, std::size_t size) {
            return file.write(data, qint64(size)) == qint64(size);
        });
        file.close();
        ASSERT_EQ(result, BandedPngResult::written);
        QByteArray alone;
        // The same options on a single worker, written to memory. Byte equality with the threaded
        // file shows the output does not depend on which worker drew which band.
        options.threads = 1;
        ASSERT_EQ(writeBandedPng(options, drawPattern,
                                 [&](const char* data, std::size_t size) {
                                     alone.append(data, qsizetype(size));
                                     return true;
                                 }),
                  BandedPngResult::written);
        EXPECT_TRUE(alone == QByteArray::fromStdString(test::readFile(path.toStdString())));
        const QImage read(path);
        ASSERT_EQ(read.size(), expected.size());
        EXPECT_EQ(read.dotsPerMeterX(), 5669);
        // Qt's decode must match the pattern exactly, and Pillow's decode must match it too, after
        // pngcheck has checked every chunk.
        EXPECT_EQ(rgbBytes(read), rgbBytes(expected));
        EXPECT_EQ(independentlyDecoded(path), fingerprint(expected));
    }

    // A writer that gives up stops the workers: no file, no hang, whichever chunk it refused.
    for (std::size_t allowed : {std::size_t(0), std::size_t(40), std::size_t(5000)}) {
        std::size_t taken = 0;
        BandedPngOptions options;
        options.size = QSize(300, 400);
        options.bandRows = 3;
        options.threads = 2;
        const auto result = writeBandedPng(options, drawPattern, [&](const char*, std::size_t size) {
            taken += size;
            return taken <= allowed;
        });
        EXPECT_EQ(result, BandedPngResult::writeFailed) << allowed;
    }
}

// A diagram's PNG and JPEG at odd scales: the size is the drawing's times the scale, rounded, the
// resolution says the scale, and the PNG holds the drawing as one painting of the whole picture
// shows it.
TEST_F(DiagramExportTest, PngAndJpegFollowTheScale) {
    // Uses scales below, at and above 1, including 0.77, where the pixel size needs rounding.
    const ExportDrawing drawing(load(), TableDetail::all, Appearance::light);
    for (double scale : {1.0, 0.5, 0.77, 3.0}) {
        SCOPED_TRACE(scale);
        const QString png = out("scaled.png"), jpeg = out("scaled.jpg");
        ASSERT_TRUE(writeExportFile(drawing, ExportFormat::png, png, scale));
        ASSERT_TRUE(writeExportFile(drawing, ExportFormat::jpeg, jpeg, scale));
        const QSize size(std::lround(drawing.size().width() * scale),
                         std::lround(drawing.size().height() * scale));
        // pixelSize must round each side the same way the test does.
        EXPECT_EQ(drawing.pixelSize(scale), size);
        const QImage read(png);
        ASSERT_EQ(read.size(), size);
        EXPECT_EQ(QImage(jpeg).size(), size);
        // Dots per metre × 0.0254 gives dots per inch. A 72 dpi image at scale 1 means one pixel
        // per point, so scale 0.5 gives 36.
        EXPECT_NEAR(read.dotsPerMeterX() * 0.0254, 72 * scale, 0.5);
        EXPECT_NEAR(QImage(jpeg).dotsPerMeterX() * 0.0254, 72 * scale, 0.5);

        // A reference picture painted in one pass, with the same background and antialiasing
        // hints, to compare against the banded output.
        QImage reference(size, QImage::Format_RGB32);
        reference.fill(ui::diagramBackgroundColor(Appearance::light));
        QPainter painter(&reference);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.scale(scale, scale);
        drawing.paint(painter);
        painter.end();
        const QByteArray got = rgbBytes(read), want = rgbBytes(reference);
        ASSERT_EQ(got.size(), want.size());
        // The picture is drawn in bands, each with the lines cut to it, which moves their
        // antialiasing by a step in a few pixels; nothing more.
        int differing = 0, largest = 0;
        for (qsizetype i = 0; i < got.size(); ++i) {
            const int difference = std::abs(int(uchar(got[i])) - int(uchar(want[i])));
            differing += difference > 0;
            largest = std::max(largest, difference);
        }
        // No byte may differ by more than 2, and fewer than one byte in 2000 may differ at all.
        EXPECT_LE(largest, 2);
        EXPECT_LT(differing, got.size() / 2000);
        EXPECT_EQ(independentlyDecoded(png), fingerprint(read));
    }
}

// Fit: the largest scale up to 2 at which neither side exceeds 16,384 pixels.
TEST_F(DiagramExportTest, FitKeepsBothSidesWithinTheCommonLimit) {
    const DatabaseSchema schema = load();
    const struct {
        double x, y;    // where the first table goes
        bool atDefault; // whether 2× fits already
    } cases[] = {{0, 0, true}, {12000, 0, false}, {0, 30000, false}, {9000, 9000, false}, {1e6, 1e6, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        DatabaseSchema moved = schema;
        moved.tables[0].position = {c.x, c.y};
        const ExportDrawing drawing(moved, TableDetail::all, Appearance::light);
        const double fit = drawing.fitScale();
        const QSize size = drawing.pixelSize(fit);
        // The longer side at the fit scale never exceeds the limit.
        EXPECT_LE(std::max(size.width(), size.height()), fitExportSide);
        if (c.atDefault) {
            EXPECT_EQ(fit, defaultExportScale);
        } else {
            EXPECT_LT(fit, defaultExportScale);
            // When the scale has to shrink, the longer side lands exactly on the limit, which
            // shows fit is the largest such scale and not just some smaller one.
            EXPECT_EQ(std::max(size.width(), size.height()), fitExportSide);
        }
        // The fit scale always passes the raster size check for both PNG and JPEG, even for the
        // 1e6 case.
        EXPECT_FALSE(rasterSizeProblem(drawing, ExportFormat::png, fit));
        EXPECT_FALSE(rasterSizeProblem(drawing, ExportFormat::jpeg, fit));
    }
}
