/*
 * Checks the SQL script runner: how a path is classed as a script, a database or a models folder;
 * how the statements of one or more scripts run into a new database file; which statements are
 * refused, which stop the run and which are only skipped and counted; and how errors, progress,
 * cancellation and the size limit are reported. Tests build scripts in temporary folders, run them
 * through runSqlScript or runSqlScriptAt, and read the result back with column over a connection
 * of their own. filesIn lists everything left in a folder, so a failed run can be shown to leave
 * nothing behind.
 */
#include "schema/SqlScript.h"

#include "support/TestDatabase.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <thread>

using namespace ketterly;
using ketterly::test::TempDir;
namespace fs = std::filesystem;

namespace {

// The rows of a one-column query over the database at `path`, joined by commas.
std::string column(const std::string& path, const std::string& sql) {
    // Opens read-only, so a check never creates or changes the database it inspects.
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    std::string result;
    // When prepare fails, the result is the error text and the statement stays null, so the loop
    // reads nothing.
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        result = std::string("error: ") + sqlite3_errmsg(db);
    while (statement && sqlite3_step(statement) == SQLITE_ROW) {
        const auto* text = sqlite3_column_text(statement, 0);
        // A NULL value reads as the word NULL, and every row after the first is preceded by a
        // comma.
        result +=
            (result.empty() ? "" : ",") + std::string(text ? reinterpret_cast<const char*>(text) : "NULL");
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return result;
}

std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    // The iterator yields folders as well as files, so an empty result means the folder holds no
    // entry at all; only names are kept, sorted, so listing order does not matter.
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

Expected<ScriptOutcome, ScriptError> run(const std::string& text, const std::string& database,
                                         const std::string& name = "script.sql") {
    // The script's name is what error and skip messages cite; it is script.sql unless given.
    return runSqlScript({{name, text}}, database);
}

} // namespace

TEST(SqlScript, PathsAreClassifiedByNameAndFolderContents) {
    TempDir dir;
    fs::create_directories(dir.file("migrations"));
    test::writeFile(dir.file("migrations/001.SQL"), "");
    fs::create_directories(dir.file("models"));
    test::writeFile(dir.file("models/A.swift"), "");
    test::writeFile(dir.file("models/seed.sql"), "");
    fs::create_directories(dir.file("empty"));
    fs::create_directories(dir.file("deeper/inner"));
    test::writeFile(dir.file("deeper/inner/a.sql"), ""); // not directly in it
    // schema.sql, DUMP.Sql, shop.db and sql are never created, so they are classed by name alone:
    // an .sql extension in any case makes a script, and anything else makes a database, including
    // a file named sql. Among folders, migrations, holding only a .sql file, is a script with or
    // without a trailing slash. models holds a .sql file beside a .swift file and is still a
    // models folder, as are an empty folder and one whose .sql file lies a level down.
    const struct {
        std::string path;
        SourceType type;
    } cases[] = {
        {dir.file("schema.sql"), SourceType::sqlScript}, {dir.file("DUMP.Sql"), SourceType::sqlScript},
        {dir.file("shop.db"), SourceType::database},     {dir.file("sql"), SourceType::database},
        {dir.file("migrations"), SourceType::sqlScript}, {dir.file("migrations/"), SourceType::sqlScript},
        {dir.file("models"), SourceType::modelsFolder},  {dir.file("empty"), SourceType::modelsFolder},
        {dir.file("deeper"), SourceType::modelsFolder},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sourceTypeOfPath(c.path), c.type) << c.path;
}

// Hostile statements are refused before they touch any file; they, a statement that does not parse
// and a schema statement that fails stop the run where they begin, and it leaves nothing behind.
TEST(SqlScript, StopsWithTheReasonAndLeavesNoFile) {
    // elsewhere is a second folder a statement might write into, and relative is a name in the
    // current directory made unique by the process id, so the checks below can show that no file
    // appeared in either place.
    TempDir dir, elsewhere;
    const std::string target = elsewhere.file("stolen.db");
    const std::string relative = "ketterly-relative-" + std::to_string(::getpid()) + ".db";
    const struct {
        std::string script;
        std::string error;
    } cases[] = {
        {"CREATE TABLE t(a);\nATTACH '" + target + "' AS x;",
         "script.sql, line 2: ATTACH is not allowed in an SQL script: it opens another file"},
        {"attach database '" + relative + "' as x;", "script.sql, line 1: ATTACH is not allowed"},
        {"CREATE TABLE t(a);\n\n  VACUUM INTO '" + target + "';",
         "script.sql, line 3: VACUUM is not allowed in an SQL script"},
        {"/* first */ vacuum main into '" + relative + "';", "script.sql, line 1: VACUUM is not allowed"},
        {"EXPLAIN VACUUM INTO '" + target + "';", "script.sql, line 1: VACUUM is not allowed"},
        {"VACUUM;", "script.sql, line 1: VACUUM is not allowed"},
        {"SELECT load_extension('" + target + "');",
         "script.sql, line 1: load_extension() is not allowed in an SQL script"},
        {"CREATE TABLE t(a);\nCREATE TRIGGER g AFTER INSERT ON t BEGIN SELECT load_extension('" + target +
             "'); END;\nINSERT INTO t VALUES(1);",
         "script.sql, line 3: load_extension() is not allowed"},
        {"DETACH x;", "script.sql, line 1: DETACH is not allowed"},
        {"-- a comment\nCREATE TABLE a(x);\n\n/* two\n lines */ CREATE TABEL b(y);",
         "script.sql, line 5: near \"TABEL\": syntax error"},
        {"CREATE TABLE a(x);\nCREATE TABLE a(y);", "script.sql, line 2: table a already exists"},
        {"CREATE TABLE a(x);\nALTER TABLE a ADD COLUMN x;", "script.sql, line 2: duplicate column name: x"},
        {"DROP TABLE missing;", "script.sql, line 1: no such table: missing"},
        {"INSERT INTO a VALUES(1,;", "script.sql, line 1: near \";\": syntax error"},
        {"CREATE TABLE a(x);\nINSERT INTO a VALUES('unterminated);",
         "script.sql, line 2: unrecognized token"},
    };
    for (const auto& c : cases) {
        const std::string database = dir.file("copy.sql");
        const auto ran = run(c.script, database);
        ASSERT_FALSE(ran) << c.script;
        // Only the start of the message is compared because a message may continue with further
        // detail, as the two ATTACH cases show.
        EXPECT_TRUE(ran.error().message.starts_with(c.error)) << ran.error().message;
        EXPECT_FALSE(ran.error().cancelled);
        // Even when earlier statements of the script succeeded, the run leaves no database file
        // behind, and no file elsewhere or in the current directory.
        EXPECT_TRUE(filesIn(dir.path()).empty()) << c.script;
        EXPECT_TRUE(filesIn(elsewhere.path()).empty()) << c.script;
        EXPECT_FALSE(fs::exists(relative)) << c.script;
    }
}

// The SQLite this program links refuses load_extension() on any connection that did not enable it.
TEST(SqlScript, TheLinkedSqliteLeavesExtensionLoadingOff) {
    sqlite3* db = nullptr;
    // A fresh in-memory connection with no setting changed is enough to show the default.
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    char* message = nullptr;
    EXPECT_NE(sqlite3_exec(db, "SELECT load_extension('/nonexistent/x')", nullptr, nullptr, &message),
              SQLITE_OK);
    EXPECT_STREQ(message, "not authorized");
    sqlite3_free(message);
    sqlite3_close(db);
}

// PRAGMAs other than foreign_keys do nothing: no write-ahead log, no writable schema.
TEST(SqlScript, IgnoresPragmasButForeignKeys) {
    TempDir dir;
    const std::string database = dir.file("out.db");
    const auto ran = run("PRAGMA journal_mode=WAL;\nPRAGMA writable_schema=ON;\n"
                         "CREATE TABLE p(id INTEGER PRIMARY KEY);\n"
                         "CREATE TABLE c(p REFERENCES p(id));\n"
                         "INSERT INTO sqlite_schema VALUES('table','x','x',0,'CREATE TABLE x(a)');\n"
                         "PRAGMA foreign_keys=ON;\nINSERT INTO c VALUES(7);\n"
                         "CREATE TEMP TABLE scratch(a);\n",
                         database);
    ASSERT_TRUE(ran) << ran.error().message;
    EXPECT_EQ(ran->skipped.count, 2u); // the schema row, and the row without its parent
    EXPECT_EQ(ran->skipped.line, 5);
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"out.db"});
    // delete is SQLite's default journal mode, so WAL never took hold.
    EXPECT_EQ(column(database, "PRAGMA journal_mode"), "delete");
    EXPECT_EQ(column(database, "SELECT name FROM sqlite_schema ORDER BY name"), "c,p");
}

