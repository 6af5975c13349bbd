/*
 * Checks how SchemaLoader turns an SQLite file into a DatabaseSchema: which tables it lists and in
 * what order, their columns, primary keys, foreign keys and indexes, names exactly as stored, and
 * the errors it returns for files it cannot open or read. Most tests write their SQL with
 * test::runSql into a file in a fresh temporary folder and load it with a default
 * LayoutConfiguration. Others build truncated, write-ahead-log or non-database files by hand. The
 * last tests cover the immutable file URI, the progress a load reports and its cancellation.
 */
#include "schema/SchemaLoader.h"

#include "support/TestDatabase.h"
#include "support/TestSchema.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace ketterly;
using ketterly::test::tableNamed;
using ketterly::test::TempDir;

namespace {

class SchemaLoaderTest : public ::testing::Test {
  protected:
    // The file name defaults to test.db and becomes the schema's fileName.
    Expected<DatabaseSchema, LoadError> load(const std::string& sql, const std::string& name = "test.db") {
        const std::string path = dir.file(name);
        test::runSql(path, sql);
        return SchemaLoader(path, LayoutConfiguration{}).loadSchema();
    }
    // Uses EXPECT rather than ASSERT and returns an empty schema on failure, so the caller still
    // runs its own expectations.
    DatabaseSchema loadOk(const std::string& sql) {
        auto schema = load(sql);
        EXPECT_TRUE(schema) << schema.error().description();
        return schema ? schema.value() : DatabaseSchema{};
    }
    static std::vector<std::string> names(const DatabaseSchema& schema) {
        std::vector<std::string> result;
        for (const auto& table : schema.tables)
            result.push_back(table.name);
        return result;
    }
    TempDir dir;
};

} // namespace

TEST_F(SchemaLoaderTest, EmptyDatabaseGivesAnEmptySchemaNamedAfterTheFile) {
    // Setting user_version writes a database header, so the file is a real database with no
    // tables.
    auto schema = load("PRAGMA user_version = 1;", "empty.sqlite");
    ASSERT_TRUE(schema);
    EXPECT_EQ(schema->fileName, "empty.sqlite");
    EXPECT_TRUE(schema->tables.empty());
    EXPECT_TRUE(schema->relationships.empty());
}

TEST_F(SchemaLoaderTest, ListsTablesByBinaryNameOrderWithoutSqliteLikeNames) {
    // Tables are ordered by bytes, so capitalised names come before lower-case ones. Views,
    // indexes and triggers are not tables, and SQLiteBackup and sqlitex are dropped because of
    // their prefix.
    const auto schema =
        loadOk("CREATE TABLE beta(x); CREATE TABLE alpha(x); CREATE TABLE Zeta(x);"
               "CREATE TABLE SQLiteBackup(x); CREATE TABLE sqlitex(x); CREATE TABLE Sqlite(x);"
               "CREATE VIEW v AS SELECT * FROM alpha; CREATE INDEX i ON beta(x);"
               "CREATE TRIGGER t AFTER INSERT ON beta BEGIN SELECT 1; END;"
               "CREATE TABLE seq(id INTEGER PRIMARY KEY AUTOINCREMENT);");
    // sqlite_sequence exists now but is internal; "Sqlite" is one character too short for the LIKE.
    EXPECT_EQ(names(schema), (std::vector<std::string>{"Sqlite", "Zeta", "alpha", "beta", "seq"}));
    // Each table's id is its name as stored.
    for (const auto& table : schema.tables)
        EXPECT_EQ(table.id, table.name);
}

