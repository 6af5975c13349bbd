#pragma once

// Rows read from real SQLite files for the record form and the cell inspector, in a fixed locale
// (American English) and time zone (UTC) so that numbers and dates read the same on every machine.

#include "data/DatabaseValue.h"
#include "support/TestDatabase.h"

#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace ketterly::test {

struct LoadedTable {
    TableSchema table;
    std::vector<TableRow> rows;
    std::string path;
};

class SideViewsTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Runs `sql` on a fresh database file of this test and reads `tableName` back as the data
    // browser does: the schema through the loader, the rows through the data service.
    LoadedTable load(const std::string& sql, const std::string& tableName);

    // A table `t` with one column `v` of `type` holding the SQL expression `literal` in row 1.
    LoadedTable oneValue(const std::string& type, const std::string& literal);

    // Switches the process's local time zone (a POSIX TZ string); SetUp starts in UTC.
    static void setTimeZone(const char* zone);

    TempDir dir;
    int files = 0;
};

// The labels below `root` with `objectName`, in creation order.
std::vector<QLabel*> labelsNamed(const QWidget* root, const QString& objectName);
// Their texts; the one text when there is exactly one, else a failure and "".
QStringList textsNamed(const QWidget* root, const QString& objectName);
QString textNamed(const QWidget* root, const QString& objectName);
// The colour a label writes in.
QColor textColor(const QLabel* label);

// Fails unless everything the pane shows lies across its viewport's width, and every label too
// narrow for its text wraps or shows it cut with an ellipsis.
void expectFitsAcross(const QScrollArea& pane);

// A table whose names and values are longer than a pane at its narrowest: a foreign key to a
// table of 36 characters, an integer of 19 digits, the real 1e120, a time and a long type.
inline constexpr const char* wideValuesSql =
    "CREATE TABLE customer_addresses_of_the_north_wing(id INTEGER PRIMARY KEY);"
    "CREATE TABLE t(id INTEGER PRIMARY KEY, address_of_the_customer_in_the_north_wing INTEGER"
    " REFERENCES customer_addresses_of_the_north_wing(id), big INTEGER, r REAL,"
    " stamp INTEGER, v UNSIGNED BIG NUMERIC(38, 10), said TEXT);"
    "INSERT INTO t VALUES (1702400000000000000, 4102444799, 1702400000000000000, 1e120, 1700000000,"
    " -9223372036854775808, '2024-03-01T10:00:00.000Z');";

// The colour of the pixel in `area` of `image` that differs most from the area's top left pixel
// (its background): the core of the text or symbol painted there.
QColor strongestInk(const QImage& image, const QRect& area);
// The painted colour of `widget`'s text: the strongest ink where it lies in a grab of `top`.
QColor paintedInk(QWidget& top, const QWidget* widget);

} // namespace ketterly::test
