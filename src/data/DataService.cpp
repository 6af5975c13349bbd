#include "data/DataService.h"

#include "model/Utf8.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sqlite3.h>

namespace ketterly {

using sqlite::Connection;
using sqlite::Result;
using sqlite::SqliteError;

namespace {

// A page is read through the C interface on the access layer's connection: its Statement copies a
// blob whole, and a value keeps only a blob's first bytes, so a 100 MB blob is never copied.
struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using RawStatement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

Result<RawStatement> prepare(const Connection& connection, const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(connection.handle(), sql.data(), static_cast<int>(sql.size()), &statement,
                           nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return Unexpected{connection.lastError()};
    }
    return RawStatement(statement);
}

// SQLite hands out a NULL pointer for a non-empty value only when it ran out of memory.
SqliteError outOfMemory() {
    return {SQLITE_NOMEM, sqlite3_errstr(SQLITE_NOMEM)};
}

Result<DatabaseValue> readValue(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return DatabaseValue::integer(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT:
        return DatabaseValue::real(sqlite3_column_double(statement, column));
    case SQLITE_TEXT: {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        const auto length = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
        if (!bytes && length > 0)
            return Unexpected{outOfMemory()};
        if (!bytes)
            return DatabaseValue::text({});
        const std::string_view text(bytes, length);
        // Invalid UTF-8 shows as replacement characters; valid text is copied once.
        return DatabaseValue::text(validUtf8Length(text) == length ? std::string(text) : toValidUtf8(text));
    }
    case SQLITE_BLOB: {
        const void* bytes = sqlite3_column_blob(statement, column);
        const auto length = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
        if (!bytes && length > 0)
            return Unexpected{outOfMemory()};
        return DatabaseValue::blob(DatabaseValue::Blob::of(bytes, length));
    }
    default:
        return DatabaseValue::null();
    }
}

// How the statement names the rowid. A table may have an ordinary column called rowid, which then
// hides the rowid under that name; SQLite offers _rowid_ and oid as well, and the first of the
// three that no column takes is used. When all are taken the rowid cannot be named at all.
std::string_view rowidName(const std::vector<ColumnSchema>& columns) {
    for (std::string_view name : {"rowid", "_rowid_", "oid"}) {
        bool taken = false;
        for (const auto& column : columns)
            taken = taken || equalIgnoringAsciiCase(column.name, name);
        if (!taken)
            return name;
    }
    return "rowid";
}

bool isRowidName(std::string_view name) {
    return equalIgnoringAsciiCase(name, "rowid") || equalIgnoringAsciiCase(name, "_rowid_") ||
           equalIgnoringAsciiCase(name, "oid");
}

// The first column, in column order, that belongs to the primary key. A table with only the
// implicit rowid lists "rowid" as its key, so an ordinary column of that name counts as the key;
// ordered by it, rows with equal values could move between pages. A key column named like the
// rowid therefore orders by the rowid itself, which is unique, and is the same order when that
// column is the rowid.
std::optional<std::size_t> orderColumnIndex(const std::vector<ColumnSchema>& columns) {
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].isPrimaryKey)
            return isRowidName(columns[i].name) ? std::nullopt : std::optional<std::size_t>(i);
    return std::nullopt;
}

} // namespace

DataServiceError DataServiceError::cannotOpenDatabase(std::string path) {
    return {Kind::cannotOpenDatabase, std::move(path)};
}

std::string DataServiceError::description() const {
    return "Cannot open database at '" + path + "'";
}

std::string DataService::quoteIdentifier(std::string_view name) {
    return sqlite::quoteIdentifier(name);
}

std::string DataService::countStatement(std::string_view tableName) {
    return "SELECT COUNT(*) FROM " + quoteIdentifier(tableName);
}

std::string DataService::fetchStatement(std::string_view tableName,
                                        const std::vector<ColumnSchema>& columns) {
    const std::string_view rowid = rowidName(columns);
    std::string sql = "    SELECT ";
    sql += rowid;
    sql += " AS _rowid_";
    // A table always has a column; a list without any still makes a statement that runs.
    for (const auto& column : columns) {
        sql += ", ";
        sql += quoteIdentifier(column.name);
    }
    sql += "\n    FROM ";
    sql += quoteIdentifier(tableName);
    sql += "\n    ORDER BY ";
    if (const auto order = orderColumnIndex(columns))
        sql += quoteIdentifier(columns[*order].name);
    else
        sql += rowid;
    sql += "\n    LIMIT ? OFFSET ?";
    return sql;
}

