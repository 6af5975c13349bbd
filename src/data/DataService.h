#pragma once

// The data browser's access to the rows of one table: it opens the document's database file
// (the working copy) without modifying it, counts a table's rows and reads one page of them at a
// time. It holds nothing but the file's path; the caller creates one per load and runs its reads
// off the UI thread.

#include "data/DatabaseValue.h"
#include "model/DatabaseSchema.h"
#include "model/Expected.h"
#include "sqlite/Connection.h"

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ketterly {

struct DataServiceError {
    enum class Kind { cannotOpenDatabase };
    Kind kind = Kind::cannotOpenDatabase;
    std::string path;

    static DataServiceError cannotOpenDatabase(std::string path);
    // "Cannot open database at '<path>'".
    std::string description() const;
    auto operator<=>(const DataServiceError&) const = default;
};

class DataService {
  public:
    // Rows per page of the data browser.
    static constexpr std::int64_t pageSize = 500;

    explicit DataService(std::string fileURL) : fileURL_(std::move(fileURL)) {}
    const std::string& fileURL() const { return fileURL_; }

    // Opens the file as the schema loader does (immutable and read-only first). A path that is
    // not a file fails at once: the last of those attempts would otherwise create a database there.
    Expected<sqlite::Connection, DataServiceError> openConnection() const;

    // The number of rows of `tableName`; fails with SQLite's error, e.g. for a table that is gone.
    sqlite::Result<std::int64_t> countRows(const sqlite::Connection& connection,
                                           std::string_view tableName) const;

    // Up to `limit` rows from `offset` on, ordered by the first primary-key column or else by
    // rowid, each with one value per entry of `columns` (by storage class) and its id.
    sqlite::Result<std::vector<TableRow>> fetchRows(const sqlite::Connection& connection,
                                                    std::string_view tableName,
                                                    const std::vector<ColumnSchema>& columns,
                                                    std::int64_t limit, std::int64_t offset) const;

    // All the bytes of one blob of a fetched row, which keeps only the first of them (to copy a
    // whole value); absent when that row holds no blob there.
    sqlite::Result<std::optional<std::vector<unsigned char>>>
    fetchBlob(const sqlite::Connection& connection, std::string_view tableName,
              const std::vector<ColumnSchema>& columns, std::string_view columnName,
              std::int64_t rowId) const;

    // A double quote, the name with every double quote doubled, a double quote.
    static std::string quoteIdentifier(std::string_view name);
    static std::string countStatement(std::string_view tableName);
    static std::string fetchStatement(std::string_view tableName, const std::vector<ColumnSchema>& columns);

  private:
    std::string fileURL_;
};

} // namespace ketterly
