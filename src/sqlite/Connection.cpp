/*
 * Wraps libsqlite3's connection and statement handles in move-only owners that release them on
 * destruction, and returns every failure as a SqliteError value inside Result. Connection::open
 * sets the library up once, opens with flags derived from the mode and name kind, then proves the
 * file is readable by stepping a schema query. Each Statement keeps its connection's raw handle so
 * that its errors carry the connection's message. Text read from statements passes through
 * toValidUtf8 unless asked for raw. openForReading chains several open attempts and keeps the
 * first that succeeds.
 */
#include "sqlite/Connection.h"

#include "model/Utf8.h"

#include <filesystem>
#include <mutex>
#include <sqlite3.h>
#include <utility>

namespace ketterly::sqlite {

std::string SqliteError::description() const {
    return "SQLite error " + std::to_string(code) + ": " + message;
}

namespace {

// When open failed before a handle existed, db is null and only the generic text for the code is
// available. A null message also falls back to that text. Either way the result is made valid
// UTF-8 for display.
SqliteError errorOf(sqlite3* db, int code) {
    const char* message = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    return {code, toValidUtf8(message ? message : sqlite3_errstr(code))};
}

} // namespace

void configureLibrary() {
    // std::call_once makes the setup run exactly once even when several threads open their first
    // connections at the same time.
    static std::once_flag once;
    std::call_once(once, [] {
        // SQLite counts the memory it takes under one mutex for the whole process, which every
        // allocation of every connection then takes, whatever thread it works on. Nothing here
        // reads that count. Refused once the library is in use, which changes nothing else.
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    });
}

Result<Connection> Connection::open(const std::string& name, OpenMode mode, NameKind kind) {
    configureLibrary();
    // A connection is only ever used by one thread at a time, so SQLite's own locking is not needed.
    int flags = SQLITE_OPEN_NOMUTEX | (kind == NameKind::uri ? SQLITE_OPEN_URI : 0);
    // Read-only asks for nothing more; otherwise read-write plus create, so a missing file becomes
    // a new empty database.
    flags |= mode == OpenMode::readOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // sqlite3_open_v2 can hand back a handle even when it fails, and the message lives in that
        // handle, so it is read before the close; closing a null handle does nothing.
        SqliteError error = errorOf(db, rc);
        sqlite3_close_v2(db);
        return Unexpected{std::move(error)};
    }
    // Wrapped before the check, so every early return below closes the handle through the
    // destructor.
    Connection connection(db);
    // A connection counts only once it can read: this rejects files that are not databases.
    auto check = connection.prepare("SELECT * FROM sqlite_master LIMIT 1");
    if (!check)
        return Unexpected{check.error()};
    // Only an error rejects the file: an empty database steps straight to done, which yields false
    // and still counts as readable.
    if (auto stepped = check->step(); !stepped)
        return Unexpected{stepped.error()};
    return connection;
}

Connection::Connection(Connection&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        // The handle held until now is closed before this object takes the other's;
        // sqlite3_close_v2 defers the real close while statements of that handle are still
        // unfinalized.
        sqlite3_close_v2(db_);
        db_ = std::exchange(other.db_, nullptr);
    }
    return *this;
}

Connection::~Connection() {
    sqlite3_close_v2(db_);
}

Result<Statement> Connection::prepare(std::string_view sql) const {
    sqlite3_stmt* stmt = nullptr;
    // The length is passed, so the view needs no terminating NUL. Only the first statement in the
    // text is compiled, and any text after it is ignored.
    const int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        // Finalizing a null statement is a harmless no-op, so this is safe when preparation
        // produced none.
        sqlite3_finalize(stmt);
        return Unexpected{errorOf(db_, rc)};
    }
    return Statement(db_, stmt);
}

Result<bool> Connection::execute(std::string_view sql) const {
    // sqlite3_exec needs a NUL-terminated string, which a string_view does not promise. Unlike
    // prepare, it runs every statement in the text in turn and stops at the first error.
    std::string text(sql);
    char* message = nullptr;
    const int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        // The message is allocated by SQLite: it is copied into the error first, then released
        // with sqlite3_free.
        SqliteError error{rc, toValidUtf8(message ? message : sqlite3_errstr(rc))};
        sqlite3_free(message);
        return Unexpected{std::move(error)};
    }
    return true;
}

SqliteError Connection::lastError() const {
    return errorOf(db_, sqlite3_errcode(db_));
}

Statement::Statement(Statement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), stmt_(std::exchange(other.stmt_, nullptr)),
      columnNames_(std::move(other.columnNames_)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        // The statement held until now is finalized before this object takes over the other's
        // handle, statement and cached names.
        sqlite3_finalize(stmt_);
        db_ = std::exchange(other.db_, nullptr);
        stmt_ = std::exchange(other.stmt_, nullptr);
        columnNames_ = std::move(other.columnNames_);
    }
    return *this;
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

SqliteError Statement::error(int code) const {
    return errorOf(db_, code);
}

Result<bool> Statement::bind(int index, std::int64_t value) {
    const int rc = sqlite3_bind_int64(stmt_, index, value);
    if (rc != SQLITE_OK)
        return Unexpected{error(rc)};
    return true;
}

// Any other code, busy or locked included, becomes an error rather than a row or the end.
Result<bool> Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    return Unexpected{error(rc)};
}