Expected<Connection, DataServiceError> DataService::openConnection() const {
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(fileURL_, ignored))
        return Unexpected{DataServiceError::cannotOpenDatabase(fileURL_)};
    auto connection = sqlite::openForReading(fileURL_);
    if (!connection)
        return Unexpected{DataServiceError::cannotOpenDatabase(fileURL_)};
    return std::move(*connection);
}

Result<std::int64_t> DataService::countRows(const Connection& connection, std::string_view tableName) const {
    auto statement = connection.prepare(countStatement(tableName));
    if (!statement)
        return Unexpected{statement.error()};
    auto row = statement->step();
    if (!row)
        return Unexpected{row.error()};
    if (!row.value() || statement->isNull(0))
        return std::int64_t{0};
    return statement->integer(0);
}

Result<std::vector<TableRow>> DataService::fetchRows(const Connection& connection, std::string_view tableName,
                                                     const std::vector<ColumnSchema>& columns,
                                                     std::int64_t limit, std::int64_t offset) const {
    auto prepared = prepare(connection, fetchStatement(tableName, columns));
    if (!prepared)
        return Unexpected{prepared.error()};
    sqlite3_stmt* statement = prepared->get();
    if (sqlite3_bind_int64(statement, 1, limit) != SQLITE_OK ||
        sqlite3_bind_int64(statement, 2, offset) != SQLITE_OK)
        return Unexpected{connection.lastError()};

    // Result columns are read by position: the rowid first, then the columns in order. (By name,
    // a column called _rowid_ would read the rowid.) A name listed twice keeps its first value.
    std::vector<std::size_t> distinct;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        bool seen = false;
        for (std::size_t k : distinct)
            seen = seen || columns[k].name == columns[i].name;
        if (!seen)
            distinct.push_back(i);
    }
    const auto orderColumn = orderColumnIndex(columns);

    std::vector<TableRow> rows;
    if (limit > 0)
        rows.reserve(static_cast<std::size_t>(std::min(limit, pageSize)));
    for (;;) {
        const int rc = sqlite3_step(statement);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            return Unexpected{connection.lastError()};
        TableRow row;
        row.values.reserve(distinct.size());
        for (std::size_t i : distinct) {
            auto value = readValue(statement, static_cast<int>(i) + 1);
            if (!value)
                return Unexpected{value.error()};
            row.values.append(columns[i].name, std::move(value).value());
        }
        // A view, or anything else without a rowid, falls back to its key and then to the row's
        // place in the table's order, so that ids stay distinct from one page to the next.
        if (sqlite3_column_type(statement, 0) != SQLITE_NULL)
            row.id = sqlite3_column_int64(statement, 0);
        else if (orderColumn &&
                 sqlite3_column_type(statement, static_cast<int>(*orderColumn) + 1) != SQLITE_NULL)
            row.id = sqlite3_column_int64(statement, static_cast<int>(*orderColumn) + 1);
        else
            row.id = std::max<std::int64_t>(offset, 0) + static_cast<std::int64_t>(rows.size()) + 1;
        rows.push_back(std::move(row));
    }
    return rows;
}

Result<std::optional<std::vector<unsigned char>>>
DataService::fetchBlob(const Connection& connection, std::string_view tableName,
                       const std::vector<ColumnSchema>& columns, std::string_view columnName,
                       std::int64_t rowId) const {
    const std::string sql = "SELECT " + quoteIdentifier(columnName) + " FROM " + quoteIdentifier(tableName) +
                            " WHERE " + std::string(rowidName(columns)) + " = ?";
    auto prepared = prepare(connection, sql);
    if (!prepared)
        return Unexpected{prepared.error()};
    sqlite3_stmt* statement = prepared->get();
    if (sqlite3_bind_int64(statement, 1, rowId) != SQLITE_OK)
        return Unexpected{connection.lastError()};
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_DONE)
        return std::optional<std::vector<unsigned char>>();
    if (rc != SQLITE_ROW)
        return Unexpected{connection.lastError()};
    if (sqlite3_column_type(statement, 0) != SQLITE_BLOB)
        return std::optional<std::vector<unsigned char>>();
    const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement, 0));
    const auto length = static_cast<std::size_t>(sqlite3_column_bytes(statement, 0));
    if (!bytes && length > 0)
        return Unexpected{outOfMemory()};
    return std::optional<std::vector<unsigned char>>(std::vector<unsigned char>(bytes, bytes + length));
}

} // namespace ketterly