TEST(SqlScript, SkipsAndCountsFailingRowStatements) {
    TempDir dir;
    const std::string database = dir.file("out.db");
    const auto ran = run("CREATE TABLE t(id INTEGER PRIMARY KEY, n TEXT NOT NULL);\n"
                         "INSERT INTO t VALUES(1, 'a');\n"
                         "INSERT INTO t VALUES(1, 'again');\n"
                         "INSERT INTO t VALUES(2, NULL);\n"
                         "CREATE TRIGGER g AFTER INSERT ON t BEGIN SELECT app_function(new.id); END;\n"
                         "INSERT INTO t VALUES(3, 'c');\n"
                         "UPDATE missing SET x = 1;\n"
                         "DELETE FROM t WHERE id = 'x';\n"
                         "INSERT INTO t VALUES(4, 'd;'); -- the trigger is dropped below\n"
                         "DROP TRIGGER g;\nINSERT INTO t VALUES(5, 'e');\n",
                         database, "rows.sql");
    ASSERT_TRUE(ran) << ran.error().message;
    // A row statement on a missing table is only skipped, whereas DROP TABLE missing in the
    // earlier test stops the run.
    EXPECT_EQ(ran->skipped.count, 5u);
    EXPECT_EQ(ran->skipped.file, "rows.sql");
    EXPECT_EQ(ran->skipped.line, 3);
    EXPECT_EQ(ran->skipped.message, "UNIQUE constraint failed: t.id");
    EXPECT_EQ(ran->skipped.description(),
              "5 statements were skipped (the first: rows.sql, line 3: UNIQUE constraint failed: t.id)");
    EXPECT_EQ(column(database, "SELECT n FROM t ORDER BY id"), "a,e");

    // Only the count and the first skip's file, line and message are kept; one skip reads in the
    // singular, and none gives an empty description.
    SkippedStatements one{1, "a.sql", 9, "no such function: f"};
    EXPECT_EQ(one.description(), "1 statement was skipped (a.sql, line 9: no such function: f)");
    EXPECT_EQ(SkippedStatements{}.description(), "");
}

