#include "schema/SqlScript.h"

#include "sqlite/Connection.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sqlite3.h>
#include <system_error>

namespace ketterly {

namespace fs = std::filesystem;

namespace {

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowered(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), lower);
    return result;
}

// Only `text` is lowered, so `suffix` must be given in lower case. For example, "A.SQL" matches
// ".sql".
bool endsWithIgnoringCase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && lowered(text.substr(text.size() - suffix.size())) == suffix;
}

// The cheap name test comes first; a file-system error makes is_regular_file return false.
bool isSqlFile(const fs::directory_entry& entry) {
    std::error_code error;
    return hasSqlScriptName(entry.path().filename().string()) && entry.is_regular_file(error);
}

// --- A few tokens at the head of a statement, enough to tell its kind. ---

struct Token {
    enum class Kind { end, word, quoted, punctuation } kind = Kind::end;
    std::string text;         // a word as written; a quoted name unquoted
    // A pointer into the statement text; schemaInsert uses it to find where VALUES begins.
    const char* at = nullptr; // where it begins
};

bool isWordCharacter(unsigned char c) {
    // Bytes at or above 0x80 count as word characters, so UTF-8 names lex as one word.
    return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80;
}

// Whitespace and comments from `p` on; the first byte after them.
const char* skipSpaceAndComments(const char* p) {
    for (;;) {
        if (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') {
            ++p;
        } else if (p[0] == '-' && p[1] == '-') {
            // The newline is left in place; the next pass skips it as whitespace.
            while (*p && *p != '\n')
                ++p;
        } else if (p[0] == '/' && p[1] == '*') {
            const char* close = std::strstr(p + 2, "*/");
            p = close ? close + 2 : p + std::strlen(p);
        } else {
            return p;
        }
    }
}

class Lexer {
  public:
    explicit Lexer(const char* p) : p_(p) {}
    Token next() {
        p_ = skipSpaceAndComments(p_);
        Token token;
        token.at = p_;
        const unsigned char c = static_cast<unsigned char>(*p_);
        // At the end of the text the token keeps Kind::end with `at` on the NUL.
        if (c == 0)
            return token;
        if (isWordCharacter(c)) {
            token.kind = Token::Kind::word;
            while (*p_ && isWordCharacter(static_cast<unsigned char>(*p_)))
                token.text += *p_++;
            return token;
        }
        if (c == '"' || c == '\'' || c == '`' || c == '[') {
            const char close = c == '[' ? ']' : static_cast<char>(c);
            token.kind = Token::Kind::quoted;
            ++p_;
            while (*p_) {
                if (*p_ == close) {
                    // A doubled closing quote stands for one character, so "a""b" reads as a"b.
                    // Brackets have no such escape.
                    if (close != ']' && p_[1] == close) {
                        token.text += close;
                        p_ += 2;
                        continue;
                    }
                    ++p_;
                    return token;
                }
                token.text += *p_++;
            }
            // An unterminated quote returns what it read up to the end of the text.
            return token;
        }
        // Any other byte, such as ".", "(" or ",", is a one-character punctuation token.
        token.kind = Token::Kind::punctuation;
        token.text = std::string(1, *p_++);
        return token;
    }

  private:
    const char* p_;
};

bool isWord(const Token& token, std::string_view word) {
    // The word is compared after lowering the token, so callers pass it in lower case.
    return token.kind == Token::Kind::word && lowered(token.text) == word;
}

bool isName(const Token& token) {
    return token.kind == Token::Kind::word || token.kind == Token::Kind::quoted;
}

