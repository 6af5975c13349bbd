/*
 * Checks DataService against real SQLite files made in temporary directories. It covers the exact
 * fetch and count SQL it builds, value storage classes, paging by limit and offset, how row ids
 * are chosen, large blobs and texts, errors carried as values, and that reading changes nothing on
 * disk. The fixture writes a database at `path`, reads its tables back through SchemaLoader, and
 * then reads rows through `service`. Each fetch opens its own connection, so a database must exist
 * before `open()` is called; opening a missing file fails rather than creating one.
 */
#include "data/DataService.h"

#include "data/RowSearch.h"
#include "data/ValuePrinting.h"
#include "schema/SchemaLoader.h"
#include "support/TestDatabase.h"
#include "support/TestSchema.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sqlite3.h>

using namespace ketterly;
using ketterly::test::tableNamed;
using ketterly::test::TempDir;

namespace {

// Builds a blob value from literal bytes so that expected rows can be written inline.
DatabaseValue blobOf(std::initializer_list<unsigned char> bytes) {
    return DatabaseValue::blob(std::vector<unsigned char>(bytes));
}

// Builds a column by hand for views and copied files, where no loaded schema is used. `id` is
// assigned before `name` takes the moved string, so both get the same text.
ColumnSchema column(std::string name, bool isPrimaryKey = false) {
    ColumnSchema c;
    c.id = name;
    c.name = std::move(name);
    c.isPrimaryKey = isPrimaryKey;
    return c;
}

// Recursive CTE that yields i = 1 through 1234. At the page size the paging tests expect, that is
// pages of 500, 500 and 234.
const std::string oneTo1234 = "k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 1234)";

class DataServiceTest : public ::testing::Test {
  protected:
    // A database made by `sql`, and its tables as the schema loader reads them.
    std::vector<TableSchema> makeDatabase(const std::string& sql) {
        // EXPECT is used instead of ASSERT because gtest's ASSERT cannot return from a function
        // that returns a value. On failure the result is an empty list, so the later `tableNamed`
        // lookup fails visibly.
        test::runSql(path, sql);
        const SchemaLoader loader(path, LayoutConfiguration{});
        auto connection = loader.openReadOnly();
        EXPECT_TRUE(connection);
        if (!connection)
            return {};
        auto tables = loader.loadTables(*connection);
        EXPECT_TRUE(tables);
        return tables ? tables.value() : std::vector<TableSchema>{};
    }
    sqlite::Connection open() {
        auto connection = service.openConnection();
        // The message is streamed only on failure, so `error()` is only asked of a result that
        // holds one.
        EXPECT_TRUE(connection) << (connection ? "" : connection.error().description());
        return std::move(connection).value();
    }
    std::vector<TableRow> fetch(const TableSchema& table, std::int64_t limit = DataService::pageSize,
                                std::int64_t offset = 0) {
        // A new connection is opened for every fetch, so each page is read independently of the
        // last.
        auto rows = service.fetchRows(open(), table.name, table.columns, limit, offset);
        EXPECT_TRUE(rows) << (rows ? "" : rows.error().description());
        return rows ? rows.value() : std::vector<TableRow>{};
    }
    // Every row, a page at a time from where the last page ended, as the viewer loads more.
    std::vector<TableRow> loadAllPages(const TableSchema& table, std::vector<std::size_t>& afterEachPage) {
        std::vector<TableRow> loaded;
        for (;;) {
            // The offset is the number of rows already loaded. A 1234-row table takes four calls:
            // three pages, then an empty one that ends the loop.
            auto page = fetch(table, DataService::pageSize, static_cast<std::int64_t>(loaded.size()));
            if (page.empty())
                return loaded;
            loaded.insert(loaded.end(), page.begin(), page.end());
            afterEachPage.push_back(loaded.size());
        }
    }
    static std::vector<std::int64_t> ids(const std::vector<TableRow>& rows) {
        std::vector<std::int64_t> result;
        for (const auto& row : rows)
            result.push_back(row.id);
        return result;
    }

    // Members initialise in declaration order: `path` needs `dir` and `service` needs `path`, so
    // this order must be kept.
    TempDir dir;
    std::string path = dir.file("data.db");
    DataService service{path};
};

} // namespace

