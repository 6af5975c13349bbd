#pragma once

// The in-memory description of one opened document: tables, columns, keys, indexes and
// relationships, plus the enumerations and derived helpers the views share.

#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ketterly {

struct Point {
    double x = 0;
    double y = 0;
    auto operator<=>(const Point&) const = default;
};

struct Size {
    double width = 0;
    double height = 0;
    auto operator<=>(const Size&) const = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    auto operator<=>(const Rect&) const = default;
};

enum class ForeignKeyAction { noAction, restrict, setNull, setDefault, cascade };

enum class TableColor { pink, yellow, blue, green };

// Where a document came from: a database file, a folder of Swift model files, or an SQL script (a
// `.sql` file or a migrations folder of them) run into a working copy.
enum class SourceType { database, modelsFolder, sqlScript };

enum class ViewMode { erd, data };

struct ColumnSchema {
    std::string id;
    std::string name;
    std::string type;
    bool isNotNull = false;
    std::optional<std::string> defaultValue;
    bool isPrimaryKey = false;
    std::optional<int> primaryKeyIndex;
    auto operator<=>(const ColumnSchema&) const = default;
};

struct ForeignKeyInfo {
    std::string id;
    std::string fromTable;
    std::string fromColumn;
    std::string toTable;
    std::string toColumn;
    ForeignKeyAction onDelete = ForeignKeyAction::noAction;
    ForeignKeyAction onUpdate = ForeignKeyAction::noAction;
    auto operator<=>(const ForeignKeyInfo&) const = default;
};

struct IndexInfo {
    std::string id;
    std::string name;
    std::vector<std::string> columns;
    bool isUnique = false;
    auto operator<=>(const IndexInfo&) const = default;
};

struct TableSchema {
    std::string id;
    std::string name;
    std::vector<ColumnSchema> columns;
    std::vector<std::string> primaryKeyColumns;
    std::vector<ForeignKeyInfo> foreignKeys;
    std::vector<IndexInfo> indexes;
    TableColor color = TableColor::green;
    Point position;
    auto operator<=>(const TableSchema&) const = default;
};

struct DatabaseSchema {
    std::vector<TableSchema> tables;
    std::vector<ForeignKeyInfo> relationships;
    std::string fileName;
    auto operator<=>(const DatabaseSchema&) const = default;
};

// How the tables of one version of a schema differ from an earlier one's, by table id: added and
// changed (anything but the place differs) in `after`'s order, removed in `before`'s.
struct TableChanges {
    std::vector<std::string> added, changed, removed;
};
TableChanges tableChanges(const DatabaseSchema& before, const DatabaseSchema& after);

// The id of a relationship: fromTable.fromColumn->toTable.toColumn.
std::string foreignKeyId(std::string_view fromTable, std::string_view fromColumn, std::string_view toTable,
                         std::string_view toColumn);

// The only way a schema is built: relationships are every table's keys, table by table.
DatabaseSchema makeSchema(std::vector<TableSchema> tables, std::string fileName);

// The icon name shown beside a column; the first rule that applies wins.
std::string columnIcon(const ColumnSchema& column);

// The tables of `tables`, in order, with a key whose toTable equals `name` exactly.
std::vector<TableSchema> referencingTables(std::string_view name, const std::vector<TableSchema>& tables);

// The first foreign key of `table` whose fromColumn is `columnName`, exactly.
std::optional<ForeignKeyInfo> foreignKeyForColumn(const TableSchema& table, std::string_view columnName);
// Whether a column is the source of one of the table's keys (exact, case-sensitive).
bool isForeignKeyColumn(const TableSchema& table, std::string_view columnName);

enum class Appearance { light, dark };

// sRGB components in 0...1 with an opacity.
struct Rgba {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
    auto operator<=>(const Rgba&) const = default;
};

Rgba fillColor(TableColor color, Appearance appearance);
Rgba headerColor(TableColor color, Appearance appearance);

// Each enumeration has one fixed text per case; building from text accepts exactly those texts.
std::string_view toText(ForeignKeyAction action);
std::string_view toText(TableColor color);
std::string_view toText(ViewMode mode);
std::string_view toText(SourceType source);
template <typename Enum> std::optional<Enum> fromText(std::string_view text);
template <> std::optional<ForeignKeyAction> fromText<ForeignKeyAction>(std::string_view text);
template <> std::optional<TableColor> fromText<TableColor>(std::string_view text);
template <> std::optional<ViewMode> fromText<ViewMode>(std::string_view text);

inline constexpr ForeignKeyAction allForeignKeyActions[] = {
    ForeignKeyAction::noAction, ForeignKeyAction::restrict, ForeignKeyAction::setNull,
    ForeignKeyAction::setDefault, ForeignKeyAction::cascade};
inline constexpr TableColor allTableColors[] = {TableColor::pink, TableColor::yellow, TableColor::blue,
                                                TableColor::green};
inline constexpr ViewMode allViewModes[] = {ViewMode::erd, ViewMode::data};

// What a table colour classifies, in the views' words (English; the views translate them): a
// name such as "Moment/Interval" and a sentence that describes it.
std::string_view classificationName(TableColor color);
std::string_view classificationDescription(TableColor color);

} // namespace ketterly