// The statement's first keyword in capitals, past any EXPLAIN [QUERY PLAN].
std::string firstKeyword(const char* statement) {
    Lexer lexer(statement);
    Token token = lexer.next();
    if (isWord(token, "explain")) {
        token = lexer.next();
        if (isWord(token, "query")) {
            // The word after QUERY is not checked.
            lexer.next(); // PLAN
            token = lexer.next();
        }
    }
    // A quoted or punctuation first token gives an empty keyword, which matches none of run's
    // cases.
    if (token.kind != Token::Kind::word)
        return {};
    std::string word = token.text;
    std::transform(word.begin(), word.end(), word.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    return word;
}

// "CREATE TABLE [IF NOT EXISTS] [main.]sqlite_...": a table SQLite makes itself, as the sqlite3 shell
// writes it (sqlite_sequence, sqlite_stat1, ...), which SQLite refuses to create.
bool createsInternalTable(const char* statement) {
    // For "CREATE TABLE main.sqlite_stat1(...)", the name starts as main; the following "." moves
    // it to sqlite_stat1. Without a dot, as in "sqlite_sequence(", the first name stands. "CREATE
    // TEMP TABLE" fails the second test.
    Lexer lexer(statement);
    if (!isWord(lexer.next(), "create") || !isWord(lexer.next(), "table"))
        return false;
    Token name = lexer.next();
    if (isWord(name, "if")) {
        lexer.next(); // NOT
        lexer.next(); // EXISTS
        name = lexer.next();
    }
    Token after = lexer.next();
    if (after.kind == Token::Kind::punctuation && after.text == ".") {
        name = lexer.next();
    }
    // The name is lowered, so a quoted "SQLITE_X" also counts as internal.
    return isName(name) && lowered(name.text).starts_with("sqlite_");
}

bool createsVirtualTable(const char* statement) {
    Lexer lexer(statement);
    return isWord(lexer.next(), "create") && isWord(lexer.next(), "virtual") && isWord(lexer.next(), "table");
}

// The head of the `.dump` form of a virtual table, "INSERT INTO sqlite_schema(type,name,tbl_name,
// rootpage,sql)VALUES(...)" (sqlite_master in older shells): where VALUES begins, and the places of
// the `type` and `sql` columns.
struct SchemaInsert {
    const char* values = nullptr;
    int typeColumn = -1;
    int sqlColumn = -1;
};

// Only the unqualified or main-qualified schema table is accepted. Both the type and sql columns
// must be listed, in any order.
std::optional<SchemaInsert> schemaInsert(const char* statement) {
    Lexer lexer(statement);
    if (!isWord(lexer.next(), "insert") || !isWord(lexer.next(), "into"))
        return std::nullopt;
    Token name = lexer.next();
    Token token = lexer.next();
    if (token.kind == Token::Kind::punctuation && token.text == ".") {
        if (!isName(name) || lowered(name.text) != "main")
            return std::nullopt;
        name = lexer.next();
        token = lexer.next();
    }
    if (!isName(name) || (lowered(name.text) != "sqlite_schema" && lowered(name.text) != "sqlite_master"))
        return std::nullopt;
    if (token.text != "(")
        return std::nullopt;
    SchemaInsert insert;
    for (int column = 0;; ++column) {
        const Token columnName = lexer.next();
        if (!isName(columnName))
            return std::nullopt;
        if (lowered(columnName.text) == "type")
            insert.typeColumn = column;
        else if (lowered(columnName.text) == "sql")
            insert.sqlColumn = column;
        token = lexer.next();
        if (token.text == ")")
            break;
        if (token.text != ",")
            return std::nullopt;
    }
    const Token values = lexer.next();
    if (!isWord(values, "values") || insert.typeColumn < 0 || insert.sqlColumn < 0)
        return std::nullopt;
    // VALUES(...) is a complete statement in SQLite, so preparing from here evaluates the rows
    // without writing into the schema table.
    insert.values = values.at;
    return insert;
}

// Errors are classified by matching SQLite's message text.
bool isSyntaxError(const std::string& message) {
    return message.find("syntax error") != std::string::npos || message.starts_with("unrecognized token") ||
           message == "incomplete input";
}

void removeDatabase(const std::string& path) {
    std::error_code ignored;
    // Each file is removed if present; a missing file or a failed removal is ignored.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        fs::remove(path + suffix, ignored);
}

// One run of a script into one database.
class Runner {
  public:
    Runner(sqlite3* db, LoadProgress* progress) : db_(db), progress_(progress) {
        // The progress handler runs every 1000 virtual-machine instructions. A non-zero return
        // interrupts the statement, so cancellation takes effect even inside a long statement.
        sqlite3_set_authorizer(db_, &Runner::authorize, this);
        sqlite3_progress_handler(db_, 1000, &Runner::interrupt, this);
    }
    ~Runner() {
        // Both hooks hold `this`, so they are removed here. runSqlScript destroys the Runner
        // before closing the connection.
        sqlite3_set_authorizer(db_, nullptr, nullptr);
        sqlite3_progress_handler(db_, 0, nullptr, nullptr);
    }

    // Runs one file; `done` is how many bytes of the whole script came before it.
    Expected<bool, ScriptError> run(const ScriptFile& script, std::uint64_t done);
    const SkippedStatements& skipped() const { return skipped_; }

  private:
    static int authorize(void* self, int action, const char* first, const char* second, const char*,
                         const char*);
    static int interrupt(void* self) {
        const auto* runner = static_cast<Runner*>(self);
        return runner->progress_ && runner->progress_->isCancelled() ? 1 : 0;
    }
    bool cancelled() const { return progress_ && progress_->isCancelled(); }

    Unexpected<ScriptError> stop(const std::string& message) const {
        // The message carries the file and line of the statement being run; false marks it as not
        // a cancellation.
        return Unexpected{ScriptError{file_ + ", line " + std::to_string(line_) + ": " + message, false}};
    }
    static Unexpected<ScriptError> cancel() { return Unexpected{ScriptError{"Cancelled", true}}; }
    void skip(const std::string& message) {
        // Every skip is counted, but only the first one's place and message are kept.
        if (skipped_.count++ == 0) {
            skipped_.file = file_;
            skipped_.line = line_;
            skipped_.message = message;
        }
    }
    std::string errorMessage() const { return sqlite3_errmsg(db_); }
    std::set<std::string> tableNames() const;
    const char* statementEnd(const char* statement) const;
    // Runs a prepared statement to its end; SQLITE_DONE or the error's code.
    int step(sqlite3_stmt* statement) const;
    std::optional<Expected<const char*, ScriptError>> runSchemaInsert(const char* statement);
    Expected<bool, ScriptError> runVirtualTable(const std::string& sql);

    sqlite3* db_;
    LoadProgress* progress_;
    std::string file_;
    int line_ = 1;
    std::string refusal_; // why the authorizer refused the statement being prepared
    // A statement of the script is being prepared (not one a virtual table runs for itself, such as
    // R*Tree's PRAGMA page_size): its PRAGMAs are ignored and the tables it inserts into noted.
    bool preparing_ = false;
    // Lower-cased, as the authorizer reports them during the latest prepare.
    std::vector<std::string> inserts_; // those tables
    // The tables a virtual table of the `.dump` form made for itself, which the dump fills with
    // their full contents: emptied before the first row goes in.
    std::set<std::string> shadowTables_;
    SkippedStatements skipped_;
};

int Runner::authorize(void* self, int action, const char* first, const char* second, const char*,
                      const char*) {
    auto* runner = static_cast<Runner*>(self);
    // refusal_ lets the caller report this reason instead of SQLite's own authorization error.
    switch (action) {
    case SQLITE_ATTACH:
        runner->refusal_ = "ATTACH is not allowed in an SQL script: it opens another file";
        return SQLITE_DENY;
    case SQLITE_DETACH:
        runner->refusal_ = "DETACH is not allowed in an SQL script";
        return SQLITE_DENY;
    case SQLITE_PRAGMA:
        // Only foreign_keys applies; any other is ignored (journal files, writable_schema, ...).
        return !runner->preparing_ || (first && lowered(first) == "foreign_keys") ? SQLITE_OK : SQLITE_IGNORE;
    case SQLITE_FUNCTION:
        // For SQLITE_FUNCTION the second argument is the function's name.
        if (second && lowered(second) == "load_extension") {
            runner->refusal_ =
                "load_extension() is not allowed in an SQL script: extensions are never loaded";
            return SQLITE_DENY;
        }
        return SQLITE_OK;
    case SQLITE_INSERT:
        // For SQLITE_INSERT the first argument is the table's name.
        if (runner->preparing_ && first)
            runner->inserts_.push_back(lowered(first));
        return SQLITE_OK;
    default:
        return SQLITE_OK;
    }
}

std::set<std::string> Runner::tableNames() const {
    std::set<std::string> names;
    sqlite3_stmt* statement = nullptr;
    // A failed prepare gives an empty set.
    if (sqlite3_prepare_v2(db_, "SELECT name FROM main.sqlite_schema WHERE type = 'table'", -1, &statement,
                           nullptr) != SQLITE_OK)
        return names;
    while (sqlite3_step(statement) == SQLITE_ROW)
        if (const auto* name = sqlite3_column_text(statement, 0))
            names.insert(lowered(reinterpret_cast<const char*>(name)));
    sqlite3_finalize(statement);
    return names;
}

// Where the statement beginning at `statement` ends, as SQLite's own sqlite3_complete() sees
// statements (strings, comments and triggers' BEGIN ... END); for a statement that failed to prepare.
const char* Runner::statementEnd(const char* statement) const {
    // Each semicolon is tried in turn, and the first one that completes the statement wins. In
    // "INSERT INTO t VALUES('a;b');" the semicolon inside the string gives an incomplete piece, so
    // the second one is used. With no complete piece, the statement runs to the end of the text.
    for (const char* semicolon = std::strchr(statement, ';'); semicolon;
         semicolon = std::strchr(semicolon + 1, ';')) {
        const std::string piece(statement, semicolon + 1);
        if (sqlite3_complete(piece.c_str()))
            return semicolon + 1;
    }
    return statement + std::strlen(statement);
}

int Runner::step(sqlite3_stmt* statement) const {
    int code;
    // Rows are stepped through and discarded.
    while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
    }
    return code;
}

