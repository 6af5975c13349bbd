/*
 * Builds the in-memory schema and answers questions about it. makeSchema gathers every table's
 * foreign keys into the schema's relationships. tableChanges compares two schemas table by table
 * through matchByKey. The per-column helpers pick an icon and look up foreign keys by source
 * column. Enumerations map to fixed texts and back through caseForText. Table colours index two
 * arrays by the colour's integer value, so those arrays must list their entries in TableColor's
 * case order.
 */
#include "model/DatabaseSchema.h"

#include "model/EnumText.h"
#include "model/SchemaDifference.h"
#include "model/Utf8.h"

#include <algorithm>
#include <array>
#include <utility>

namespace ketterly {

TableChanges tableChanges(const DatabaseSchema& before, const DatabaseSchema& after) {
    // Compares every field except id, which is the match key, and position, so a table that was
    // only dragged elsewhere is not reported as changed, while a recoloured one is.
    const auto sameDefinition = [](const TableSchema& a, const TableSchema& b) {
        return a.name == b.name && a.columns == b.columns && a.primaryKeyColumns == b.primaryKeyColumns &&
               a.foreignKeys == b.foreignKeys && a.indexes == b.indexes && a.color == b.color;
    };
    TableChanges changes;
    // Matched as the difference of two schemas matches its tables (SchemaDifference), by id; a
    // repeated id counts as another table added or removed.
    matchByKey(
        before.tables, after.tables, [](const TableSchema& table) -> const std::string& { return table.id; },
        [&](const TableSchema& table) { changes.added.push_back(table.id); },
        [&](const TableSchema& earlier, const TableSchema& later) {
            // Ids go in `after`'s order. For example, before [a, b] and after [b, c, c]: b is
            // compared, c is added twice because repeats count, and a is removed.
            if (!sameDefinition(earlier, later))
                changes.changed.push_back(later.id);
        },
        [&](const TableSchema& table) { changes.removed.push_back(table.id); }, true);
    return changes;
}

std::string foreignKeyId(std::string_view fromTable, std::string_view fromColumn, std::string_view toTable,
                         std::string_view toColumn) {
    std::string id;
    // The 4 extra characters are the two "." and the "->". For example, "orders", "userId",
    // "users", "id" gives "orders.userId->users.id", 23 characters.
    id.reserve(fromTable.size() + fromColumn.size() + toTable.size() + toColumn.size() + 4);
    id.append(fromTable)
        .append(".")
        .append(fromColumn)
        .append("->")
        .append(toTable)
        .append(".")
        .append(toColumn);
    return id;
}

DatabaseSchema makeSchema(std::vector<TableSchema> tables, std::string fileName) {
    DatabaseSchema schema;
    // The keys must be copied while `tables` still holds the tables, before it is moved into the
    // schema. They come in table order and, within a table, in key order.
    for (const auto& table : tables)
        schema.relationships.insert(schema.relationships.end(), table.foreignKeys.begin(),
                                    table.foreignKeys.end());
    schema.tables = std::move(tables);
    schema.fileName = std::move(fileName);
    return schema;
}

std::string columnIcon(const ColumnSchema& column) {
    // This is checked before the type, so an integer primary key shows the key icon rather than
    // "number".
    if (column.isPrimaryKey)
        return "key.fill";
    // Compared in lower case, ASCII only: std::toupper would follow the locale Qt sets at start.
    const std::string type = toLowerAscii(column.type);
    const auto contains = [&](std::initializer_list<std::string_view> needles) {
        return std::any_of(needles.begin(), needles.end(),
                           [&](std::string_view needle) { return type.find(needle) != std::string::npos; });
    };
    // Types match by substring, in this order. For example, "BIGINT" and "tinyint(1)" both give
    // "number" before "bool" is tried, "TIMESTAMP" gives "calendar", and an empty type falls
    // through to the question mark.
    if (contains({"int"}))
        return "number";
    if (contains({"text", "varchar", "char"}))
        return "textformat";
    if (contains({"real", "float", "double"}))
        return "function";
    if (contains({"blob"}))
        return "doc.fill";
    if (contains({"date", "time"}))
        return "calendar";
    if (contains({"bool"}))
        return "checkmark.square";
    return "questionmark.circle";
}

std::vector<TableSchema> referencingTables(std::string_view name, const std::vector<TableSchema>& tables) {
    std::vector<TableSchema> result;
    for (const auto& table : tables) {
        // Each table is added at most once, however many of its keys point at `name`. A table
        // whose key points at itself is included, and the result holds copies of the tables.
        if (std::any_of(table.foreignKeys.begin(), table.foreignKeys.end(),
                        [&](const ForeignKeyInfo& key) { return key.toTable == name; }))
            result.push_back(table);
    }
    return result;
}

std::optional<ForeignKeyInfo> foreignKeyForColumn(const TableSchema& table, std::string_view columnName) {
    // Returns a copy of the first matching key in declaration order. If a column starts several
    // keys, the later ones are not returned.
    for (const auto& key : table.foreignKeys)
        if (key.fromColumn == columnName)
            return key;
    return std::nullopt;
}

bool isForeignKeyColumn(const TableSchema& table, std::string_view columnName) {
    return std::any_of(table.foreignKeys.begin(), table.foreignKeys.end(),
                       [&](const ForeignKeyInfo& key) { return key.fromColumn == columnName; });
}

namespace {

struct ColorPair {
    // Each colour has one fill and one header colour for each appearance. Each entry below gives
    // only red, green and blue, so its alpha keeps the default of 1.
    Rgba fillLight, fillDark, headerLight, headerDark;
};

const ColorPair& colorsOf(TableColor color) {
    static const std::array<ColorPair, 4> table = {{
        {{0.973, 0.733, 0.851}, {0.761, 0.094, 0.357}, {0.914, 0.518, 0.686}, {0.608, 0.075, 0.286}},
        {{1.0, 0.961, 0.616}, {0.976, 0.659, 0.145}, {0.957, 0.847, 0.369}, {0.780, 0.527, 0.116}},
        {{0.565, 0.792, 0.976}, {0.098, 0.463, 0.824}, {0.361, 0.624, 0.906}, {0.078, 0.370, 0.659}},
        {{0.647, 0.839, 0.655}, {0.220, 0.557, 0.235}, {0.455, 0.714, 0.463}, {0.176, 0.446, 0.188}},
    }};
    // The cast relies on TableColor's cases being numbered from zero in the array's row order:
    // pink, yellow, blue, green.
    return table[static_cast<std::size_t>(color)];
}

} // namespace

Rgba fillColor(TableColor color, Appearance appearance) {
    const auto& pair = colorsOf(color);
    // Any appearance other than dark gets the light colour.
    return appearance == Appearance::dark ? pair.fillDark : pair.fillLight;
}

Rgba headerColor(TableColor color, Appearance appearance) {
    const auto& pair = colorsOf(color);
    return appearance == Appearance::dark ? pair.headerDark : pair.headerLight;
}

std::string_view toText(ForeignKeyAction action) {
    switch (action) {
    case ForeignKeyAction::noAction:
        return "NO ACTION";
    case ForeignKeyAction::restrict:
        return "RESTRICT";
    case ForeignKeyAction::setNull:
        return "SET NULL";
    case ForeignKeyAction::setDefault:
        return "SET DEFAULT";
    case ForeignKeyAction::cascade:
        return "CASCADE";
    }
    // This is reached only for a value outside the listed cases, and returns an empty view.
    return {};
}

std::string_view toText(TableColor color) {
    switch (color) {
    case TableColor::pink:
        return "pink";
    case TableColor::yellow:
        return "yellow";
    case TableColor::blue:
        return "blue";
    case TableColor::green:
        return "green";
    }
    return {};
}

namespace {

struct Classification {
    std::string_view name;
    std::string_view description;
};

// Indexed by TableColor.
constexpr Classification classifications[] = {
    {"Moment/Interval", "Represents a moment or interval of time - transactions, events, activities"},
    {"Role", "A way of participating in an activity - roles played by entities"},
    {"Description", "Catalog-entry descriptions that classify or label objects"},
    {"Party/Place/Thing", "Tangible, uniquely identifiable things - people, places, objects"},
};

} // namespace

std::string_view classificationName(TableColor color) {
    // The cast indexes the classifications array by TableColor's case order, as in colorsOf.
    return classifications[static_cast<std::size_t>(color)].name;
}

std::string_view classificationDescription(TableColor color) {
    return classifications[static_cast<std::size_t>(color)].description;
}

std::string_view toText(ViewMode mode) {
    // Every mode other than erd is shown as "Data".
    return mode == ViewMode::erd ? "ERD" : "Data";
}

std::string_view toText(SourceType source) {
    switch (source) {
    case SourceType::database:
        return "database";
    case SourceType::modelsFolder:
        return "modelsFolder";
    case SourceType::sqlScript:
        return "sqlScript";
    }
    // A value outside the listed cases falls back to "database".
    return "database";
}

template <> std::optional<ForeignKeyAction> fromText<ForeignKeyAction>(std::string_view text) {
    // Matching is exact and case-sensitive against toText. For example, "CASCADE" gives cascade,
    // but "cascade" or "NO_ACTION" give nullopt.
    return caseForText(allForeignKeyActions, text);
}
template <> std::optional<TableColor> fromText<TableColor>(std::string_view text) {
    return caseForText(allTableColors, text);
}
template <> std::optional<ViewMode> fromText<ViewMode>(std::string_view text) {
    return caseForText(allViewModes, text);
}

} // namespace ketterly