// Statements are split as SQLite parses them, and each is placed at the line of its first token.
TEST(SqlScript, SplitsStatementsAsSqliteParsesThem) {
    TempDir dir;
    const std::string database = dir.file("out.db");
    const auto ran = run("\xEF\xBB\xBF-- leading comment; with a semicolon\n"
                         "CREATE TABLE t(a TEXT DEFAULT ';', \"b;\" TEXT); /* ; */ CREATE TABLE u(x);\n"
                         "CREATE TRIGGER g AFTER INSERT ON t\nBEGIN\n  INSERT INTO u VALUES(new.a);\n"
                         "  INSERT INTO u VALUES('two;');\nEND;\n"
                         "INSERT INTO t VALUES('x;y', 'z');;;\n"
                         "\n\n  INSERT INTO nowhere VALUES(1);\n",
                         database, "split.sql");
    ASSERT_TRUE(ran) << ran.error().message;
    EXPECT_EQ(ran->skipped.count, 1u) << ran->skipped.description();
    EXPECT_EQ(ran->skipped.line, 11);
    EXPECT_EQ(ran->skipped.message, "no such table: nowhere");
    // The trigger copied x;y from new.a and then added two;, so both values containing semicolons
    // arrived whole.
    EXPECT_EQ(column(database, "SELECT x FROM u ORDER BY rowid"), "x;y,two;");
    EXPECT_EQ(column(database, "SELECT name FROM pragma_table_info('t')"), "a,b;");
}

