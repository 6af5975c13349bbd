#include "export/DiagramExport.h"

#include "layout/EdgeRouter.h"
#include "schema/SchemaLoader.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <cmath>
#include <gtest/gtest.h>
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
const char* const shopTables[] = {"customers", "orders", "order_items", "warehouses"};

// Runs a poppler tool and returns its standard output.
QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The first value of the first quantisation table of a JPEG file: 3 at quality 90 (16 × 0.2),
// 8 at 75.
int firstLuminanceQuantiser(const QByteArray& jpeg) {
    const int marker = jpeg.indexOf(QByteArray("\xFF\xDB", 2));
    return marker < 0 ? -1 : static_cast<unsigned char>(jpeg[marker + 5]);
}

} // namespace

class DiagramExportTest : public ::testing::Test {
  protected:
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
    QString out(const QString& name) const { return QString::fromStdString(dir.file(name.toStdString())); }

    TempDir dir;
};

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
        const ExportDrawing drawing(schema, c.appearance);
        const QString path = out("shop." + exportFormatExtension(c.format));
        ASSERT_TRUE(writeExportFile(drawing, c.format, path));
        QImageReader reader(path);
        EXPECT_EQ(reader.format(), c.format == ExportFormat::png ? "png" : "jpeg");
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.width(), static_cast<int>(std::ceil(drawing.size().width() * 2)));
        EXPECT_EQ(image.height(), static_cast<int>(std::ceil(drawing.size().height() * 2)));
        // The drawing reaches 100 points past the diagram's bounds at the bottom right.
        const QRgb corner = image.pixel(image.width() - 20, image.height() - 20);
        EXPECT_NEAR(qRed(corner), c.background, c.tolerance);
        EXPECT_NEAR(qGreen(corner), c.background, c.tolerance);
        // Somewhere the tables and lines are drawn.
        int other = 0;
        for (int y = 0; y < image.height(); y += 7)
            for (int x = 0; x < image.width(); x += 7)
                other += std::abs(qRed(image.pixel(x, y)) - c.background) > 20;
        EXPECT_GT(other, 100);
        if (c.format == ExportFormat::jpeg) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(firstLuminanceQuantiser(file.readAll()), 3);
        }
    }
}

TEST_F(DiagramExportTest, APdfIsOneVectorPageOfTheDrawingsSizeAndHoldsTheNames) {
    const ExportDrawing drawing(load(), Appearance::light);
    const QString path = out("shop.pdf");
    ASSERT_TRUE(writeExportFile(drawing, ExportFormat::pdf, path));
    const QString info = run("pdfinfo", {path});
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+1\\n"))) << info.toStdString();
    const QRegularExpressionMatch page =
        QRegularExpression("Page size:\\s+([0-9.]+) x ([0-9.]+) pts").match(info);
    ASSERT_TRUE(page.hasMatch()) << info.toStdString();
    EXPECT_NEAR(page.captured(1).toDouble(), drawing.size().width(), 1);
    EXPECT_NEAR(page.captured(2).toDouble(), drawing.size().height(), 1);
    const QString text = run("pdftotext", {path, "-"});
    for (const char* table : shopTables)
        EXPECT_TRUE(text.contains(table)) << table;
}