// Tables with a single key order by that column. Tables with no key order by rowid. Shadowed rowid
// names switch to `_rowid_` and then `oid`.
TEST_F(DataServiceTest, BuildsTheStatementsWithQuotedNamesAndRunsThem) {
    const struct {
        std::string create;
        std::string table;
        std::string fetch;
    } cases[] = {
        {"CREATE TABLE items(id INTEGER PRIMARY KEY, name TEXT)", "items",
         "    SELECT rowid AS _rowid_, \"id\", \"name\"\n    FROM \"items\"\n    ORDER BY \"id\"\n    LIMIT "
         "? OFFSET ?"},
        {"CREATE TABLE log(message TEXT, level INT)", "log",
         "    SELECT rowid AS _rowid_, \"message\", \"level\"\n    FROM \"log\"\n    ORDER BY rowid\n"
         "    LIMIT ? OFFSET ?"},
        // A composite key orders by its first column in column order, whatever the key's own order.
        {"CREATE TABLE pairs(a INT, b INT, c TEXT, PRIMARY KEY (a, b))", "pairs",
         "    SELECT rowid AS _rowid_, \"a\", \"b\", \"c\"\n    FROM \"pairs\"\n    ORDER BY \"a\"\n"
         "    LIMIT ? OFFSET ?"},
        {"CREATE TABLE swapped(a INT, b INT, PRIMARY KEY (b, a))", "swapped",
         "    SELECT rowid AS _rowid_, \"a\", \"b\"\n    FROM \"swapped\"\n    ORDER BY \"a\"\n    LIMIT ? "
         "OFFSET ?"},
        {"CREATE TABLE \"order\"(\"select\" INT PRIMARY KEY, \"from\" TEXT)", "order",
         "    SELECT rowid AS _rowid_, \"select\", \"from\"\n    FROM \"order\"\n    ORDER BY \"select\"\n"
         "    LIMIT ? OFFSET ?"},
        {"CREATE TABLE \"my \"\"quoted\"\" table\"(\"first name\" TEXT, \"a\"\"b\" INT PRIMARY KEY)",
         "my \"quoted\" table",
         "    SELECT rowid AS _rowid_, \"first name\", \"a\"\"b\"\n    FROM \"my \"\"quoted\"\" table\"\n"
         "    ORDER BY \"a\"\"b\"\n    LIMIT ? OFFSET ?"},
        {"CREATE TABLE \"Stra\xC3\x9F"
         "e \xE8\xA1\xA8\"(\"\xC3\xA9t\xC3\xA9\" TEXT)",
         "Stra\xC3\x9F"
         "e \xE8\xA1\xA8",
         "    SELECT rowid AS _rowid_, \"\xC3\xA9t\xC3\xA9\"\n    FROM \"Stra\xC3\x9F"
         "e \xE8\xA1\xA8\"\n"
         "    ORDER BY rowid\n    LIMIT ? OFFSET ?"},
        // An ordinary column may take the name rowid; the rowid is then reached by another name.
        {"CREATE TABLE shadow(rowid TEXT, x INT)", "shadow",
         "    SELECT _rowid_ AS _rowid_, \"rowid\", \"x\"\n    FROM \"shadow\"\n    ORDER BY _rowid_\n"
         "    LIMIT ? OFFSET ?"},
        {"CREATE TABLE shadow2(ROWID TEXT, _rowid_ TEXT)", "shadow2",
         "    SELECT oid AS _rowid_, \"ROWID\", \"_rowid_\"\n    FROM \"shadow2\"\n    ORDER BY oid\n"
         "    LIMIT ? OFFSET ?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.create);
        // Each case gets its own directory, so its file holds exactly the one table that the size
        // check below requires.
        TempDir caseDir;
        const std::string file = caseDir.file("case.db");
        // Table names are quoted through quoteIdentifier, so names with spaces, quotes or keywords
        // insert correctly. Two DEFAULT VALUES rows give the count and fetch something to find.
        test::runSql(file, c.create + "; INSERT INTO " + DataService::quoteIdentifier(c.table) +
                               " DEFAULT VALUES; INSERT INTO " + DataService::quoteIdentifier(c.table) +
                               " DEFAULT VALUES;");
        const SchemaLoader loader(file, LayoutConfiguration{});
        auto tables = loader.loadTables(loader.openReadOnly().value());
        ASSERT_TRUE(tables);
        ASSERT_EQ(tables->size(), 1u);
        const TableSchema& table = tables->front();
        ASSERT_EQ(table.name, c.table);
        // The comparison includes the exact indentation and line breaks, so any formatting change
        // to the statement shows up here.
        EXPECT_EQ(DataService::fetchStatement(table.name, table.columns), c.fetch);
        EXPECT_EQ(DataService::countStatement(table.name),
                  "SELECT COUNT(*) FROM " + DataService::quoteIdentifier(c.table));

        // Running the statements shows that SQLite accepts the quoting and the chosen rowid alias,
        // not just that the text matches.
        const DataService caseService(file);
        auto connection = caseService.openConnection();
        ASSERT_TRUE(connection);
        auto count = caseService.countRows(*connection, table.name);
        ASSERT_TRUE(count) << count.error().description();
        EXPECT_EQ(*count, 2);
        auto rows = caseService.fetchRows(*connection, table.name, table.columns, 10, 0);
        ASSERT_TRUE(rows) << rows.error().description();
        ASSERT_EQ(rows->size(), 2u);
        EXPECT_EQ(rows->front().values.size(), table.columns.size());
        // Row values are keyed by column name, so every schema column must appear under its
        // unquoted name.
        for (const auto& col : table.columns)
            EXPECT_TRUE(rows->front().values.contains(col.name)) << col.name;
    }
    // Each embedded quote is doubled and the whole is wrapped: `a"b""c` has three quotes, giving
    // six inside plus the two outer ones.
    EXPECT_EQ(DataService::quoteIdentifier("a\"b\"\"c"), "\"a\"\"b\"\"\"\"c\"");
    // An empty name still yields a valid quoted identifier of two quotes.
    EXPECT_EQ(DataService::quoteIdentifier(""), "\"\"");
}

TEST_F(DataServiceTest, StorageClassDecidesTheKindNotTheDeclaredType) {
    // Declared STRING has numeric affinity and keeps '7' as an integer; TEXT keeps 7 as text; an
    // untyped column keeps whatever it is given.
    const auto tables =
        makeDatabase("CREATE TABLE mixed(id INTEGER PRIMARY KEY, t TEXT, s STRING, n INTEGER, b BLOB, x);"
                     "INSERT INTO mixed(id, t, s, n, b, x) VALUES"
                     " (1, 7, '7', 'abc', 2.5, x'00FF'),"
                     " (2, NULL, 'seven', 3.0, 'txt', 9e999),"
                     " (3, 'plain', '2.50', '12', 12, -9e999),"
                     " (4, CAST(x'41FF42' AS TEXT), x'07', 4, CAST('7' AS BLOB), 9e999 - 9e999);");
    // Each value's kind comes from how SQLite stored it. For example, `n` declared INTEGER still
    // returns 'abc' as text.
    const auto rows = fetch(tableNamed(tables, "mixed"));
    const std::vector<TableRow> expected = {
        {1,
         {{"id", DatabaseValue::integer(1)},
          {"t", DatabaseValue::text("7")},
          {"s", DatabaseValue::integer(7)},
          {"n", DatabaseValue::text("abc")},
          {"b", DatabaseValue::real(2.5)},
          {"x", blobOf({0x00, 0xFF})}}},
        {2,
         {{"id", DatabaseValue::integer(2)},
          {"t", DatabaseValue::null()},
          {"s", DatabaseValue::text("seven")},
          {"n", DatabaseValue::integer(3)},
          {"b", DatabaseValue::text("txt")},
          {"x", DatabaseValue::real(std::numeric_limits<double>::infinity())}}},
        {3,
         {{"id", DatabaseValue::integer(3)},
          {"t", DatabaseValue::text("plain")},
          {"s", DatabaseValue::real(2.5)},
          {"n", DatabaseValue::integer(12)},
          {"b", DatabaseValue::integer(12)},
          {"x", DatabaseValue::real(-std::numeric_limits<double>::infinity())}}},
        // Invalid UTF-8 shows as a replacement character; SQLite keeps no NaN, it stores NULL.
        {4,
         {{"id", DatabaseValue::integer(4)},
          {"t", DatabaseValue::text("A\xEF\xBF\xBD"
                                    "B")},
          {"s", blobOf({0x07})},
          {"n", DatabaseValue::integer(4)},
          {"b", blobOf({'7'})},
          {"x", DatabaseValue::null()}}},
    };
    EXPECT_EQ(rows, expected);
    ASSERT_EQ(rows.size(), 4u);
    // Infinite reals are displayed as `inf` and `-inf` rather than as numbers or dates.
    EXPECT_EQ(displayText(rows[1].value("x")), "inf");
    EXPECT_EQ(displayText(rows[2].value("x")), "-inf");
    // An infinite real is not treated as a date.
    EXPECT_FALSE(dateValue(rows[1].value("x")));
}

TEST_F(DataServiceTest, Pages1234RowsAs500ThenAThousandThenAll) {
    const auto tables = makeDatabase("CREATE TABLE numbers(n INT, label TEXT);"
                                     "WITH RECURSIVE " +
                                     oneTo1234 + " INSERT INTO numbers SELECT i * 10, 'row ' || i FROM k;");
    const TableSchema& table = tableNamed(tables, "numbers");
    EXPECT_EQ(service.countRows(open(), "numbers").value(), 1234);

    std::vector<std::size_t> afterEachPage;
    const auto loaded = loadAllPages(table, afterEachPage);
    // Pages end where the viewer would ask for more: 500, then 1000, then all 1234.
    EXPECT_EQ(afterEachPage, (std::vector<std::size_t>{500, 1000, 1234}));
    for (std::size_t i = 0; i < loaded.size(); ++i) {
        // Ids follow the rowid from 1, and `n` is ten times it, so row 500 has n = 5000. This
        // shows that pages neither overlap nor skip.
        ASSERT_EQ(loaded[i].id, static_cast<std::int64_t>(i + 1));
        ASSERT_EQ(loaded[i].value("n"), DatabaseValue::integer(static_cast<std::int64_t>(i + 1) * 10));
    }
    // An offset at or past the end gives an empty page rather than an error.
    EXPECT_TRUE(fetch(table, 500, 1234).empty());
}

TEST_F(DataServiceTest, CompositeKeyPagesStayStableThoughTheFirstColumnRepeats) {
    // Ordered by `a` alone, which repeats: every pair must still come exactly once over the pages.
    const auto tables = makeDatabase("CREATE TABLE pairs(a INT, b INT, PRIMARY KEY (a, b));"
                                     "WITH RECURSIVE " +
                                     oneTo1234 + " INSERT INTO pairs SELECT (i * 7919) % 5, i FROM k;");
    std::vector<std::size_t> afterEachPage;
    const auto loaded = loadAllPages(tableNamed(tables, "pairs"), afterEachPage);
    std::set<std::int64_t> seen;
    std::int64_t previousA = -1;
    for (const auto& row : loaded) {
        const std::int64_t a = *row.value("a").asInteger();
        // The first key column never decreases across all pages.
        EXPECT_GE(a, previousA);
        previousA = a;
        // `insert(...).second` is false for a repeated `b`, so any row returned twice fails here.
        // The final count of 1234 shows that none were lost.
        EXPECT_TRUE(seen.insert(*row.value("b").asInteger()).second);
    }
    EXPECT_EQ(seen.size(), 1234u);
    EXPECT_EQ(afterEachPage, (std::vector<std::size_t>{500, 1000, 1234}));
}

TEST_F(DataServiceTest, IdsComeFromTheRowidThenTheKeyThenThePlaceInTheTable) {
    const auto tables =
        makeDatabase("CREATE TABLE keyed(id INTEGER PRIMARY KEY, x TEXT);"
                     "INSERT INTO keyed VALUES (10, 'a'), (20, 'b'), (-3, 'c');"
                     "CREATE TABLE shadow(rowid TEXT, _rowid_ TEXT);"
                     "INSERT INTO shadow(oid, rowid, _rowid_) VALUES (5, 'b', 'x'), (6, 'a', 'y');"
                     "CREATE VIEW letters AS SELECT x FROM keyed;"
                     "CREATE VIEW keyedLetters AS SELECT id, x FROM keyed;");
    // An INTEGER PRIMARY KEY is the rowid itself, so the ids are the key values in key order: -3,
    // 10, 20.
    EXPECT_EQ(ids(fetch(tableNamed(tables, "keyed"))), (std::vector<std::int64_t>{-3, 10, 20}));

    // The real rowids, in their order, and the column called _rowid_ keeps its own values.
    const auto shadowed = fetch(tableNamed(tables, "shadow"));
    EXPECT_EQ(ids(shadowed), (std::vector<std::int64_t>{5, 6}));
    EXPECT_EQ(shadowed[0].value("rowid"), DatabaseValue::text("b"));
    EXPECT_EQ(shadowed[0].value("_rowid_"), DatabaseValue::text("x"));

    // A view has no rowid: its key column, else its place, counted from the page's offset.
    const std::vector<ColumnSchema> viewKey = {column("id", true), column("x")};
    auto connection = open();
    EXPECT_EQ(ids(service.fetchRows(connection, "keyedLetters", viewKey, 10, 0).value()),
              (std::vector<std::int64_t>{-3, 10, 20}));
    // With no key, ids are places counted from 1 plus the offset. Offset 1 skips the first row, so
    // the two rows that remain get 2 and 3.
    EXPECT_EQ(ids(service.fetchRows(connection, "letters", {column("x")}, 10, 1).value()),
              (std::vector<std::int64_t>{2, 3}));
}

TEST_F(DataServiceTest, ALargeBlobKeepsItsSizeAndFirstBytesAndCanBeReadWhole) {
    // 100 MiB, that is 104857600 bytes, which the display text below shows.
    constexpr std::int64_t size = 100 * 1024 * 1024;
    const auto tables = makeDatabase("CREATE TABLE files(id INTEGER PRIMARY KEY, data BLOB);"
                                     "INSERT INTO files VALUES (1, randomblob(" +
                                     std::to_string(size) +
                                     ")),"
                                     " (2, x'0102'), (3, 'not a blob');");
    const TableSchema& table = tableNamed(tables, "files");
    const auto rows = fetch(table);
    ASSERT_EQ(rows.size(), 3u);
    const auto* blob = rows[0].value("data").asBlob();
    ASSERT_TRUE(blob);
    EXPECT_EQ(blob->byteCount, size);
    // Only a head of `blobHeadLimit` bytes is kept in the row, while `byteCount` records the full
    // size.
    EXPECT_EQ(blob->head.size(), blobHeadLimit);
    EXPECT_EQ(displayText(rows[0].value("data")), "<104857600 bytes>");

    auto connection = open();
    // The whole blob is read again by column name and row id 1 when needed.
    auto whole = service.fetchBlob(connection, table.name, table.columns, "data", 1);
    ASSERT_TRUE(whole);
    // The outer result reports failure; the inner optional reports whether the cell held a blob at
    // all.
    ASSERT_TRUE(whole->has_value());
    ASSERT_EQ((*whole)->size(), static_cast<std::size_t>(size));
    EXPECT_TRUE(std::equal(blob->head.begin(), blob->head.end(), (*whole)->begin()));
    // A summary rebuilt from the whole bytes equals the one fetched with the page, so size and
    // head agree.
    EXPECT_EQ(DatabaseValue::Blob::of(**whole), *blob);

    EXPECT_EQ(service.fetchBlob(connection, table.name, table.columns, "data", 2).value(),
              (std::vector<unsigned char>{1, 2}));
    // Row 3 holds text and row 4 does not exist. Both give an empty optional, not an error.
    EXPECT_FALSE(service.fetchBlob(connection, table.name, table.columns, "data", 3).value());
    EXPECT_FALSE(service.fetchBlob(connection, table.name, table.columns, "data", 4).value());
}

TEST_F(DataServiceTest, ATenMegabyteTextComesWholeAndIsSearchable) {
    const auto tables = makeDatabase("CREATE TABLE notes(body TEXT);"
                                     "INSERT INTO notes VALUES (printf('%.*c', 10485760, 'x') || 'Needle');");
    const auto rows = fetch(tableNamed(tables, "notes"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].value("body").asText()->size(), 10485760u + 6);
    // The search is given lower case and still finds `Needle` at the very end, so the text is
    // neither cut short nor matched by case.
    EXPECT_TRUE(rowMatchesSearch(rows[0], "needle"));
    EXPECT_FALSE(dateValue(rows[0].value("body")));
}

TEST_F(DataServiceTest, FailuresAreValuesWithSqliteMessages) {
    const auto tables = makeDatabase("CREATE TABLE plain(k TEXT PRIMARY KEY, v) WITHOUT ROWID;"
                                     "INSERT INTO plain VALUES ('a', 1);"
                                     "CREATE TABLE gone(x);");
    auto connection = open();
    // A table without rowid can be counted but not read: there is no rowid to select.
    EXPECT_EQ(service.countRows(connection, "plain").value(), 1);
    const TableSchema& plain = tableNamed(tables, "plain");
    auto rows = service.fetchRows(connection, plain.name, plain.columns, 500, 0);
    ASSERT_FALSE(rows);
    // Errors carry SQLite's result code and message in the form `SQLite error <code>: <message>`.
    EXPECT_EQ(rows.error().description(), "SQLite error 1: no such column: rowid");

    // Dropped after the schema was read.
    const TableSchema gone = tableNamed(tables, "gone");
    // The table is dropped through a separate connection after its schema was read. A fresh
    // connection is then opened so the drop is seen.
    test::runSql(path, "DROP TABLE gone;");
    auto fresh = open();
    auto count = service.countRows(fresh, "gone");
    ASSERT_FALSE(count);
    EXPECT_EQ(count.error().description(), "SQLite error 1: no such table: gone");
    auto page = service.fetchRows(fresh, gone.name, gone.columns, 500, 0);
    ASSERT_FALSE(page);
    EXPECT_EQ(page.error().description(), "SQLite error 1: no such table: gone");
}

TEST_F(DataServiceTest, CannotOpenWhatIsNoDatabaseAndCreatesNothing) {
    const std::string missing = dir.file("missing.db");
    const std::string notes = dir.file("notes.txt");
    test::writeFile(notes, "These are not the rows you are looking for.\n");
    // The targets are a file that does not exist, a plain text file, and a directory. Each must
    // fail with the same error naming its path.
    for (const std::string& target : {missing, notes, dir.path()}) {
        const DataService broken(target);
        auto connection = broken.openConnection();
        ASSERT_FALSE(connection) << target;
        EXPECT_EQ(connection.error(), DataServiceError::cannotOpenDatabase(target));
        EXPECT_EQ(connection.error().description(), "Cannot open database at '" + target + "'");
    }
    // Opening must not create the missing file.
    EXPECT_FALSE(test::fileExists(missing));
    // The text file's contents are left untouched by the failed open.
    EXPECT_EQ(test::readFile(notes), "These are not the rows you are looking for.\n");
}

TEST_F(DataServiceTest, ReadsLeaveTheFileAsItWas) {
    const auto tables =
        makeDatabase("CREATE TABLE t(id INTEGER PRIMARY KEY, x); INSERT INTO t VALUES (1, 'a');");
    const std::string before = test::readFile(path);
    // Both the bytes and the modification time are compared, so even a rewrite with the same
    // content would fail.
    const auto modified = std::filesystem::last_write_time(path);
    EXPECT_EQ(fetch(tableNamed(tables, "t")).size(), 1u);
    EXPECT_EQ(service.countRows(open(), "t").value(), 1);
    EXPECT_EQ(test::readFile(path), before);
    EXPECT_EQ(std::filesystem::last_write_time(path), modified);
    // No journal, log or shared-memory file was made beside it.
    const auto entries = std::distance(std::filesystem::directory_iterator(dir.path()), {});
    // Only data.db remains in the directory.
    EXPECT_EQ(entries, 1);
}

TEST_F(DataServiceTest, AWorkingCopyWithAWriteAheadLogShowsItsNewestRows) {
    // Rows committed to the log but not yet to the main file, as when another program has the
    // database open while it is copied.
    const std::string source = dir.file("live.db");
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(source.c_str(), &writer), SQLITE_OK);
    // Autocheckpoint is off, so row 2 stays in the log. The TRUNCATE checkpoint puts row 1 into
    // the main file first, so the main file alone would hold one row.
    ASSERT_EQ(sqlite3_exec(writer,
                           "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
                           "CREATE TABLE t(id INTEGER PRIMARY KEY, x); INSERT INTO t VALUES (1, 'old');"
                           "PRAGMA wal_checkpoint(TRUNCATE); INSERT INTO t VALUES (2, 'new');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    TempDir copies;
    const std::string copy = copies.file("live.db");
    // Both files are copied while the writer is still open. Closing the last connection normally
    // checkpoints the log and removes it, so the copy must come first.
    std::filesystem::copy_file(source, copy);
    std::filesystem::copy_file(source + "-wal", copy + "-wal");
    sqlite3_close(writer);

    const DataService copyService(copy);
    auto connection = copyService.openConnection();
    ASSERT_TRUE(connection);
    // A count of 2 shows that the copy's log was read, not just its main file.
    EXPECT_EQ(copyService.countRows(*connection, "t").value(), 2);
    auto rows = copyService.fetchRows(*connection, "t", {column("id", true), column("x")}, 500, 0);
    ASSERT_TRUE(rows);
    EXPECT_EQ(ids(*rows), (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(rows->back().value("x"), DatabaseValue::text("new"));
}
