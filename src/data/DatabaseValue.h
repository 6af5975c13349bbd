#pragma once

// The data browser's values: one value as SQLite stores it, one fetched row, what the grid has
// selected, and the readings of a value the views share (display text, date, referenced key).

#include "model/DatabaseSchema.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace ketterly {

// A point in time: seconds since 1970-01-01 00:00:00 UTC, fractions kept.
using Instant = std::chrono::sys_time<std::chrono::duration<double>>;

// How many bytes of a blob a value keeps. The views show at most the first 256 and the size; a
// blob of 100 MB must not be copied into every page that holds it.
inline constexpr std::size_t blobHeadLimit = 4096;

class DatabaseValue {
  public:
    enum class Kind { integer, real, text, blob, null };

    // A blob's size and its first bytes: all of them when it has at most blobHeadLimit.
    struct Blob {
        std::vector<unsigned char> head;
        std::int64_t byteCount = 0;
        // A hash of all the bytes, so that two large blobs with equal heads but different tails
        // are told apart without keeping their tails.
        std::uint64_t digest = 0;

        static Blob of(const void* bytes, std::size_t count);
        static Blob of(const std::vector<unsigned char>& bytes) { return of(bytes.data(), bytes.size()); }
        bool isComplete() const { return head.size() == static_cast<std::size_t>(byteCount); }
        bool operator==(const Blob&) const = default;
    };

    DatabaseValue() = default; // null

    static DatabaseValue integer(std::int64_t value) {
        return DatabaseValue(Storage(std::in_place_index<0>, value));
    }
    static DatabaseValue real(double value) { return DatabaseValue(Storage(std::in_place_index<1>, value)); }
    static DatabaseValue text(std::string value) {
        return DatabaseValue(Storage(std::in_place_index<2>, std::move(value)));
    }
    static DatabaseValue blob(Blob value) {
        return DatabaseValue(Storage(std::in_place_index<3>, std::move(value)));
    }
    static DatabaseValue blob(const std::vector<unsigned char>& bytes) { return blob(Blob::of(bytes)); }
    static DatabaseValue null() { return DatabaseValue(); }

    Kind kind() const { return static_cast<Kind>(storage_.index()); }
    bool isNull() const { return kind() == Kind::null; }

    // The payload when the value is of that kind, otherwise nullptr.
    const std::int64_t* asInteger() const { return std::get_if<0>(&storage_); }
    const double* asReal() const { return std::get_if<1>(&storage_); }
    const std::string* asText() const { return std::get_if<2>(&storage_); }
    const Blob* asBlob() const { return std::get_if<3>(&storage_); }

    // Same kind and equal payloads: reals by floating-point equality (a NaN equals nothing),
    // and an integer never equals a real.
    bool operator==(const DatabaseValue&) const = default;

  private:
    struct Null {
        bool operator==(const Null&) const = default;
    };
    using Storage = std::variant<std::int64_t, double, std::string, Blob, Null>;
    explicit DatabaseValue(Storage storage) : storage_(std::move(storage)) {}
    Storage storage_{std::in_place_index<4>};
};

// Agrees with equality: 0.0 and -0.0 hash alike.
std::size_t hashValue(const DatabaseValue& value);

// A row's values by column name, kept in column order.
class ValueMap {
  public:
    using Entry = std::pair<std::string, DatabaseValue>;

    ValueMap() = default;
    ValueMap(std::initializer_list<Entry> entries);

    // The value of `name`, or nullptr when the map has no such key.
    const DatabaseValue* find(std::string_view name) const;
    bool contains(std::string_view name) const { return find(name) != nullptr; }
    // Sets the value of `name`, replacing one already there.
    void set(std::string name, DatabaseValue value);
    // Adds an entry without looking for `name` first: for a caller that knows the name is new.
    void append(std::string name, DatabaseValue value) {
        entries_.emplace_back(std::move(name), std::move(value));
    }
    void reserve(std::size_t count) { entries_.reserve(count); }

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

    // Equal as maps: the same keys with equal values, whatever their order.
    bool operator==(const ValueMap& other) const;

  private:
    std::vector<Entry> entries_;
};

struct TableRow {
    std::int64_t id = 0;
    ValueMap values;

    // The value of `column`; a row without that column holds null there.
    const DatabaseValue& value(std::string_view column) const;
    bool operator==(const TableRow&) const = default;
};

class DataGridSelection {
  public:
    enum class Kind { row, cell, none };

    DataGridSelection() = default; // none
    static DataGridSelection row(std::int64_t rowId) { return {Kind::row, rowId, {}}; }
    static DataGridSelection cell(std::int64_t rowId, std::string column) {
        return {Kind::cell, rowId, std::move(column)};
    }
    static DataGridSelection none() { return {}; }

    Kind kind() const { return kind_; }
    // The selected row's id; absent for none.
    std::optional<std::int64_t> rowId() const {
        return kind_ == Kind::none ? std::nullopt : std::optional<std::int64_t>(rowId_);
    }
    // The cell's column; empty unless the selection is a cell.
    const std::string& column() const { return column_; }

    bool operator==(const DataGridSelection&) const = default;

  private:
    DataGridSelection(Kind kind, std::int64_t rowId, std::string column)
        : kind_(kind), rowId_(rowId), column_(std::move(column)) {}
    Kind kind_ = Kind::none;
    std::int64_t rowId_ = 0;
    std::string column_;
};

// How a value is written in the grid, the search and the record form: integers in decimal, reals
// as "%.1f" when whole and "%.6g" otherwise (always with a "."), texts as they are, blobs as
// "<N bytes>", null as "NULL".
std::string displayText(const DatabaseValue& value);
void appendDisplayText(std::string& out, const DatabaseValue& value);

// The value read as a moment: integers from 1 to 4102444799 and reals above 0 and below
// 4102444800 as seconds since 1970 (UTC), texts in one of six date layouts in the local time zone.
std::optional<Instant> dateValue(const DatabaseValue& value);

// The value as a 64-bit integer key, as a foreign key refers to a row: an integer itself, a finite
// real within range truncated toward zero, a text that is wholly an optional sign and decimal
// digits that fit; nothing else.
std::optional<std::int64_t> referencedValue(const DatabaseValue& value);

} // namespace ketterly

template <> struct std::hash<ketterly::DatabaseValue> {
    std::size_t operator()(const ketterly::DatabaseValue& value) const { return ketterly::hashValue(value); }
};