TEST(SqlScript, AByteOrderMarkIsIgnoredAndLinesStillCount) {
    TempDir dir;
    const auto ran =
        run("\xEF\xBB\xBF\nCREATE TABLE a(x);\nCREATE TABLE a(x);", dir.file("out.db"), "bom.sql");
    ASSERT_FALSE(ran);
    EXPECT_EQ(ran.error().message, "bom.sql, line 3: table a already exists");
    // The last statement needs no semicolon.
    const auto plain = run("\xEF\xBB\xBF"
                           "CREATE TABLE b(x)",
                           dir.file("b.db"));
    EXPECT_TRUE(plain) << plain.error().message;
}

// A migrations folder's .sql files run in byte order of their names, each cited by its own name.
TEST(SqlScript, AMigrationsFolderRunsItsFilesInByteOrder) {
    TempDir dir;
    const std::string folder = dir.file("migrations");
    // notes.txt and nested/999.sql are not run; only .sql files directly in the folder are, with
    // the extension in either case.
    fs::create_directories(folder + "/nested");
    test::writeFile(folder + "/010_later.sql", "INSERT INTO log VALUES('010');\n");
    test::writeFile(folder + "/002_second.sql", "INSERT INTO log VALUES('002');\n");
    test::writeFile(folder + "/001_first.sql", "CREATE TABLE log(name);\nINSERT INTO log VALUES('001');\n");
    test::writeFile(folder + "/B_upper.SQL", "INSERT INTO log VALUES('B');\n");
    test::writeFile(folder + "/a_lower.sql", "\n\nINSERT INTO log VALUES('a', 'too many');\n");
    test::writeFile(folder + "/notes.txt", "INSERT INTO log VALUES('txt');\n");
    test::writeFile(folder + "/nested/999.sql", "INSERT INTO log VALUES('nested');\n");
    // Byte order puts digits before upper-case letters and those before lower-case ones, so
    // B_upper.SQL runs before a_lower.sql; 001_first.sql must run first because it creates log.
    const auto scripts = readSqlScript(folder);
    ASSERT_TRUE(scripts) << scripts.error().message;
    std::vector<std::string> names;
    for (const auto& script : *scripts)
        names.push_back(script.name);
    EXPECT_EQ(names, (std::vector<std::string>{"001_first.sql", "002_second.sql", "010_later.sql",
                                               "B_upper.SQL", "a_lower.sql"}));
    const std::string database = dir.file("out.db");
    const auto ran = runSqlScriptAt(folder, database);
    ASSERT_TRUE(ran) << ran.error().message;
    EXPECT_EQ(column(database, "SELECT name FROM log ORDER BY rowid"), "001,002,010,B");
    EXPECT_EQ(
        ran->skipped.description(),
        "1 statement was skipped (a_lower.sql, line 3: table log has 1 columns but 2 values were supplied)");

    // 003_broken.sql sorts between 002 and 010, and its CREATE fails because 001 already made log;
    // the error names the file, not the folder.
    test::writeFile(folder + "/003_broken.sql", "CREATE TABLE log(again);");
    const auto broken = runSqlScriptAt(folder, dir.file("broken.db"));
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().message, "003_broken.sql, line 1: table log already exists");
}

