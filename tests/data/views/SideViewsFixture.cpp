#include "data/views/SideViewsFixture.h"

#include "data/DataService.h"
#include "schema/SchemaLoader.h"

#include <QLocale>
#include <cstdlib>
#include <ctime>

namespace ketterly::test {

void SideViewsTest::SetUp() {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    setTimeZone("UTC");
}

void SideViewsTest::TearDown() {
    setTimeZone("UTC");
}

void SideViewsTest::setTimeZone(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
}

LoadedTable SideViewsTest::load(const std::string& sql, const std::string& tableName) {
    LoadedTable loaded;
    loaded.path = dir.file("db" + std::to_string(++files) + ".sqlite");
    runSql(loaded.path, sql);
    const SchemaLoader loader(loaded.path, LayoutConfiguration{});
    auto schemaConnection = loader.openReadOnly();
    if (!schemaConnection) {
        ADD_FAILURE() << schemaConnection.error().description();
        return loaded;
    }
    auto tables = loader.loadTables(*schemaConnection);
    if (!tables) {
        ADD_FAILURE() << tables.error().description();
        return loaded;
    }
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
    LoadedTable loaded = load("CREATE TABLE t(id INTEGER PRIMARY KEY, v " + type +
                                  ");"
                                  "INSERT INTO t VALUES (1, " +
                                  literal + ");",
                              "t");
    EXPECT_EQ(loaded.rows.size(), 1u);
    return loaded;
}

std::vector<QLabel*> labelsNamed(const QWidget* root, const QString& objectName) {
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
    if (texts.size() != 1) {
        ADD_FAILURE() << "expected one label " << objectName.toStdString() << ", found " << texts.size();
        return {};
    }
    return texts.front();
}

QColor textColor(const QLabel* label) {
    return label->palette().color(QPalette::WindowText);
}

} // namespace ketterly::test
