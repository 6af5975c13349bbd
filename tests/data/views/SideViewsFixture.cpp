/*
 * Gives the side-view tests a fixed environment and shared helpers. Each test's fixture pins the
 * default QLocale to American English and the process time zone to UTC. `load` builds a numbered
 * SQLite file from SQL in the test's temporary directory, reads the schema through SchemaLoader,
 * then fetches the first page of rows through DataService using that schema's columns. The free
 * functions find labels by object name, check that a scroll pane's visible children fit its
 * viewport's width, and sample the colour actually painted in a grab of a widget.
 */
#include "data/views/SideViewsFixture.h"

#include "data/DataService.h"
#include "data/views/SidePaneWidgets.h"
#include "schema/SchemaLoader.h"

#include <QLocale>
#include <cstdlib>
#include <ctime>

namespace ketterly::test {

void SideViewsTest::SetUp() {
    // Qt's number and date formatting follows the default QLocale, so pinning it here makes
    // expected strings independent of the machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    setTimeZone("UTC");
}

void SideViewsTest::TearDown() {
    // TZ is process-wide, so a test that called setTimeZone would otherwise leave its zone to
    // every later test in the same run.
    setTimeZone("UTC");
}

void SideViewsTest::setTimeZone(const char* zone) {
    // The final 1 overwrites any existing TZ, and tzset makes the C library re-read it so later
    // local-time conversions use the new zone.
    setenv("TZ", zone, 1);
    tzset();
}

LoadedTable SideViewsTest::load(const std::string& sql, const std::string& tableName) {
    LoadedTable loaded;
    // The pre-increment numbers each file db1.sqlite, db2.sqlite and so on, so a second load in
    // one test never reuses the first database.
    loaded.path = dir.file("db" + std::to_string(++files) + ".sqlite");
    runSql(loaded.path, sql);
    const SchemaLoader loader(loaded.path, LayoutConfiguration{});
    auto schemaConnection = loader.openReadOnly();
    if (!schemaConnection) {
        // ADD_FAILURE is non-fatal: the caller gets back a result with only the path set, an empty
        // table and no rows, and the test keeps running.
        ADD_FAILURE() << schemaConnection.error().description();
        return loaded;
    }
    auto tables = loader.loadTables(*schemaConnection);
    if (!tables) {
        ADD_FAILURE() << tables.error().description();
        return loaded;
    }
    // If no table matches, `loaded.table` stays default-constructed, so the EXPECT_EQ below fails
    // and the fetch runs with an empty table name.
    for (const TableSchema& table : tables.value())
        if (table.name == tableName)
            loaded.table = table;
    EXPECT_EQ(loaded.table.name, tableName);
    const DataService service(loaded.path);
    auto connection = service.openConnection();
    if (!connection) {
        ADD_FAILURE() << connection.error().description();
        return loaded;
    }
    // Only the first page is read, at most DataService::pageSize rows from offset 0.
    auto rows =
        service.fetchRows(*connection, loaded.table.name, loaded.table.columns, DataService::pageSize, 0);
    if (!rows) {
        ADD_FAILURE() << rows.error().description();
        return loaded;
    }
    loaded.rows = std::move(rows).value();
    return loaded;
}

LoadedTable SideViewsTest::oneValue(const std::string& type, const std::string& literal) {
    // The literal is spliced into the SQL unchanged, so text needs its own quotes:
    // oneValue("TEXT", "'x'") runs INSERT INTO t VALUES (1, 'x');
    LoadedTable loaded = load("CREATE TABLE t(id INTEGER PRIMARY KEY, v " + type +
                                  ");"
                                  "INSERT INTO t VALUES (1, " +
                                  literal + ");",
                              "t");
    EXPECT_EQ(loaded.rows.size(), 1u);
    return loaded;
}

std::vector<QLabel*> labelsNamed(const QWidget* root, const QString& objectName) {
    // findChildren searches recursively by default, and the lambda copies the resulting QList into
    // a std::vector.
    return [&] {
        const QList<QLabel*> found = root->findChildren<QLabel*>(objectName);
        return std::vector<QLabel*>(found.begin(), found.end());
    }();
}

QStringList textsNamed(const QWidget* root, const QString& objectName) {
    QStringList texts;
    for (const QLabel* label : labelsNamed(root, objectName))
        texts << label->text();
    return texts;
}

QString textNamed(const QWidget* root, const QString& objectName) {
    const QStringList texts = textsNamed(root, objectName);
    // Zero matches or several matches both record a failure and yield an empty string.
    if (texts.size() != 1) {
        ADD_FAILURE() << "expected one label " << objectName.toStdString() << ", found " << texts.size();
        return {};
    }
    return texts.front();
}

QColor textColor(const QLabel* label) {
    // This reads the palette's foreground role, not the pixels; paintedInk measures what was
    // actually drawn.
    return label->palette().color(QPalette::WindowText);
}

void expectFitsAcross(const QScrollArea& pane) {
    const QWidget* viewport = pane.viewport();
    // ASSERT_TRUE in a void function returns early, so the child loop never runs without a content
    // widget.
    ASSERT_TRUE(pane.widget());
    EXPECT_LE(pane.widget()->width(), viewport->width());
    for (const QWidget* child : pane.widget()->findChildren<QWidget*>()) {
        if (!child->isVisible())
            continue;
        // QRect's right() is left + width - 1, which is why it is compared against the viewport's
        // width minus one.
        const QRect box(child->mapTo(viewport, QPoint(0, 0)), child->size());
        EXPECT_GE(box.left(), 0) << child->metaObject()->className() << " "
                                 << child->objectName().toStdString();
        EXPECT_LE(box.right(), viewport->width() - 1)
            << child->metaObject()->className() << " " << child->objectName().toStdString();
        const auto* label = qobject_cast<const QLabel*>(child);
        // Only labels that do not wrap can be cut; non-labels and wrapping labels need just the
        // position checks above.
        if (!label || label->wordWrap())
            continue;
        const int room = label->contentsRect().width();
        if (label->fontMetrics().horizontalAdvance(label->text()) <= room)
            continue;
        // A label narrower than its text must be an ElidingLabel whose shown text contains U+2026
        // and fits the contents width.
        const auto* eliding = dynamic_cast<const views::ElidingLabel*>(label);
        ASSERT_TRUE(eliding) << "cut without an ellipsis: " << label->text().toStdString();
        const QString shown = eliding->shownText();
        EXPECT_TRUE(shown.contains(QChar(0x2026))) << label->text().toStdString();
        EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), room) << shown.toStdString();
    }
}

