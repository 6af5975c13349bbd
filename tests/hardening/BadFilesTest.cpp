// Damaged and hostile files, opened the way the window opens them: each one ends in a document or
// an error text, never a crash or a hang, and the file the user chose is left exactly as it was.

#include "app/AppState.h"
#include "support/TestDatabase.h"

#include <QProcess>
#include <QSignalSpy>
#include <filesystem>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ketterly;
using ketterly::test::TempDir;
namespace fs = std::filesystem;

namespace {

// Generous: a hang guard for slow sanitizer builds, not a speed target.
constexpr int loadLimitMs = 60000;

struct Outcome {
    bool finished = false;
    bool succeeded = false;
    std::string error;
};

// A database spread over many small pages: tables, indexes, a view, a trigger, foreign keys and
// rows long enough to need overflow pages, so damage lands in every kind of page.
std::string writeRealDatabase(const std::string& path) {
    std::string sql = "PRAGMA page_size = 1024;"
                      "CREATE TABLE customers(id INTEGER PRIMARY KEY, name TEXT NOT NULL, note BLOB);"
                      "CREATE TABLE orders(id INTEGER PRIMARY KEY, customer_id INT REFERENCES customers(id),"
                      " placed_at TEXT DEFAULT CURRENT_TIMESTAMP);"
                      "CREATE TABLE order_items(order_id INT REFERENCES orders(id), product_id INT,"
                      " quantity INT, PRIMARY KEY(order_id, product_id)) WITHOUT ROWID;"
                      "CREATE TABLE products(id INTEGER PRIMARY KEY, title TEXT UNIQUE, price REAL);"
                      "CREATE INDEX orders_by_customer ON orders(customer_id);"
                      "CREATE VIEW big_orders AS SELECT * FROM orders WHERE id > 10;"
                      "CREATE TRIGGER stamp AFTER INSERT ON orders BEGIN SELECT 1; END;"
                      "BEGIN;";
    for (int i = 1; i <= 60; ++i) {
        const std::string n = std::to_string(i);
        sql += "INSERT INTO customers VALUES(" + n + ", 'customer " + n + "', randomblob(" +
               std::to_string(i * 40) + "));";
        sql += "INSERT INTO products VALUES(" + n + ", 'product " + n + "', " + n + ".5);";
        sql += "INSERT INTO orders(id, customer_id) VALUES(" + n + ", " + n + ");";
        sql += "INSERT INTO order_items VALUES(" + n + ", " + n + ", 2);";
    }
    sql += "COMMIT;";
    test::runSql(path, sql);
    return test::readFile(path);
}

class BadFilesTest : public ::testing::Test {
  protected:
    Outcome openDatabase(const std::string& path) {
        QSignalSpy finished(&state, &AppState::openFinished);
        state.openDatabase(QString::fromStdString(path));
        return wait(finished);
    }
    Outcome openFolder(const std::string& path) {
        QSignalSpy finished(&state, &AppState::openFinished);
        state.openModelsFolder(QString::fromStdString(path));
        return wait(finished);
    }
    Outcome wait(QSignalSpy& finished) {
        Outcome outcome;
        outcome.finished = finished.wait(loadLimitMs);
        if (outcome.finished)
            outcome.succeeded = finished.first().first().toBool();
        outcome.error = state.errorMessage().value_or("");
        return outcome;
    }

    // Writes `bytes` as the user's file, opens it and checks that the open ended, with a document
    // or an error text, and that the file still holds exactly `bytes`.
    void expectHandled(const std::string& bytes, const std::string& label) {
        const std::string path = dir.file("damaged.db");
        test::writeFile(path, bytes);
        const Outcome outcome = openDatabase(path);
        ASSERT_TRUE(outcome.finished) << label << ": the open never ended";
        EXPECT_FALSE(state.isLoading()) << label;
        if (!outcome.succeeded)
            EXPECT_FALSE(outcome.error.empty()) << label << ": failed without saying why";
        else
            EXPECT_TRUE(state.schema() != nullptr) << label;
        EXPECT_TRUE(test::readFile(path) == bytes) << label << ": the user's file changed";
        if (outcome.succeeded)
            ++documents;
        else
            ++errors;
    }