Expected<bool, ScriptError> Runner::runVirtualTable(const std::string& sql) {
    // Comparing the table names before and after tells which tables the module created for itself.
    const std::set<std::string> before = tableNames();
    sqlite3_stmt* statement = nullptr;
    refusal_.clear();
    preparing_ = true;
    int code = sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr);
    preparing_ = false;
    if (code == SQLITE_OK && statement)
        code = step(statement);
    const std::string message = errorMessage();
    sqlite3_finalize(statement);
    // Cancellation is checked first, then a refusal, then the SQLite error.
    if (cancelled())
        return cancel();
    if (!refusal_.empty())
        return stop(refusal_);
    if (code != SQLITE_OK && code != SQLITE_DONE)
        return stop(message);
    for (const auto& name : tableNames())
        if (!before.contains(name))
            shadowTables_.insert(name);
    return true;
}

// The `.dump` form of virtual tables, run as the CREATE VIRTUAL TABLE statements it carries: where
// the statement ends, or the reason the run stops. Nothing when `statement` is not of that form.
std::optional<Expected<const char*, ScriptError>> Runner::runSchemaInsert(const char* statement) {
    const auto insert = schemaInsert(statement);
    if (!insert)
        return std::nullopt;
    sqlite3_stmt* values = nullptr;
    const char* end = nullptr;
    refusal_.clear();
    preparing_ = true;
    // `end` points past the VALUES statement, which is where run resumes.
    const int prepared = sqlite3_prepare_v2(db_, insert->values, -1, &values, &end);
    preparing_ = false;
    if (prepared != SQLITE_OK || !values) {
        sqlite3_finalize(values);
        if (!refusal_.empty())
            return Expected<const char*, ScriptError>(stop(refusal_));
        // Any other failure returns nothing, so run prepares the original INSERT and SQLite
        // reports its own error.
        return std::nullopt; // not plain values: it fails as SQLite sees it
    }
    std::vector<std::string> statements;
    bool virtualTables = true;
    int code;
    // All rows are read and the statement finalized before any CREATE runs.
    while ((code = sqlite3_step(values)) == SQLITE_ROW) {
        const auto* type = sqlite3_column_text(values, insert->typeColumn);
        const auto* sql = sqlite3_column_text(values, insert->sqlColumn);
        const std::string text = sql ? reinterpret_cast<const char*>(sql) : "";
        if (!type || lowered(reinterpret_cast<const char*>(type)) != "table" ||
            !createsVirtualTable(text.c_str())) {
            virtualTables = false;
            break;
        }
        statements.push_back(text);
    }
    sqlite3_finalize(values);
    // One row that is not a CREATE VIRTUAL TABLE of type table sends the whole INSERT down the
    // ordinary path.
    if (!virtualTables || code != SQLITE_DONE)
        return std::nullopt;
    for (const auto& sql : statements)
        if (auto created = runVirtualTable(sql); !created)
            return Expected<const char*, ScriptError>(Unexpected{created.error()});
    return Expected<const char*, ScriptError>(end);
}