// The lines the sqlite3 shell writes for SQLite's own tables, and its form of virtual tables.
TEST(SqlScript, RunsWhatTheShellWritesForInternalAndVirtualTables) {
    TempDir dir;
    const std::string database = dir.file("out.db");
    // Replays what the shell writes: CREATE TABLE for sqlite_sequence and sqlite_stat1, rows
    // inserted into sqlite_schema and sqlite_master for fts5 and rtree tables under
    // writable_schema, the shadow tables created IF NOT EXISTS together with their rows, ANALYZE,
    // and a rewritten sequence, all expected to run without a single skip.
    const auto ran =
        run("PRAGMA foreign_keys=OFF;\nBEGIN TRANSACTION;\n"
            "CREATE TABLE c(id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT);\n"
            "INSERT INTO c VALUES(5,'q');\n"
            "CREATE TABLE sqlite_sequence(name,seq);\n"
            "CREATE TABLE IF NOT EXISTS sqlite_stat1(tbl,idx,stat);\n"
            "PRAGMA writable_schema=ON;\n"
            "INSERT INTO sqlite_schema(type,name,tbl_name,rootpage,sql)VALUES('table','ft','ft',0,"
            "'CREATE VIRTUAL TABLE ft USING fts5(a, b)');\n"
            "CREATE TABLE IF NOT EXISTS 'ft_data'(id INTEGER PRIMARY KEY, block BLOB);\n"
            "INSERT INTO ft_data VALUES(1,X'010101');\n"
            "INSERT INTO ft_data VALUES(10,X'000000000101010001010101');\n"
            "INSERT INTO ft_data "
            "VALUES(137438953473,X'0000001a063068656c6c6f0102020105776f726c640106010102040a');\n"
            "CREATE TABLE IF NOT EXISTS 'ft_idx'(segid, term, pgno, PRIMARY KEY(segid, term)) "
            "WITHOUT ROWID;\nINSERT INTO ft_idx VALUES(1,X'',2);\n"
            "CREATE TABLE IF NOT EXISTS 'ft_content'(id INTEGER PRIMARY KEY, c0, c1);\n"
            "INSERT INTO ft_content VALUES(1,'hello','world');\n"
            "CREATE TABLE IF NOT EXISTS 'ft_docsize'(id INTEGER PRIMARY KEY, sz BLOB);\n"
            "INSERT INTO ft_docsize VALUES(1,X'0101');\n"
            "CREATE TABLE IF NOT EXISTS 'ft_config'(k PRIMARY KEY, v) WITHOUT ROWID;\n"
            "INSERT INTO ft_config VALUES('version',4);\n"
            "INSERT INTO sqlite_master(type,name,tbl_name,rootpage,sql)VALUES('table','rt','rt',0,"
            "'CREATE VIRTUAL TABLE rt USING rtree(id, x0, x1)');\n"
            "ANALYZE sqlite_schema;\nINSERT INTO sqlite_stat1 VALUES('c',NULL,'1');\n"
            "DELETE FROM sqlite_sequence;\nINSERT INTO sqlite_sequence VALUES('c',9);\n"
            "PRAGMA writable_schema=OFF;\nCOMMIT;\n",
            database);
    ASSERT_TRUE(ran) << ran.error().message;
    EXPECT_EQ(ran->skipped.count, 0u) << ran->skipped.description();
    // A MATCH through the fts5 table finds its one row, so the schema row and the shadow tables
    // together make a working table.
    EXPECT_EQ(column(database, "SELECT a FROM ft WHERE ft MATCH 'world'"), "hello");
    EXPECT_EQ(column(database, "SELECT sql FROM sqlite_schema WHERE name = 'rt'"),
              "CREATE VIRTUAL TABLE rt USING rtree(id, x0, x1)");
    EXPECT_EQ(column(database, "SELECT seq FROM sqlite_sequence"), "9");
    EXPECT_EQ(column(database, "PRAGMA writable_schema"), "0");

    // The .schema form: the virtual tables' own statements (R*Tree's PRAGMA page_size) still run.
    const std::string schemaForm = dir.file("schema.db");
    // CREATE VIRTUAL TABLE r creates its own r_node, so the CREATE TABLE IF NOT EXISTS for it does
    // nothing and the INSERT goes through the rtree.
    const auto created = run("CREATE VIRTUAL TABLE r USING rtree(id, a, b)\n/* r(id,a,b) */;\n"
                             "CREATE TABLE IF NOT EXISTS \"r_node\"(nodeno INTEGER PRIMARY KEY,data);\n"
                             "INSERT INTO r VALUES(1, 0, 5);\n",
                             schemaForm);
    ASSERT_TRUE(created) << created.error().message;
    EXPECT_EQ(created->skipped.count, 0u) << created->skipped.description();
    EXPECT_EQ(column(schemaForm, "SELECT id FROM r WHERE a < 3"), "1");

    // A virtual table of another kind of row is not run: sqlite_schema stays read-only.
    const auto other = run("INSERT INTO sqlite_schema(type,name,tbl_name,rootpage,sql)"
                           "VALUES('table','x','x',0,'CREATE TABLE x(a)');",
                           dir.file("other.db"));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->skipped.count, 1u);
    EXPECT_EQ(other->skipped.message, "table sqlite_master may not be modified");
}

