/*
 * Real SQLite files for tests: TempDir makes a uniquely named directory when constructed and
 * deletes it with everything inside when destroyed. runSql opens or creates a database and runs a
 * whole script, turning SQLite errors into test failures, and writeShop builds its three tables
 * through one runSql call.
 */
#include "support/TestDatabase.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sstream>

namespace ketterly::test {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ketterly-test-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so on success pattern names the directory it
    // created.
    if (!mkdtemp(pattern.data()))
        ADD_FAILURE() << "cannot create a temporary directory";
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Restores the owner's permissions on the top directory first, so remove_all can enter and
    // delete it even if a test left it unreadable or unwritable.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
}

void runSql(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    // ASSERT_EQ returns from this function on failure, so the script is not run on a database that
    // did not open.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK) << path;
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "") << "\n" << sql;
    sqlite3_free(message);
    sqlite3_close(db);
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

bool fileExists(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

std::string writeShop(const TempDir& dir, const std::string& name) {
    const std::string path = dir.file(name);
    runSql(path, "CREATE TABLE orders(id INTEGER PRIMARY KEY, customer_id INT REFERENCES customers(id));"
                 "CREATE TABLE customers(id INTEGER PRIMARY KEY, name TEXT);"
                 "CREATE TABLE products(id INTEGER PRIMARY KEY);");
    return path;
}

} // namespace ketterly::test