Expected<bool, ScriptError> Runner::run(const ScriptFile& script, std::uint64_t done) {
    file_ = script.name;
    line_ = 1;
    // A leading three-byte marker is stepped over, so it is neither run nor counted in lines.
    const char* begin = script.text.c_str();
    if (script.text.starts_with("\xEF\xBB\xBF"))
        begin += 3;
    const char* counted = begin; // lines are counted up to here
    const char* p = begin;
    for (;;) {
        // Empty statements (";;") are skipped as SQLite skips them.
        for (p = skipSpaceAndComments(p); *p == ';'; p = skipSpaceAndComments(p + 1)) {
        }
        if (!*p)
            return true;
        // Newlines are counted only since the last statement's start. A statement beginning two
        // lines below the previous start adds 2.
        line_ += static_cast<int>(std::count(counted, p, '\n'));
        counted = p;
        if (progress_)
            progress_->done.store(done + static_cast<std::uint64_t>(p - script.text.c_str()),
                                  std::memory_order_relaxed);
        if (cancelled())
            return cancel();

        const std::string keyword = firstKeyword(p);
        // VACUUM INTO writes another file, so every VACUUM stops the run.
        if (keyword == "VACUUM")
            return stop("VACUUM is not allowed in an SQL script: it can write another file");
        if (keyword == "CREATE" && createsInternalTable(p)) {
            // An internal table is passed over silently and does not count as skipped.
            p = statementEnd(p);
            continue;
        }
        if (keyword == "INSERT") {
            if (auto ran = runSchemaInsert(p)) {
                if (!*ran)
                    return Unexpected{ran->error()};
                p = ran->value();
                continue;
            }
        }

        // A failed schema statement stops the run, since later statements depend on the schema.
        const bool schemaStatement = keyword == "CREATE" || keyword == "ALTER" || keyword == "DROP";
        sqlite3_stmt* statement = nullptr;
        const char* tail = nullptr;
        refusal_.clear();
        inserts_.clear();
        preparing_ = true;
        // Only the first statement is prepared; `tail` points at the rest of the text.
        int code = sqlite3_prepare_v2(db_, p, -1, &statement, &tail);
        preparing_ = false;
        if (code != SQLITE_OK) {
            const std::string message = errorMessage();
            if (cancelled())
                return cancel();
            if (!refusal_.empty())
                return stop(refusal_);
            if (schemaStatement || isSyntaxError(message))
                return stop(message);
            skip(message);
            // After a failed prepare, the end is found with sqlite3_complete, not `tail`.
            p = statementEnd(p);
            continue;
        }
        if (!statement) { // nothing but a semicolon
            p = tail;
            continue;
        }
        for (const auto& table : inserts_)
            if (shadowTables_.erase(table)) {
                std::string quoted;
                for (char c : table)
                    quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
                const std::string empty = "DELETE FROM main.\"" + quoted + "\"";
                // The outcome of the DELETE is not checked.
                sqlite3_exec(db_, empty.c_str(), nullptr, nullptr, nullptr);
            }
        code = step(statement);
        const std::string message = errorMessage();
        sqlite3_finalize(statement);
        if (code != SQLITE_DONE) {
            if (cancelled())
                return cancel();
            // A data statement that fails while running is skipped, and the run continues at
            // `tail`.
            if (schemaStatement)
                return stop(message);
            skip(message);
        }
        p = tail;
    }
}

} // namespace