TEST(SqlScript, ACancelledRunStopsAndLeavesNoFile) {
    TempDir dir;
    const std::string database = dir.file("out.db");
    LoadProgress progress;
    // Another thread cancels after 100 ms; the recursive query below has no limit, so only the
    // cancellation ends it.
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        progress.cancel();
    });
    // Never ends by itself.
    const auto ran =
        runSqlScript({{"loop.sql", "CREATE TABLE t(x);\nWITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                                   "SELECT i + 1 FROM n) INSERT INTO t SELECT i FROM n;"}},
                     database, &progress);
    // Joining before any ASSERT keeps the thread from outliving the test if an assertion returns
    // early.
    canceller.join();
    ASSERT_FALSE(ran);
    EXPECT_TRUE(ran.error().cancelled);
    EXPECT_TRUE(filesIn(dir.path()).empty());
}

TEST(SqlScript, ReportsProgressInBytes) {
    TempDir dir;
    LoadProgress progress;
    const std::string text = "CREATE TABLE t(x);\nINSERT INTO t VALUES(1);\n";
    const std::string other = "CREATE TABLE u(x);\nINSERT INTO u VALUES(1);\n";
    ASSERT_TRUE(runSqlScript({{"a.sql", text}, {"b.sql", other}}, dir.file("out.db"), &progress));
    // total and done count bytes across both scripts, 44 + 44 = 88 here, and done equals total
    // once the run succeeds.
    EXPECT_EQ(progress.total.load(), text.size() + other.size());
    EXPECT_EQ(progress.done.load(), text.size() + other.size());
}

TEST(SqlScript, RefusesAScriptOverOneGibibyte) {
    TempDir dir;
    const std::string big = dir.file("huge.sql");
    test::writeFile(big, "");
    // One byte over largestSqlScript is refused, and the message names the file.
    fs::resize_file(big, largestSqlScript + 1); // sparse: nothing is written
    const auto read = readSqlScript(big);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().message,
              "The SQL script huge.sql is larger than 1 GiB (1024 MiB); larger scripts are not opened.");
    // Cut back to exactly the limit and moved into a folder beside the 9-byte 2.sql, the file
    // pushes the folder's scripts together past the limit, and the message names the folder.
    fs::resize_file(big, largestSqlScript);
    const std::string folder = dir.file("migrations");
    fs::create_directories(folder);
    fs::rename(big, folder + "/1.sql");
    test::writeFile(folder + "/2.sql", "SELECT 1;");
    const auto both = readSqlScript(folder);
    ASSERT_FALSE(both);
    EXPECT_TRUE(both.error().message.starts_with("The SQL script migrations is larger than 1 GiB"));
}