    TempDir dir;
    AppState state;
    int documents = 0, errors = 0;
};

} // namespace

TEST_F(BadFilesTest, TruncationsAtManyOffsets) {
    const std::string whole = writeRealDatabase(dir.file("real.db"));
    ASSERT_GT(whole.size(), 40u * 1024);
    // Inside the header, at page edges and off them, and everything in between at a prime step.
    std::vector<std::size_t> offsets = {0,   1,   15,   16,   17,   99,   100,
                                        101, 511, 1023, 1024, 1025, 2048, whole.size() - 1};
    for (std::size_t offset = 3000; offset < whole.size(); offset += 997)
        offsets.push_back(offset);
    for (std::size_t offset : offsets)
        expectHandled(whole.substr(0, offset), "truncated to " + std::to_string(offset) + " bytes");
    // A cut file is either refused or shows what its surviving pages hold; both happen here.
    EXPECT_GT(errors, 0);
    EXPECT_GT(documents, 0);
}

TEST_F(BadFilesTest, BitFlipsInTheHeaderAndInPages) {
    const std::string whole = writeRealDatabase(dir.file("real.db"));
    for (std::size_t offset = 0; offset < 100; ++offset) {
        std::string damaged = whole;
        damaged[offset] = static_cast<char>(damaged[offset] ^ (1 << (offset % 8)));
        expectHandled(damaged, "header byte " + std::to_string(offset) + " flipped");
    }
    // Page headers, cell pointers and cell contents of every page, the schema page included.
    for (std::size_t offset = 100; offset < whole.size(); offset += 211) {
        std::string damaged = whole;
        damaged[offset] = static_cast<char>(damaged[offset] ^ 0x5A);
        expectHandled(damaged, "page byte " + std::to_string(offset) + " flipped");
    }
    EXPECT_GT(errors, 0);
    EXPECT_GT(documents, 0);
}

TEST_F(BadFilesTest, AVirtualTableOfAModuleNotCompiledIn) {
    const std::string path = dir.file("virtual.db");
    test::runSql(path, "CREATE TABLE plain(id INTEGER PRIMARY KEY);"
                       "PRAGMA writable_schema = ON;"
                       "INSERT INTO sqlite_master(type, name, tbl_name, rootpage, sql) VALUES('table',"
                       " 'shapes', 'shapes', 0, 'CREATE VIRTUAL TABLE shapes USING no_such_module(x, y)');"
                       "PRAGMA writable_schema = OFF;");
    const std::string before = test::readFile(path);
    const Outcome outcome = openDatabase(path);
    ASSERT_TRUE(outcome.finished);
    ASSERT_FALSE(outcome.succeeded);
    EXPECT_NE(outcome.error.find("no_such_module"), std::string::npos) << outcome.error;
    EXPECT_TRUE(test::readFile(path) == before);
}

TEST_F(BadFilesTest, AnEmptyFileIsADatabaseWithoutTables) {
    expectHandled("", "zero bytes");
    ASSERT_EQ(documents, 1) << state.errorMessage().value_or("");
    EXPECT_TRUE(state.schema()->tables.empty());
    EXPECT_EQ(state.schema()->fileName, "damaged.db");
}

TEST_F(BadFilesTest, TwoHundredMegabytesOfZeros) {
    // Sparse, so the test writes nothing; the program still reads and copies 200 MB.
    const std::string path = dir.file("zeros.db");
    constexpr off_t size = 200LL * 1024 * 1024;
    test::writeFile(path, "");
    ASSERT_EQ(::truncate(path.c_str(), size), 0);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);

    const Outcome outcome = openDatabase(path);
    ASSERT_TRUE(outcome.finished);
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_NE(outcome.error.find("Cannot open database at '"), std::string::npos) << outcome.error;

    // Reading 200 MB back to compare would cost more than the open: any write would change the
    // size, the modification time or the blocks allocated.
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(after.st_blocks, before.st_blocks);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