TEST_F(DiagramExportTest, AnSvgParsesAndHoldsTheNames) {
    const ExportDrawing drawing(load(), Appearance::dark);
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

TEST_F(DiagramExportTest, NamesAndFormats) {
    const struct {
        std::optional<std::string> fileName;
        ExportFormat format;
        const char* suggested;
    } names[] = {{"shop.db", ExportFormat::png, "shop.db_erd.png"},
                 {"shop.db", ExportFormat::jpeg, "shop.db_erd.jpg"},
                 {"My Models (Swift Models)", ExportFormat::pdf, "My Models (Swift Models)_erd.pdf"},
                 {std::nullopt, ExportFormat::png, "diagram_erd.png"},
                 {std::nullopt, ExportFormat::svg, "diagram_erd.svg"}};
    for (const auto& n : names)
        EXPECT_EQ(suggestedExportName(n.fileName, n.format), n.suggested);

    const struct {
        const char* path;
        std::optional<ExportFormat> format;
    } files[] = {
        {"a.png", ExportFormat::png}, {"a.JPG", ExportFormat::jpeg}, {"dir.v2/a.jpeg", ExportFormat::jpeg},
        {"a.Pdf", ExportFormat::pdf}, {"a.svg", ExportFormat::svg},  {"a.tiff", std::nullopt},
        {"png", std::nullopt}};
    for (const auto& f : files)
        EXPECT_EQ(exportFormatForFile(f.path), f.format) << f.path;
}

TEST_F(DiagramExportTest, LinesAreRoutedTopToBottomWhateverTheWindowsDirection) {
    const DatabaseSchema schema = load(LayoutDirection::leftToRight);
    const ExportDrawing drawing(schema, Appearance::light);
    const auto topToBottom = routeEdges(schema.relationships, schema.tables, LayoutDirection::topToBottom, 8);
    const auto leftToRight = routeEdges(schema.relationships, schema.tables, LayoutDirection::leftToRight, 8);
    ASSERT_EQ(drawing.edges().size(), 2u);
    EXPECT_EQ(drawing.edges(), topToBottom);
    EXPECT_NE(drawing.edges(), leftToRight);
}

TEST_F(DiagramExportTest, ANodeLeftOfOrAboveTheOriginIsCutNotShifted) {
    DatabaseSchema schema = load();
    const Point before = schema.tables[0].position;
    schema.tables[0].position = {-40, -40};
    const ExportDrawing drawing(schema, Appearance::light);
    const QString path = out("cut.png");
    ASSERT_TRUE(writeExportFile(drawing, ExportFormat::png, path));
    const QImage image(path);
    // The node's lower right part covers the corner, where the background would otherwise be.
    EXPECT_GT(std::abs(qRed(image.pixel(2, 2)) - 245), 10);
    EXPECT_NE(before.x, -40);
}

TEST_F(DiagramExportTest, FailedWritesSayWhyAndLeaveAnExistingFileAlone) {
    const DatabaseSchema schema = load();
    // Sizes a file cannot hold are refused before anything is written; a file already at the
    // destination stays as it was.
    const struct {
        double x, y;
        ExportFormat format;
        const char* reason;
    } tooLarge[] = {{0, 40000, ExportFormat::jpeg, "JPEG holds at most 65535 on a side"},
                    {1e6, 1e6, ExportFormat::png, "choose PDF or SVG"},
                    {1e6, 1e6, ExportFormat::jpeg, "choose PDF or SVG"}};
    const QString existing = out("kept.jpg");
    test::writeFile(existing.toStdString(), "the user's own file");
    for (const auto& c : tooLarge) {
        DatabaseSchema large = schema;
        large.tables[0].position = {c.x, c.y};
        auto refused = writeExportFile(ExportDrawing(large, Appearance::light), c.format, existing);
        ASSERT_FALSE(refused);
        EXPECT_TRUE(refused.error().message.contains(c.reason)) << refused.error().message.toStdString();
        EXPECT_EQ(test::readFile(existing.toStdString()), "the user's own file");
    }

    // Destinations that cannot be written: a folder without write permission (root may write
    // anywhere, so only for other users), a path through a file, a kernel folder.
    std::vector<QString> unwritable = {out("kept.jpg/inside.png"), "/proc/ketterly_erd.png"};
    if (geteuid() != 0) {
        const QString locked = out("locked");
        ASSERT_TRUE(QDir().mkpath(locked));
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
        unwritable.push_back(locked + "/shop.png");
    }
    const ExportDrawing drawing(schema, Appearance::light);
    for (const QString& path : unwritable) {
        SCOPED_TRACE(path.toStdString());
        for (ExportFormat format : allExportFormats) {
            auto written = writeExportFile(drawing, format, path);
            ASSERT_FALSE(written);
            EXPECT_TRUE(written.error().message.startsWith("The diagram could not be saved as"));
            EXPECT_FALSE(QFile::exists(path));
        }
    }
}
