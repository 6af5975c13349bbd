#pragma once

// Rows read from real SQLite files for the record form and the cell inspector, in a fixed locale
// (American English) and time zone (UTC) so that numbers and dates read the same on every machine.

#include "data/DatabaseValue.h"
#include "support/TestDatabase.h"

#include <QLabel>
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

} // namespace ketterly::test
