/*
 * Compares two schemas. diffSchemas matches tables by name through matchByKey and keeps only the
 * tables whose diffTables result is not empty. diffTables compares matched columns field by field,
 * and foreign keys and indexes through compareItems. changeMarks then turns a difference into
 * per-table marks holding column positions in the new schema.
 */
#include "model/SchemaDifference.h"

namespace ketterly {

namespace {

// These key functions return references because matchByKey keeps string_views of the keys. A
// function returning a string by value would leave those views dangling.
const std::string& nameOf(const TableSchema& table) {
    return table.name;
}
const std::string& columnNameOf(const ColumnSchema& column) {
    return column.name;
}
const std::string& keyIdOf(const ForeignKeyInfo& key) {
    return key.id;
}
const std::string& indexNameOf(const IndexInfo& index) {
    return index.name;
}

// The name is not compared because it is the match key. For example, INTEGER NOT NULL becoming
// TEXT gives ["type", "isNotNull"].
std::vector<std::string> changedFields(const ColumnSchema& before, const ColumnSchema& after) {
    std::vector<std::string> fields;
    if (before.type != after.type)
        fields.emplace_back("type");
    if (before.isNotNull != after.isNotNull)
        fields.emplace_back("isNotNull");
    if (before.defaultValue != after.defaultValue)
        fields.emplace_back("defaultValue");
    if (before.isPrimaryKey != after.isPrimaryKey)
        fields.emplace_back("isPrimaryKey");
    if (before.primaryKeyIndex != after.primaryKeyIndex)
        fields.emplace_back("primaryKeyIndex");
    return fields;
}

// Names of the items only in `after`, only in `before`, and in both but differing by `differ`.
template <typename Item, typename KeyOf, typename Differ>
void compareItems(const std::vector<Item>& before, const std::vector<Item>& after, KeyOf keyOf,
                  std::vector<std::string>& added, std::vector<std::string>& removed,
                  std::vector<std::string>& changed, Differ differ) {
    // repeatsCount is left false here, so only the first item of each key is reported.
    matchByKey(
        before, after, keyOf, [&](const Item& item) { added.push_back(keyOf(item)); },
        [&](const Item& earlier, const Item& later) {
            if (differ(earlier, later))
                changed.push_back(keyOf(later));
        },
        [&](const Item& item) { removed.push_back(keyOf(item)); });
}

TableDifference diffTables(const TableSchema& before, const TableSchema& after) {
    TableDifference difference;
    difference.name = after.name;
    matchByKey(
        before.columns, after.columns, columnNameOf,
        [&](const ColumnSchema& column) { difference.columnsAdded.push_back(column.name); },
        [&](const ColumnSchema& earlier, const ColumnSchema& later) {
            auto fields = changedFields(earlier, later);
            if (!fields.empty())
                difference.columnsChanged.push_back({later.name, std::move(fields)});
        },
        [&](const ColumnSchema& column) { difference.columnsRemoved.push_back(column.name); });
    // The comparison is order-sensitive, so [a, b] against [b, a] counts as a primary-key change.
    difference.primaryKeyChanged = before.primaryKeyColumns != after.primaryKeyColumns;
    compareItems(before.foreignKeys, after.foreignKeys, keyIdOf, difference.foreignKeysAdded,
                 difference.foreignKeysRemoved, difference.foreignKeysChanged,
                 [](const ForeignKeyInfo& a, const ForeignKeyInfo& b) {
                     // Only the actions are compared. A key whose endpoints change gets another id
                     // when built by foreignKeyId, so it shows as one key removed and another
                     // added.
                     return a.onDelete != b.onDelete || a.onUpdate != b.onUpdate;
                 });
    compareItems(before.indexes, after.indexes, indexNameOf, difference.indexesAdded,
                 difference.indexesRemoved, difference.indexesChanged,
                 [](const IndexInfo& a, const IndexInfo& b) {
                     return a.columns != b.columns || a.isUnique != b.isUnique;
                 });
    return difference;
}

} // namespace

bool TableDifference::isEmpty() const {
    return columnsAdded.empty() && columnsRemoved.empty() && columnsChanged.empty() && !primaryKeyChanged &&
           foreignKeysAdded.empty() && foreignKeysRemoved.empty() && foreignKeysChanged.empty() &&
           indexesAdded.empty() && indexesRemoved.empty() && indexesChanged.empty();
}

SchemaDifference diffSchemas(const DatabaseSchema& oldSchema, const DatabaseSchema& newSchema) {
    SchemaDifference difference;
    matchByKey(
        oldSchema.tables, newSchema.tables, nameOf,
        [&](const TableSchema& table) { difference.tablesAdded.push_back(table.name); },
        [&](const TableSchema& earlier, const TableSchema& later) {
            TableDifference table = diffTables(earlier, later);
            // A table that was only renamed never reaches this point; it appears once as removed
            // and once as added.
            if (!table.isEmpty())
                difference.tablesChanged.push_back(std::move(table));
        },
        [&](const TableSchema& table) { difference.tablesRemoved.push_back(table.name); });
    return difference;
}

std::unordered_map<std::string, TableChangeMarks> changeMarks(const SchemaDifference& difference,
                                                              const DatabaseSchema& newSchema) {
    std::unordered_map<std::string_view, const TableSchema*> tables;
    // emplace keeps the first table of each name, and the string_view keys point into newSchema,
    // which must outlive the map.
    for (const auto& table : newSchema.tables)
        tables.emplace(table.name, &table);
    std::unordered_map<std::string, TableChangeMarks> marks;
    for (const auto& name : difference.tablesAdded)
        marks[name].added = true;
    for (const auto& change : difference.tablesChanged) {
        // The entry is created before the lookup. A name missing from newSchema therefore keeps an
        // entry with added false and no column indices.
        TableChangeMarks& mark = marks[change.name];
        const auto found = tables.find(change.name);
        if (found == tables.end())
            continue;
        const auto& columns = found->second->columns;
        // Finds the first column with this name, and returns columns.size() when there is none.
        // For example, with columns [id, email, name], "email" gives 1. Removed columns are never
        // marked, because they are not in the new table.
        const auto indexOf = [&](const std::string& name) {
            for (std::size_t i = 0; i < columns.size(); ++i)
                if (columns[i].name == name)
                    return i;
            return columns.size();
        };
        for (const auto& name : change.columnsAdded)
            if (const std::size_t i = indexOf(name); i < columns.size())
                mark.addedColumns.push_back(i);
        for (const auto& column : change.columnsChanged)
            if (const std::size_t i = indexOf(column.name); i < columns.size())
                mark.changedColumns.push_back(i);
    }
    return marks;
}

} // namespace ketterly
