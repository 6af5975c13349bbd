#pragma once

// The data browser's benchmark database, written with the sqlite3 C API: two tables of the same
// generated rows (ids, a customer key, names, e-mail addresses, amounts, quantities, times, notes
// that are NULL one time in three, and 16-byte blobs), the same on every run. `orders` has an index on its
// customer key, as a table with a foreign key usually has, which SQLite counts rows by; `events` has none, so
// counting walks the whole table.

#include "GeneratedDatabase.h"
#include "model/DatabaseSchema.h"

#include <string>
#include <vector>

namespace ketterly::bench {

inline const char* const indexedTable = "orders";
inline const char* const plainTable = "events";

// The columns as the schema loader reads them, which the data browser already has when it
// loads a table's rows.
inline std::vector<ColumnSchema> generatedRowColumns() {
    const char* const names[][2] = {
        {"id", "INTEGER"},      {"customer_id", "INTEGER"}, {"name", "TEXT"},
        {"email", "TEXT"},      {"amount", "REAL"},         {"quantity", "INTEGER"},
        {"created_at", "TEXT"}, {"note", "TEXT"},           {"payload", "BLOB"}};
    std::vector<ColumnSchema> columns;
    for (const auto& [name, type] : names) {
        ColumnSchema column;
        column.id = column.name = name;
        column.type = type;
        column.isPrimaryKey = column.name == "id";
        if (column.isPrimaryKey)
            column.primaryKeyIndex = 0;
        columns.push_back(column);
    }
    return columns;
}

inline void writeRowsDatabase(const std::string& path, long long rows) {
    std::remove(path.c_str());
    detail::Database db(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    const std::string columns = "(id INTEGER PRIMARY KEY, customer_id INTEGER NOT NULL, name TEXT NOT NULL,"
                                " email TEXT, amount REAL, quantity INTEGER, created_at TEXT, note TEXT,"
                                " payload BLOB)";
    const std::string select =
        "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < " + std::to_string(rows) +
        ") SELECT i, (i * 7919) % 50000, 'Customer ' || (i % 9973), 'user' || i || '@example.com',"
        " round((i % 100000) / 7.0, 2), i % 17, strftime('%Y-%m-%d %H:%M:%S', 1600000000 + i * 37, "
        "'unixepoch'),"
        " CASE WHEN i % 3 = 0 THEN NULL ELSE printf('Note %08X', (i * 2654435761) % 4294967296) END,"
        " CAST(printf('%016d', i * 48271) AS BLOB) FROM k";
    detail::run(db.get(), std::string("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN;") +
                              "CREATE TABLE " + indexedTable + columns + ";" + "CREATE TABLE " + plainTable +
                              columns + ";" + "INSERT INTO " + indexedTable + " " + select + ";" +
                              "INSERT INTO " + plainTable + " SELECT * FROM " + indexedTable + ";" +
                              "CREATE INDEX orders_customer ON " + indexedTable + "(customer_id); COMMIT;");
}

} // namespace ketterly::bench