bool hasSqlScriptName(std::string_view path) {
    return endsWithIgnoringCase(path, ".sql");
}

// Any entry ending in ".swift" (case-sensitive) rules the folder out. Otherwise at least one
// regular .sql file is required. An iteration error ends the scan with what was found so far.
bool isMigrationsFolder(const std::string& folder) {
    std::error_code error;
    bool anySql = false;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.ends_with(".swift"))
            return false;
        anySql = anySql || isSqlFile(*it);
    }
    return anySql;
}

SourceType sourceTypeOfPath(const std::string& path) {
    std::error_code error;
    // A failed directory check counts as not a directory, and the path is then judged by its name
    // alone.
    if (fs::is_directory(path, error))
        return isMigrationsFolder(path) ? SourceType::sqlScript : SourceType::modelsFolder;
    return hasSqlScriptName(path) ? SourceType::sqlScript : SourceType::database;
}

std::string sqlScriptName(const std::string& path) {
    fs::path named(path);
    // Trailing separators are dropped, so "/a/b/" gives "b". The root is its own parent, which
    // ends the loop there.
    while (named.filename().empty() && named.has_parent_path() && named != named.parent_path())
        named = named.parent_path();
    return named.filename().string();
}

std::string SkippedStatements::description() const {
    // With nothing skipped the description is empty.
    if (count == 0)
        return {};
    const std::string where = file + ", line " + std::to_string(line) + ": " + message;
    if (count == 1)
        return "1 statement was skipped (" + where + ")";
    return std::to_string(count) + " statements were skipped (the first: " + where + ")";
}

