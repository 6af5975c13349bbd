/*
 * Turns schema and difference data into indented JSON text. Json holds one value of six kinds and
 * writes itself recursively, indenting two spaces per nesting level, with an array kept on one
 * line when it holds only scalars. documentJson builds the whole document tree and then serializes
 * it. writeDocumentJson produces the same text directly: it writes the top-level members by hand
 * and builds a Json for only one table or edge at a time, after reserving an estimated length.
 * differenceJson builds the tree for a schema comparison.
 */
#include "cli/JsonWriter.h"

#include "app/AppState.h"
#include "layout/DiagramLayout.h"

#include <charconv>
#include <cmath>

namespace ketterly {

namespace {

// A number in the shortest form that reads back to the same double, appended to `out`.
void appendNumber(std::string& out, double value) {
    // Both infinities and NaN are written as null, so the output stays valid JSON.
    if (!std::isfinite(value)) {
        out += "null"; // JSON has no infinities; nothing we write should produce one
        return;
    }
    // Negative zero compares equal to 0, and assigning a literal 0 replaces it with positive zero,
    // so to_chars writes "0" instead of "-0".
    if (value == 0)
        value = 0; // no "-0"
    char buffer[64];
    // With no format or precision given, to_chars writes the shortest text that reads back to the
    // same double, for example 0.1 rather than 0.1000000000000000055.
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)error;
    out.append(buffer, end);
}

// A string quoted and escaped, appended to `out`.
void appendString(std::string& out, const std::string& utf8) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    // The characters that need no escape go in as whole runs.
    std::size_t run = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        // The pending run is flushed before each escape. For a"b: at i = 1, "a" is appended, run
        // becomes 2, \" is written, and the final append adds "b".
        out.append(utf8, run, i - run);
        run = i + 1;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    // Appends what follows the last escape; when nothing needed escaping, this is the whole string
    // in one append.
    out.append(utf8, run, utf8.size() - run);
    out += '"';
}

} // namespace

// Null, bool, number and string count as scalars; arrays and objects do not.
bool Json::isScalar() const {
    return !std::holds_alternative<Array>(value_) && !std::holds_alternative<Object>(value_);
}

// The top value is written at depth 0, and one newline ends the text.
std::string Json::serialize() const {
    std::string out;
    write(out, 0);
    out += '\n';
    return out;
}

void Json::write(std::string& out, int depth) const {
    // Starts a new line indented by two spaces per level.
    const auto newline = [&](int level) {
        out += '\n';
        out.append(static_cast<std::size_t>(level) * 2, ' ');
    };
    if (std::holds_alternative<std::nullptr_t>(value_)) {
        out += "null";
    } else if (auto* b = std::get_if<bool>(&value_)) {
        out += *b ? "true" : "false";
    } else if (auto* d = std::get_if<double>(&value_)) {
        appendNumber(out, *d);
    } else if (auto* s = std::get_if<std::string>(&value_)) {
        appendString(out, *s);
    } else if (auto* array = std::get_if<Array>(&value_)) {
        // An empty array stays inline and is written as "[]". An array holding any array or object
        // puts each element on its own line.
        bool inlineArray = true;
        for (const auto& element : *array)
            inlineArray = inlineArray && element.isScalar();
        out += '[';
        for (std::size_t i = 0; i < array->size(); ++i) {
            // Inline elements are separated by ", ". Otherwise the comma ends the line and the
            // newline below provides the break.
            if (i > 0)
                out += inlineArray ? ", " : ",";
            if (!inlineArray)
                newline(depth + 1);
            (*array)[i].write(out, depth + 1);
        }
        // The closing bracket goes on its own line at the parent's indentation only when elements
        // were written on separate lines.
        if (!inlineArray && !array->empty())
            newline(depth);
        out += ']';
    } else if (auto* object = std::get_if<Object>(&value_)) {
        // Objects always put each member on its own line, and an empty object is written as "{}".
        // Members keep their stored order, so a key stored twice is written twice.
        out += '{';
        for (std::size_t i = 0; i < object->size(); ++i) {
            if (i > 0)
                out += ',';
            newline(depth + 1);
            appendString(out, (*object)[i].first);
            out += ": ";
            (*object)[i].second.write(out, depth + 1);
        }
        if (!object->empty())
            newline(depth);
        out += '}';
    }
}