Result<bool> Statement::reset() {
    // Rewinds the statement so it can run again. Bindings stay in place. A failure of the latest
    // step is reported here again.
    const int rc = sqlite3_reset(stmt_);
    if (rc != SQLITE_OK)
        return Unexpected{error(rc)};
    return true;
}

int Statement::columnCount() const {
    return sqlite3_column_count(stmt_);
}

std::string Statement::columnName(int column) const {
    const char* name = sqlite3_column_name(stmt_, column);
    return name ? toValidUtf8(name) : std::string();
}

std::optional<int> Statement::columnIndex(std::string_view name) const {
    // Looked up for every row of a pragma: the names are read once per statement.
    if (columnNames_.empty()) {
        const int count = columnCount();
        for (int i = 0; i < count; ++i) {
            const char* columnName = sqlite3_column_name(stmt_, i);
            columnNames_.emplace_back(columnName ? columnName : "");
        }
    }
    for (std::size_t i = 0; i < columnNames_.size(); ++i)
        if (columnNames_[i] == name)
            return static_cast<int>(i);
    return std::nullopt;
}

StorageClass Statement::storageClass(int column) const {
    switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_INTEGER:
        return StorageClass::integer;
    case SQLITE_FLOAT:
        return StorageClass::real;
    case SQLITE_TEXT:
        return StorageClass::text;
    case SQLITE_BLOB:
        return StorageClass::blob;
    default:
        // The default branch covers SQLITE_NULL.
        return StorageClass::null;
    }
}

std::int64_t Statement::integer(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

double Statement::real(int column) const {
    return sqlite3_column_double(stmt_, column);
}

std::optional<std::string> Statement::rawText(int column) const {
    // NULL is checked first so that it gives absent rather than an empty string. The text is
    // fetched before its byte count, and the count keeps any embedded NUL bytes.
    if (isNull(column))
        return std::nullopt;
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    const int length = sqlite3_column_bytes(stmt_, column);
    if (!bytes)
        return std::string();
    return std::string(bytes, static_cast<std::size_t>(length));
}

std::optional<std::string> Statement::text(int column) const {
    auto raw = rawText(column);
    if (raw)
        return toValidUtf8(*raw);
    return raw;
}

std::vector<unsigned char> Statement::blob(int column) const {
    const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(stmt_, column));
    const int length = sqlite3_column_bytes(stmt_, column);
    // A zero-length blob and NULL both come back as a null pointer and so as an empty vector;
    // callers that must tell them apart check isNull.
    if (!bytes)
        return {};
    return std::vector<unsigned char>(bytes, bytes + length);
}

std::optional<std::string> Statement::text(std::string_view name) const {
    if (auto index = columnIndex(name))
        return text(*index);
    return std::nullopt;
}

std::optional<std::string> Statement::rawText(std::string_view name) const {
    if (auto index = columnIndex(name))
        return rawText(*index);
    return std::nullopt;
}

std::optional<std::int64_t> Statement::integer(std::string_view name) const {
    // Unlike integer(int), which reads NULL as 0, NULL here gives absent.
    if (auto index = columnIndex(name); index && !isNull(*index))
        return integer(*index);
    return std::nullopt;
}

std::string quoteIdentifier(std::string_view name) {
    // Example: a"b becomes "a""b".
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string immutableUri(const std::string& path) {
    // Kept: letters, digits, the unreserved and sub-delimiter marks, ":", "@" and "/". Every other
    // byte becomes %XX in uppercase, one byte at a time, so a multibyte UTF-8 character gives
    // several escapes, and "?", "#" and "%" cannot end the path early. Example: /tmp/my db becomes
    // file:/tmp/my%20db?immutable=1.
    static constexpr std::string_view kept = "-._~!$&'()*+,;=:@/";
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(path.size() + 16);
    for (unsigned char c : path) {
        const bool isAlnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (isAlnum || (c != 0 && kept.find(static_cast<char>(c)) != std::string_view::npos)) {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += hex[c >> 4];
            encoded += hex[c & 0xF];
        }
    }
    return "file:" + encoded + "?immutable=1";
}

std::optional<Connection> openForReading(const std::string& path) {
    // A copied write-ahead log may hold committed transactions that the main file lacks yet;
    // immutable=1 would ignore it and show a stale schema, so read through the log first.
    // The copy is ours, so SQLite may create its -shm beside it.
    std::error_code ignored;
    if (std::filesystem::exists(path + "-wal", ignored)) {
        // A failed attempt's error is dropped; the next way is tried instead.
        if (auto connection = Connection::open(path, OpenMode::readOnly))
            return std::move(connection).value();
    }
    // immutable=1 tells SQLite the file cannot change, so it takes no locks and makes no side
    // files.
    if (auto connection = Connection::open(immutableUri(path), OpenMode::readOnly, NameKind::uri))
        return std::move(connection).value();
    if (auto connection = Connection::open(path, OpenMode::readOnly))
        return std::move(connection).value();
    // The last resort uses SQLite's default access, which can create the file when it is missing.
    if (auto connection = Connection::open(path, OpenMode::readWriteCreate))
        return std::move(connection).value();
    return std::nullopt;
}

} // namespace ketterly::sqlite
