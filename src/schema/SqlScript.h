#pragma once

// SQL scripts as documents: a file whose name ends in ".sql" (any letter case), or a migrations
// folder (a folder with `.sql` files and no `.swift` file directly in it), whose `.sql` files taken
// in byte order of their names make one script. The script (UTF-8, a byte order mark ignored) is
// run statement by statement into a new database file, which then serves as the working copy.
//
// It runs under an SQLite authorizer: ATTACH, DETACH, VACUUM and load_extension() are refused,
// extension loading is never enabled, and PRAGMAs other than foreign_keys are ignored, so no
// statement can create, read or write a file but the new database. writable_schema is never turned
// on: the `.dump` form of a virtual table (an INSERT of a CREATE VIRTUAL TABLE statement into
// sqlite_schema or sqlite_master) is run as the statement it carries. The lines the sqlite3 shell
// writes for the tables SQLite makes itself (CREATE TABLE sqlite_sequence, sqlite_stat1, ...) are
// skipped.
//
// A statement that does not parse, a refused one, or a schema statement (CREATE, ALTER, DROP) that
// fails stops the run with "NAME, line N: message". Any other failing statement (a row that breaks
// a constraint, a trigger calling a function only the script's application had) is skipped and
// counted.

#include "model/DatabaseSchema.h"
#include "model/Expected.h"
#include "model/LoadProgress.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ketterly {

// Scripts larger than this (all files of a migrations folder together) are refused: 1 GiB.
inline constexpr std::uint64_t largestSqlScript = std::uint64_t(1) << 30;

// Whether `path` names an SQL script file: it ends in ".sql", any letter case.
bool hasSqlScriptName(std::string_view path);
// Whether `folder` holds `.sql` files and no `.swift` file directly in it.
bool isMigrationsFolder(const std::string& folder);
// What opening `path` loads: a migrations folder or an SQL file is an SQL script, any other folder
// a models folder, anything else a database.
SourceType sourceTypeOfPath(const std::string& path);

// The name a script is shown by: the file's or the folder's name ("migrations" for "a/migrations/").
std::string sqlScriptName(const std::string& path);

// One file of a script: the name errors cite, and its text.
struct ScriptFile {
    std::string name;
    std::string text;
};

// The statements skipped because they failed, and where the first one was.
struct SkippedStatements {
    std::size_t count = 0;
    std::string file;
    int line = 0;
    std::string message;

    // "1 statement was skipped (shop.sql, line 4: UNIQUE constraint failed: t.id)", or "12
    // statements were skipped (the first: ...)"; empty when none was.
    std::string description() const;
};

struct ScriptError {
    std::string message; // the whole text shown, e.g. "shop.sql, line 3: near "x": syntax error"
    bool cancelled = false;
    std::string description() const { return message; }
};

struct ScriptOutcome {
    SkippedStatements skipped;
};

// Reads the script at `path` (a file, or a migrations folder's `.sql` files in byte order of their
// names), refusing one larger than largestSqlScript.
Expected<std::vector<ScriptFile>, ScriptError> readSqlScript(const std::string& path);

// Runs `scripts` into a new database at `databasePath`, which must not exist yet. On failure or
// cancellation (through `progress`, which also hears how many bytes of the script have run) the
// new file is removed again.
Expected<ScriptOutcome, ScriptError> runSqlScript(const std::vector<ScriptFile>& scripts,
                                                  const std::string& databasePath,
                                                  LoadProgress* progress = nullptr);

// Both: reads the script at `scriptPath` and runs it into `databasePath`.
Expected<ScriptOutcome, ScriptError> runSqlScriptAt(const std::string& scriptPath,
                                                    const std::string& databasePath,
                                                    LoadProgress* progress = nullptr);

} // namespace ketterly