namespace {

// A two-number array, which stays on one line because both elements are scalars.
Json point(double x, double y) {
    return Json::Array{x, y};
}

Json texts(const std::vector<std::string>& values) {
    Json::Array array;
    for (const auto& value : values)
        array.emplace_back(value);
    return array;
}

// An empty optional becomes null. An int is converted to a double; any other type goes through
// Json's own constructors.
template <typename T> Json optional(const std::optional<T>& value) {
    if (!value)
        return nullptr;
    if constexpr (std::is_same_v<T, int>)
        return static_cast<double>(*value);
    else
        return *value;
}

Json foreignKeyJson(const ForeignKeyInfo& key) {
    return Json::Object{{"id", key.id},
                        {"fromTable", key.fromTable},
                        {"fromColumn", key.fromColumn},
                        {"toTable", key.toTable},
                        {"toColumn", key.toColumn},
                        {"onDelete", std::string(toText(key.onDelete))},
                        {"onUpdate", std::string(toText(key.onUpdate))}};
}

// Columns, foreign keys and indexes keep the table's own order.
Json tableJson(const TableSchema& table, TableDetail detail) {
    Json::Array columns, keys, indexes;
    for (const auto& column : table.columns)
        columns.emplace_back(Json::Object{{"name", column.name},
                                          {"type", column.type},
                                          {"isNotNull", column.isNotNull},
                                          {"defaultValue", optional(column.defaultValue)},
                                          {"isPrimaryKey", column.isPrimaryKey},
                                          {"primaryKeyIndex", optional(column.primaryKeyIndex)}});
    for (const auto& key : table.foreignKeys)
        keys.push_back(foreignKeyJson(key));
    for (const auto& index : table.indexes)
        indexes.emplace_back(Json::Object{
            {"name", index.name}, {"columns", texts(index.columns)}, {"isUnique", index.isUnique}});
    // The size written depends on the detail level, so the same table gives different sizes under
    // different TableDetail values.
    const Size size = nodeSize(table, detail);
    return Json::Object{{"name", table.name},
                        {"color", std::string(toText(table.color))},
                        {"position", point(table.position.x, table.position.y)},
                        {"size", point(size.width, size.height)},
                        {"primaryKeyColumns", texts(table.primaryKeyColumns)},
                        {"columns", std::move(columns)},
                        {"foreignKeys", std::move(keys)},
                        {"indexes", std::move(indexes)}};
}

Json edgeJson(const RoutedEdge& edge) {
    Json::Array waypoints;
    for (const auto& waypoint : edge.waypoints)
        waypoints.push_back(point(waypoint.x, waypoint.y));
    return Json::Object{
        {"id", edge.id}, {"waypoints", std::move(waypoints)}, {"cornerRadius", edge.cornerRadius}};
}

// Any value other than topToBottom is written as leftToRight.
const char* directionText(LayoutDirection direction) {
    return direction == LayoutDirection::topToBottom ? "topToBottom" : "leftToRight";
}

// An array of objects nested `depth` levels deep, as Json::write lays it out, from its elements
// made one at a time.
template <typename Element, typename MakeJson>
void writeObjectArray(std::string& out, int depth, const std::vector<Element>& elements, MakeJson makeJson) {
    // Repeats Json::write's one-element-per-line array layout so the streamed text matches
    // serialize. An empty vector gives "[]" there as well.
    out += '[';
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (i > 0)
            out += ',';
        out += '\n';
        out.append(static_cast<std::size_t>(depth + 1) * 2, ' ');
        // Only the Json of the current element exists at any time; it is freed before the next one
        // is built.
        makeJson(elements[i]).write(out, depth + 1);
    }
    if (!elements.empty()) {
        out += '\n';
        out.append(static_cast<std::size_t>(depth) * 2, ' ');
    }
    out += ']';
}

// About the length of the document's text, a little more rather than less: reserved up front, the
// text of a large schema is written once instead of being moved each time it outgrows its string
// (and memory set aside but never written costs nothing).
std::size_t expectedLength(const DatabaseSchema& schema, const std::vector<RoutedEdge>& routedEdges) {
    // Per object, its keys, indentation and numbers; names and types are added as they are.
    constexpr std::size_t table = 400, column = 200, key = 260, index = 120, edge = 120, point = 50,
                          listed = 12;
    std::size_t length = 200 + schema.fileName.size();
    for (const auto& t : schema.tables) {
        length += table + 2 * t.name.size();
        for (const auto& c : t.columns)
            length += column + c.name.size() + c.type.size() + (c.defaultValue ? c.defaultValue->size() : 0);
        for (const auto& name : t.primaryKeyColumns)
            length += listed + name.size();
        for (const auto& k : t.foreignKeys)
            length += key + k.id.size() + k.fromTable.size() + k.fromColumn.size() + k.toTable.size() +
                      k.toColumn.size();
        for (const auto& i : t.indexes) {
            length += index + i.name.size();
            for (const auto& name : i.columns)
                length += listed + name.size();
        }
    }
    for (const auto& relationship : schema.relationships)
        length += listed + relationship.id.size();
    for (const auto& e : routedEdges)
        length += edge + e.id.size() + point * e.waypoints.size();
    // Adds one eighth as a margin. For example, an estimate of 8,000 reserves 9,000 characters.
    return length + length / 8;
}

} // namespace