Expected<std::vector<ScriptFile>, ScriptError> readSqlScript(const std::string& path) {
    const auto failure = [](const std::string& message) { return Unexpected{ScriptError{message, false}}; };
    std::error_code error;
    std::vector<fs::path> files;
    const std::string shownName = sqlScriptName(path);
    if (fs::is_directory(path, error)) {
        for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error))
            if (isSqlFile(*it))
                files.push_back(it->path());
        if (error)
            return failure("Cannot read the folder '" + path + "': " + error.message() + ".");
        // Names are compared byte by byte, so "10_x.sql" sorts before "2_x.sql".
        std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
            return a.filename().string() < b.filename().string();
        });
        if (files.empty())
            return failure("The folder '" + path + "' holds no .sql file.");
    } else {
        files.push_back(path);
    }

    // All sizes are summed before any file is read, so an oversize script is refused without
    // loading any of it.
    std::uint64_t total = 0;
    for (const auto& file : files) {
        const auto size = fs::file_size(file, error);
        if (error)
            return failure("Cannot read '" + file.string() + "': " + error.message() + ".");
        total += size;
    }
    if (total > largestSqlScript)
        return failure("The SQL script " + shownName + " is larger than 1 GiB (" +
                       std::to_string(total / (1024 * 1024)) + " MiB); larger scripts are not opened.");

    std::vector<ScriptFile> scripts;
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        if (!in)
            return failure("Cannot read '" + file.string() + "': " + std::strerror(errno) + ".");
        ScriptFile script{file.filename().string(), {}};
        // The file is read in binary mode, so the text keeps its bytes and line endings exactly.
        script.text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad())
            return failure("Cannot read '" + file.string() + "'.");
        scripts.push_back(std::move(script));
    }
    return scripts;
}

Expected<ScriptOutcome, ScriptError> runSqlScript(const std::vector<ScriptFile>& scripts,
                                                  const std::string& databasePath, LoadProgress* progress) {
    std::error_code error;
    // An existing path is refused, so a script never writes into a file that was already there.
    if (fs::exists(databasePath, error))
        return Unexpected{
            ScriptError{"Cannot run the script into '" + databasePath + "': it exists.", false}};
    // The progress total is the scripts' text bytes, the same measure run reports against.
    std::uint64_t total = 0;
    for (const auto& script : scripts)
        total += script.text.size();
    if (progress) {
        progress->total.store(total, std::memory_order_relaxed);
        progress->done.store(0, std::memory_order_relaxed);
    }

    sqlite::configureLibrary();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(databasePath.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        const std::string message = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        // Opening may already have created files, so they are removed on failure.
        removeDatabase(databasePath);
        return Unexpected{ScriptError{"Cannot create '" + databasePath + "': " + message + ".", false}};
    }
    // Never other files: no extensions, no attached databases, the journal and temporary tables in
    // memory. The file is a scratch copy, so nothing waits for the disk.
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    // This limit adds to the authorizer's refusal of ATTACH.
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_exec(db, "PRAGMA journal_mode=MEMORY; PRAGMA synchronous=OFF; PRAGMA temp_store=MEMORY;", nullptr,
                 nullptr, nullptr);

    Expected<ScriptOutcome, ScriptError> result = ScriptOutcome{};
    {
        // The scoped block makes the Runner remove its hooks before the connection closes.
        Runner runner(db, progress);
        std::uint64_t done = 0;
        for (const auto& script : scripts) {
            // `done` advances by each file's size, so progress keeps rising across files.
            if (auto ran = runner.run(script, done); !ran) {
                result = Unexpected{ran.error()};
                break;
            }
            done += script.text.size();
        }
        // The skipped statements are reported only when the run succeeded.
        if (result)
            result->skipped = runner.skipped();
    }
    // A transaction the script left open keeps what it did.
    if (result && !sqlite3_get_autocommit(db))
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    // A failure to close turns a success into an error, and the file is then removed below.
    if (sqlite3_close(db) != SQLITE_OK && result)
        result = Unexpected{ScriptError{"Cannot write '" + databasePath + "'.", false}};
    if (!result)
        removeDatabase(databasePath);
    else if (progress)
        progress->done.store(total, std::memory_order_relaxed);
    return result;
}

Expected<ScriptOutcome, ScriptError> runSqlScriptAt(const std::string& scriptPath,
                                                    const std::string& databasePath, LoadProgress* progress) {
    auto scripts = readSqlScript(scriptPath);
    if (!scripts)
        return Unexpected{scripts.error()};
    return runSqlScript(*scripts, databasePath, progress);
}

} // namespace ketterly