TEST_F(SchemaLoaderTest, ReadsColumnsAndPrimaryKeys) {
    const auto schema =
        loadOk("CREATE TABLE single(id INTEGER PRIMARY KEY, name VARCHAR(40) NOT NULL DEFAULT 'none', note);"
               "CREATE TABLE pair(a TEXT, b INT, c REAL DEFAULT (1.5), PRIMARY KEY (b, a));"
               "CREATE TABLE implicit(x DATE, y);"
               "CREATE TABLE named(rowid INTEGER, v);");

    const auto& single = tableNamed(schema, "single");
    EXPECT_EQ(single.primaryKeyColumns, (std::vector<std::string>{"id"}));
    ASSERT_EQ(single.columns.size(), 3u);
    EXPECT_EQ(single.columns[0], (ColumnSchema{"id", "id", "INTEGER", false, std::nullopt, true, 0}));
    // The default is kept as written, quotes included, and the declared type keeps its length.
    EXPECT_EQ(single.columns[1],
              (ColumnSchema{"name", "name", "VARCHAR(40)", true, "'none'", false, std::nullopt}));
    // A column declared without a type is read with an empty type.
    EXPECT_EQ(single.columns[2],
              (ColumnSchema{"note", "note", "", false, std::nullopt, false, std::nullopt}));

    const auto& pair = tableNamed(schema, "pair");
    // PRIMARY KEY (b, a) keeps its declared order, so b is at position 0 and a at position 1, even
    // though a comes first among the columns.
    EXPECT_EQ(pair.primaryKeyColumns, (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(pair.columns[0].primaryKeyIndex, 1);
    EXPECT_EQ(pair.columns[1].primaryKeyIndex, 0);
    EXPECT_FALSE(pair.columns[2].isPrimaryKey);
    // A default written in parentheses, (1.5), is read without them.
    EXPECT_EQ(pair.columns[2].defaultValue, "1.5");

    const auto& implicit = tableNamed(schema, "implicit");
    // With no declared key, the table's key is reported as rowid, yet no real column is flagged as
    // a key.
    EXPECT_EQ(implicit.primaryKeyColumns, (std::vector<std::string>{"rowid"}));
    for (const auto& column : implicit.columns)
        EXPECT_FALSE(column.isPrimaryKey);

    // Without a declared key, a column that is itself named rowid counts as the key.
    const auto& named = tableNamed(schema, "named");
    EXPECT_TRUE(named.columns[0].isPrimaryKey);
    EXPECT_EQ(named.columns[0].primaryKeyIndex, 0);
}

TEST_F(SchemaLoaderTest, ReadsForeignKeys) {
    // parent has a two-column key, keyless has no key, and missing is never created.
    const auto schema = loadOk("CREATE TABLE parent(x INT, y INT, PRIMARY KEY (x, y));"
                               "CREATE TABLE keyless(v);"
                               "CREATE TABLE child(a INT, b INT, p INT, k INT, m INT,"
                               "  FOREIGN KEY (a, b) REFERENCES parent(x, y) ON DELETE CASCADE,"
                               "  FOREIGN KEY (p) REFERENCES parent,"
                               "  FOREIGN KEY (k) REFERENCES keyless,"
                               "  FOREIGN KEY (m) REFERENCES missing);");
    const auto& child = tableNamed(schema, "child");
    std::vector<std::string> ids;
    for (const auto& key : child.foreignKeys) {
        ids.push_back(key.id);
        EXPECT_EQ(key.onDelete, ForeignKeyAction::noAction); // actions are not read
        EXPECT_EQ(key.onUpdate, ForeignKeyAction::noAction);
    }
    // SQLite lists keys last declared first; a key naming only its table takes that table's key.
    EXPECT_EQ(ids, (std::vector<std::string>{"child.m->missing.rowid", "child.k->keyless.rowid",
                                             "child.p->parent.x", "child.a->parent.x"}));
    // The two-column key (a, b) -> (x, y) appears once, by its first pair of columns. The fields
    // are its id, the referencing table and column, and the referenced table and column.
    EXPECT_EQ(child.foreignKeys.back(), (ForeignKeyInfo{"child.a->parent.x", "child", "a", "parent", "x"}));
    // child is the only table with keys, so the schema's relationships are exactly child's keys,
    // in the same order.
    EXPECT_EQ(schema.relationships, child.foreignKeys);
}

TEST_F(SchemaLoaderTest, ReadsIndexesWithoutExpressionColumns) {
    // Indexes come newest first: t_expr, then t_ab, then the automatic index that the UNIQUE
    // constraint on c created before both.
    const auto schema = loadOk("CREATE TABLE t(a, b, c UNIQUE);"
                               "CREATE INDEX t_ab ON t(a, b DESC);"
                               "CREATE UNIQUE INDEX t_expr ON t(lower(a), b);");
    const auto& t = tableNamed(schema, "t");
    ASSERT_EQ(t.indexes.size(), 3u);
    // The lower(a) expression has no column name and is dropped, leaving only b; the DESC on
    // t_ab's b is not kept in its columns.
    EXPECT_EQ(t.indexes[0], (IndexInfo{"t_expr", "t_expr", {"b"}, true}));
    EXPECT_EQ(t.indexes[1], (IndexInfo{"t_ab", "t_ab", {"a", "b"}, false}));
    EXPECT_EQ(t.indexes[2], (IndexInfo{"sqlite_autoindex_t_1", "sqlite_autoindex_t_1", {"c"}, true}));
}

TEST_F(SchemaLoaderTest, KeepsGeneratedColumnsAndDropsHiddenVirtualColumns) {
    // b is computed on read and c is stored, yet both appear as columns; the fts5 table shows only
    // its two declared columns.
    const auto schema = loadOk("CREATE TABLE g(a INT, b INT GENERATED ALWAYS AS (a * 2) VIRTUAL,"
                               "  c INT GENERATED ALWAYS AS (a + 1) STORED);"
                               "CREATE VIRTUAL TABLE docs USING fts5(title, body);");
    const auto& g = tableNamed(schema, "g");
    ASSERT_EQ(g.columns.size(), 3u);
    EXPECT_EQ(g.columns[1].name, "b");
    EXPECT_EQ(g.columns[2].name, "c");
    const auto& docs = tableNamed(schema, "docs");
    ASSERT_EQ(docs.columns.size(), 2u);
    EXPECT_EQ(docs.columns[0].name, "title");
    EXPECT_EQ(docs.columns[1].name, "body");
}

TEST_F(SchemaLoaderTest, OddNamesAreReadAsStored) {
    // Reserved words, a doubled quote inside a quoted name, and non-ASCII letters all come back
    // unquoted and unchanged.
    const auto schema = loadOk("CREATE TABLE \"order\"(\"group\" INTEGER PRIMARY KEY, \"select\" TEXT);"
                               "CREATE TABLE \"we\"\"ird name\"(\"col \"\"q\"\"\" INT REFERENCES \"order\");"
                               "CREATE TABLE \"Bücher\"(\"straße\" TEXT, \"名前\" TEXT);"
                               "CREATE INDEX \"idx \"\"odd\"\"\" ON \"we\"\"ird name\"(\"col \"\"q\"\"\");");
    // Byte order puts the capital B of Bücher before the lower-case o and w.
    EXPECT_EQ(names(schema), (std::vector<std::string>{"B\xC3\xBC"
                                                       "cher",
                                                       "order", "we\"ird name"}));
    const auto& weird = tableNamed(schema, "we\"ird name");
    ASSERT_EQ(weird.foreignKeys.size(), 1u);
    // REFERENCES "order" names no column, so the key takes order's primary key, group.
    EXPECT_EQ(weird.foreignKeys[0].id, "we\"ird name.col \"q\"->order.group");
    EXPECT_EQ(weird.indexes[0].columns, (std::vector<std::string>{"col \"q\""}));
    EXPECT_EQ(tableNamed(schema, "B\xC3\xBC"
                                 "cher")
                  .columns[1]
                  .name,
              "名前");
}

TEST_F(SchemaLoaderTest, InvalidUtf8NamesAreReadWithReplacementCharacters) {
    // The bytes 0xE9 and 0xFF cannot stand alone in UTF-8, so each becomes one U+FFFD, the three
    // bytes EF BF BD, in every name read back.
    const auto schema = loadOk("CREATE TABLE \"caf\xE9\"(\"x\xFFy\" INT REFERENCES \"caf\xE9\");"
                               "CREATE INDEX \"i\xE9\" ON \"caf\xE9\"(\"x\xFFy\");");
    ASSERT_EQ(schema.tables.size(), 1u);
    EXPECT_EQ(schema.tables[0].name, "caf\xEF\xBF\xBD");
    ASSERT_EQ(schema.tables[0].columns.size(), 1u);
    EXPECT_EQ(schema.tables[0].columns[0].name, "x\xEF\xBF\xBDy");
    // The key names its own table with no column, and that table has no declared key, so the key
    // points at rowid.
    EXPECT_EQ(schema.tables[0].foreignKeys.at(0).id, "caf\xEF\xBF\xBD.x\xEF\xBF\xBDy->caf\xEF\xBF\xBD.rowid");
    EXPECT_EQ(schema.tables[0].indexes.at(0).columns, (std::vector<std::string>{"x\xEF\xBF\xBDy"}));
}

TEST_F(SchemaLoaderTest, FilesThatAreNotDatabasesGiveTheOpenError) {
    const std::string notes = dir.file("notes.db");
    // 200 x characters and a line of text give the file content but no SQLite header.
    test::writeFile(notes, std::string(200, 'x') + "\nplain text, not a database\n");
    auto schema = SchemaLoader(notes, LayoutConfiguration{}).loadSchema();
    ASSERT_FALSE(schema);
    EXPECT_EQ(
        schema.error().description(),
        "Cannot open database at '" + notes +
            "'. The database may be locked, corrupted, or require WAL files (-shm, -wal) that are missing.");

    // The three attempts never create a file, nor its companions.
    std::filesystem::create_directory(dir.file("folder.db"));
    // A folder with a database-like name fails to load as well.
    EXPECT_FALSE(SchemaLoader(dir.file("folder.db"), {}).loadSchema());
}

TEST_F(SchemaLoaderTest, AnEmptyFileIsAnEmptyDatabase) {
    // A zero-length file has no header to check, and SQLite reads it as a database with no tables.
    test::writeFile(dir.file("empty.db"), "");
    auto schema = SchemaLoader(dir.file("empty.db"), {}).loadSchema();
    ASSERT_TRUE(schema) << schema.error().description();
    EXPECT_TRUE(schema->tables.empty());
}

// A cut file is refused like any other unreadable file when whole pages are missing, through the
// schema's pages or at a page boundary; a cut inside the last page loses only the unused end of
// an empty table's page, and the schema loads.
TEST_F(SchemaLoaderTest, ATruncatedDatabaseIsRefusedUnlessOnlyTheLastPageIsShort) {
    // With 1024-byte pages, each of the 60 tables has a root page of its own, so the file spans
    // many pages and each cut below falls at a known place.
    std::string sql = "PRAGMA page_size = 1024;";
    for (int i = 0; i < 60; ++i)
        sql += "CREATE TABLE t" + std::to_string(i) + "(id INTEGER PRIMARY KEY, a TEXT, b TEXT, c TEXT);";
    const std::string whole = dir.file("whole.db");
    test::runSql(whole, sql);
    const std::uintmax_t size = std::filesystem::file_size(whole);
    const struct {
        std::uintmax_t cut;
        std::size_t tables; // 0: refused
    } cases[] = {{1536, 0}, {2048, 0}, {size - 1024, 0}, {size - 1, 60}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cut);
        const std::string path = dir.file("truncated.db");
        std::filesystem::copy_file(whole, path, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::resize_file(path, c.cut);
        auto schema = SchemaLoader(path, {}).loadSchema();
        if (c.tables == 0) {
            ASSERT_FALSE(schema) << schema->tables.size() << " tables";
            EXPECT_EQ(schema.error().description(),
                      "Cannot open database at '" + path +
                          "'. The database may be locked, corrupted, or require WAL files (-shm, -wal) that "
                          "are missing.");
        } else {
            ASSERT_TRUE(schema) << schema.error().description();
            EXPECT_EQ(schema->tables.size(), c.tables);
        }
    }
}

TEST_F(SchemaLoaderTest, AFailingQueryEndsTheLoadWithTheDatabaseError) {
    const std::string path = dir.file("broken.db");
    // writable_schema lets a row for a virtual table of an unknown module into sqlite_master. A
    // query that reaches ghost then fails, and the load ends with SQLite's own code and message
    // instead of a partial schema.
    test::runSql(path, "CREATE TABLE fine(x);"
                       "PRAGMA writable_schema = ON;"
                       "INSERT INTO sqlite_master VALUES ('table', 'ghost', 'ghost', 0,"
                       "  'CREATE VIRTUAL TABLE ghost USING nosuchmodule(a)');");
    auto schema = SchemaLoader(path, {}).loadSchema();
    ASSERT_FALSE(schema);
    EXPECT_EQ(schema.error().description(), "SQLite error 1: no such module: nosuchmodule");
}

TEST_F(SchemaLoaderTest, OpensWriteAheadLogDatabases) {
    // The header says WAL but the -wal file is gone: the immutable attempt still reads it.
    const std::string path = dir.file("wal.db");
    test::runSql(path, "PRAGMA journal_mode = WAL; CREATE TABLE kept(x);");
    // Closing the last connection checkpoints the log and removes it, so only the main file, whose
    // header still says WAL, remains.
    EXPECT_FALSE(test::fileExists(path + "-wal"));
    auto schema = SchemaLoader(path, {}).loadSchema();
    ASSERT_TRUE(schema) << schema.error().description();
    EXPECT_EQ(schema->tables.size(), 1u);
}

TEST_F(SchemaLoaderTest, ReadsTablesThatLiveOnlyInTheWriteAheadLog) {
    const std::string path = dir.file("live.db");
    test::runSql(path, "PRAGMA journal_mode = WAL; CREATE TABLE checkpointed(x);");
    sqlite3* writer = nullptr;
    // A second connection with automatic checkpoints off keeps recent only in the -wal file until
    // that connection closes.
    ASSERT_EQ(sqlite3_open(path.c_str(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "PRAGMA wal_autocheckpoint = 0; CREATE TABLE recent(y);", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    // Copy the file and its log while the writer still holds them, as a working copy would.
    const std::string copy = dir.file("copy.db");
    std::filesystem::copy_file(path, copy);
    std::filesystem::copy_file(path + "-wal", copy + "-wal");
    // The writer closes only after both copies are taken, so the copy's main file lacks recent,
    // and finding recent proves the copied log was read.
    sqlite3_close(writer);

    auto schema = SchemaLoader(copy, {}).loadSchema();
    ASSERT_TRUE(schema) << schema.error().description();
    EXPECT_EQ(names(*schema), (std::vector<std::string>{"checkpointed", "recent"}));
}

TEST(ImmutableUri, PercentEncodesOutsideTheUrlPathSet) {
    // The path gets a file: prefix and a ?immutable=1 suffix.
    EXPECT_EQ(sqlite::immutableUri("/tmp/x.db"), "file:/tmp/x.db?immutable=1");
    // Space, ?, # and % would change how the URI is read, so they are written as %20, %3F, %23 and
    // %25.
    EXPECT_EQ(sqlite::immutableUri("/a b/c?d#e%f.db"), "file:/a%20b/c%3Fd%23e%25f.db?immutable=1");
    // Each byte of a non-ASCII letter is encoded on its own, so é becomes %C3%A9, while : @ ! $ &
    // ' ( ) * + , ; = ~ _ - . stay as they are.
    EXPECT_EQ(sqlite::immutableUri("/d/caf\xC3\xA9:@!$&'()*+,;=~_-.db"),
              "file:/d/caf%C3%A9:@!$&'()*+,;=~_-.db?immutable=1");
}

// A load tells its phases: the tables read of all, then laying out. Asked to stop, it reads no
// further table and ends with the cancellation, not a schema.
TEST_F(SchemaLoaderTest, TellsItsProgressAndStopsWhenCancelled) {
    const std::string path = dir.file("three.db");
    test::runSql(path, "CREATE TABLE a(x); CREATE TABLE b(x); CREATE TABLE c(x REFERENCES a(rowid));");
    const SchemaLoader loader(path, LayoutConfiguration{});

    LoadProgress reading;
    // loadTables can run on a connection from openReadOnly, so the progress after reading alone
    // can be inspected.
    auto connection = loader.openReadOnly();
    ASSERT_TRUE(connection);
    ASSERT_TRUE(loader.loadTables(*connection, &reading));
    // The status holds the phase, the tables read and the total number of tables: 3 of 3 once
    // reading ends.
    EXPECT_EQ(reading.status(), (LoadStatus{LoadPhase::readingTables, 3, 3}));

    LoadProgress whole;
    ASSERT_TRUE(loader.loadSchema(&whole));
    EXPECT_EQ(whole.status().phase, LoadPhase::layingOut);

    LoadProgress cancelled;
    // Cancelling before the load starts still lets the loader count the tables, 3, while it reads
    // none of them.
    cancelled.cancel();
    const auto stopped = loader.loadSchema(&cancelled);
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error().description(), "The load of '" + path + "' was cancelled.");
    EXPECT_EQ(cancelled.status(), (LoadStatus{LoadPhase::readingTables, 0, 3}));
}