// Builds the full tree in memory; serialize then writes it at depth 0.
Json documentJson(const DatabaseSchema& schema, const std::vector<RoutedEdge>& routedEdges,
                  SourceType sourceType, LayoutDirection direction, TableDetail detail) {
    Json::Array tables, relationships, edges;
    for (const auto& table : schema.tables)
        tables.push_back(tableJson(table, detail));
    for (const auto& relationship : schema.relationships)
        relationships.emplace_back(relationship.id);
    for (const auto& edge : routedEdges)
        edges.push_back(edgeJson(edge));
    return Json::Object{{"fileName", schema.fileName},
                        {"sourceType", std::string(toText(sourceType))},
                        {"direction", directionText(direction)},
                        {"tables", std::move(tables)},
                        {"relationships", std::move(relationships)},
                        {"routedEdges", std::move(edges)}};
}

void writeDocumentJson(std::string& out, const DatabaseSchema& schema,
                       const std::vector<RoutedEdge>& routedEdges, SourceType sourceType,
                       LayoutDirection direction, TableDetail detail) {
    // The reservation is added to what `out` already holds, so text appended after earlier content
    // is covered too.
    out.reserve(out.size() + expectedLength(schema, routedEdges));
    // The top object's members at depth 1, each as documentJson's object writes it.
    const auto member = [&](const char* key, bool first) {
        // The first member opens the object and the rest are preceded by a comma. Each starts on a
        // new line indented two spaces, as Json::write places depth-1 members.
        out += first ? "{\n  " : ",\n  ";
        appendString(out, key);
        out += ": ";
    };
    member("fileName", true);
    appendString(out, schema.fileName);
    member("sourceType", false);
    appendString(out, std::string(toText(sourceType)));
    member("direction", false);
    appendString(out, directionText(direction));
    member("tables", false);
    writeObjectArray(out, 1, schema.tables,
                     [&](const TableSchema& table) { return tableJson(table, detail); });
    member("relationships", false);
    // Strings only: one line.
    out += '[';
    for (std::size_t i = 0; i < schema.relationships.size(); ++i) {
        if (i > 0)
            out += ", ";
        appendString(out, schema.relationships[i].id);
    }
    out += ']';
    member("routedEdges", false);
    writeObjectArray(out, 1, routedEdges, edgeJson);
    // Closes the top object and adds the final newline that serialize appends.
    out += "\n}\n";
}

Json documentJson(const AppState& state) {
    // Used when no schema is loaded: the document is then written from a default-constructed
    // DatabaseSchema.
    const DatabaseSchema empty;
    return documentJson(state.schema() ? *state.schema() : empty, state.routedEdges(), state.sourceType(),
                        state.layoutDirection(), state.tableDetail());
}

Json differenceJson(const SchemaDifference& difference, const std::string& oldName,
                    const std::string& newName) {
    Json::Array changed;
    // Each changed table lists its column, key and index changes by name. Changed columns also
    // carry the names of their fields that differ.
    for (const auto& table : difference.tablesChanged) {
        Json::Array columns;
        for (const auto& column : table.columnsChanged)
            columns.emplace_back(Json::Object{{"name", column.name}, {"fields", texts(column.fields)}});
        changed.emplace_back(Json::Object{{"name", table.name},
                                          {"columnsAdded", texts(table.columnsAdded)},
                                          {"columnsRemoved", texts(table.columnsRemoved)},
                                          {"columnsChanged", std::move(columns)},
                                          {"primaryKeyChanged", table.primaryKeyChanged},
                                          {"foreignKeysAdded", texts(table.foreignKeysAdded)},
                                          {"foreignKeysRemoved", texts(table.foreignKeysRemoved)},
                                          {"foreignKeysChanged", texts(table.foreignKeysChanged)},
                                          {"indexesAdded", texts(table.indexesAdded)},
                                          {"indexesRemoved", texts(table.indexesRemoved)},
                                          {"indexesChanged", texts(table.indexesChanged)}});
    }
    // The file names of the two compared sources come first, then tables added and removed, then
    // the per-table changes.
    return Json::Object{{"old", oldName},
                        {"new", newName},
                        {"tablesAdded", texts(difference.tablesAdded)},
                        {"tablesRemoved", texts(difference.tablesRemoved)},
                        {"tablesChanged", std::move(changed)}};
}

} // namespace ketterly