TEST_F(BadFilesTest, ModelsFoldersWithSymbolicLinkLoops) {
    const std::string folder = dir.file("Loops");
    fs::create_directory(folder);
    test::writeFile(folder + "/Trip.swift", "@Model class Trip {\n    var name: String\n}\n");
    fs::create_directory_symlink(".", folder + "/again");   // a subfolder: never entered
    fs::create_symlink("Two.swift", folder + "/One.swift"); // each names the other
    fs::create_symlink("One.swift", folder + "/Two.swift");
    const std::string trip = test::readFile(folder + "/Trip.swift");

    Outcome outcome = openFolder(folder);
    ASSERT_TRUE(outcome.finished);
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_NE(outcome.error.find(folder + "/One.swift"), std::string::npos) << outcome.error;

    // The folder itself a link to itself.
    const std::string self = dir.file("Self");
    fs::create_directory_symlink("Self", self);
    outcome = openFolder(self);
    ASSERT_TRUE(outcome.finished);
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_NE(outcome.error.find("Self"), std::string::npos) << outcome.error;
    EXPECT_EQ(test::readFile(folder + "/Trip.swift"), trip);
}

TEST_F(BadFilesTest, ModelsFilesAndFoldersWithoutPermission) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "running as root, where file permissions do not deny reading";
    const std::string folder = dir.file("Locked");
    fs::create_directory(folder);
    test::writeFile(folder + "/Trip.swift", "@Model class Trip {\n    var name: String\n}\n");
    fs::permissions(folder + "/Trip.swift", fs::perms::none);
    Outcome outcome = openFolder(folder);
    ASSERT_TRUE(outcome.finished);
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_NE(outcome.error.find(folder + "/Trip.swift"), std::string::npos) << outcome.error;

    fs::permissions(folder + "/Trip.swift", fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions(folder, fs::perms::owner_write | fs::perms::owner_exec); // no listing
    outcome = openFolder(folder);
    fs::permissions(folder, fs::perms::owner_all);
    ASSERT_TRUE(outcome.finished);
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_NE(outcome.error.find(folder), std::string::npos) << outcome.error;
}

TEST_F(BadFilesTest, AnUnreadableDatabaseFile) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "running as root, where file permissions do not deny reading";
    const std::string path = dir.file("locked.db");
    writeRealDatabase(path);
    fs::permissions(path, fs::perms::none);
    const Outcome outcome = openDatabase(path);
    ASSERT_TRUE(outcome.finished);
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_NE(outcome.error.find(path), std::string::npos) << outcome.error;
}

// The command line goes the same way: one line on standard error, status 1, nothing crashed.
TEST(BadFilesCommandLine, JsonEndsWithADocumentOrOneErrorLine) {
    TempDir dir;
    const std::string whole = writeRealDatabase(dir.file("real.db"));
    std::string flipped = whole;
    flipped[1024 + 7] = static_cast<char>(flipped[1024 + 7] ^ 0xFF);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"header only", whole.substr(0, 100)},
        {"half", whole.substr(0, whole.size() / 2)},
        {"flipped page", flipped},
        {"text", "CREATE TABLE not_a_database(x);\n"},
    };
    for (const auto& c : cases) {
        const std::string path = dir.file("case.db");
        test::writeFile(path, c.bytes);
        QProcess process;
        process.start(KETTERLY_BINARY, {"--json", QString::fromStdString(path)});
        ASSERT_TRUE(process.waitForFinished(loadLimitMs)) << c.name;
        ASSERT_EQ(process.exitStatus(), QProcess::NormalExit) << c.name << ": crashed";
        const std::string out = process.readAllStandardOutput().toStdString();
        const std::string err = process.readAllStandardError().toStdString();
        if (process.exitCode() == 0) {
            EXPECT_TRUE(out.starts_with("{")) << c.name << ": " << out;
        } else {
            EXPECT_EQ(process.exitCode(), 1) << c.name << ": " << err;
            EXPECT_TRUE(out.empty()) << c.name;
            EXPECT_FALSE(err.empty()) << c.name;
        }
        EXPECT_TRUE(test::readFile(path) == c.bytes) << c.name << ": the user's file changed";
    }
}