QColor strongestInk(const QImage& image, const QRect& area) {
    // The top-left pixel is taken as the background, so the area must begin outside the text.
    const QColor background = image.pixelColor(area.topLeft());
    QColor strongest = background;
    // Starting at -1 lets the first pixel win even at distance 0, so a uniform area returns the
    // background colour itself.
    int farthest = -1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // The distance is the sum of the red, green and blue differences, ignoring alpha:
            // black on white gives 255 + 255 + 255 = 765.
            const int distance = std::abs(pixel.red() - background.red()) +
                                 std::abs(pixel.green() - background.green()) +
                                 std::abs(pixel.blue() - background.blue());
            // The strict comparison keeps the first pixel found in row-major order when several
            // are equally far.
            if (distance > farthest) {
                farthest = distance;
                strongest = pixel;
            }
        }
    return strongest;
}

QColor paintedInk(QWidget& top, const QWidget* widget) {
    if (!widget) {
        ADD_FAILURE() << "no widget to read the ink of";
        return {};
    }
    const QImage image = top.grab().toImage();
    // The widget's rectangle is mapped into `top`'s coordinates, because the grab is an image of
    // the whole of `top`.
    return strongestInk(image, QRect(widget->mapTo(&top, QPoint(0, 0)), widget->size()));
}

} // namespace ketterly::test
