/*
 * Turns a schema view into the text of a diagram in one of four languages: Mermaid, DBML, PlantUML
 * or Graphviz DOT. writeTextDiagram resolves each relationship to a pair of table indices once,
 * then hands the view and those links to the writer for the chosen format. Each writer appends the
 * tables first and the relationship lines after them into one string. Every language has its own
 * quoting helper; the helpers that decode through appendMapped turn bytes that are not valid UTF-8
 * into U+FFFD. Cardinalities come from relationshipEnds, and colours come from the light palette
 * through tableColorTexts.
 */
#include "textexport/TextExport.h"

#include "model/Utf8.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <unordered_map>
#include <unordered_set>

namespace ketterly {

namespace {

// --- The view: its tables and the relationships between them ------------------------------------

struct Link {
    // from and to are indices into view.tables.
    std::size_t from = 0;
    std::size_t to = 0;
    // Points into view.relationships, so a Link is valid only while the view it was built from is
    // alive and unchanged.
    const ForeignKeyInfo* key = nullptr;
    RelationshipEnds ends;
};

// A relationship's ends are found by exact name, else by name ignoring ASCII letter case as
// SQLite matches them; the first table of a name wins.
std::vector<Link> linksOf(const DatabaseSchema& view) {
    // These keys are views of the table names themselves. emplace never overwrites, which is how
    // the first table with a given name wins.
    std::unordered_map<std::string_view, std::size_t> exact;
    std::unordered_map<std::string, std::size_t> folded;
    for (std::size_t i = 0; i < view.tables.size(); ++i) {
        exact.emplace(view.tables[i].name, i);
        folded.emplace(toLowerAscii(view.tables[i].name), i);
    }
    const auto find = [&](const std::string& name) -> std::optional<std::size_t> {
        if (auto found = exact.find(name); found != exact.end())
            return found->second;
        if (auto found = folded.find(toLowerAscii(name)); found != folded.end())
            return found->second;
        return std::nullopt;
    };
    std::vector<Link> links;
    links.reserve(view.relationships.size());
    for (const ForeignKeyInfo& key : view.relationships) {
        const auto from = find(key.fromTable);
        const auto to = find(key.toTable);
        // A relationship with either end unresolved is dropped and appears in no format. Example:
        // toTable "USERS" with only a table "users" matches through the folded map.
        if (from && to)
            links.push_back({*from, *to, &key, relationshipEnds(view.tables[*from], key)});
    }
    return links;
}

// Exact, case-sensitive match; the first column of that name, or null when there is none.
const ColumnSchema* columnNamed(const TableSchema& table, std::string_view name) {
    for (const ColumnSchema& column : table.columns)
        if (column.name == name)
            return &column;
    return nullptr;
}

bool isKeyMarked(const TableSchema& table, const ColumnSchema& column) {
    return isForeignKeyColumn(table, column.name);
}

// Appends the code points of `text` through `map`, which appends each one as it should be
// written; bytes that are not UTF-8 reach it as U+FFFD.
void appendMapped(std::string& out, std::string_view text,
                  const std::function<void(std::string&, char32_t)>& map) {
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Sequence sequence = decodeUtf8(text, i);
        // A length of zero means an invalid sequence, so only one byte is skipped. Each bad byte
        // thus becomes its own U+FFFD: "a\xFFb" maps a, U+FFFD, b.
        map(out, sequence.length == 0 ? U'\uFFFD' : sequence.codePoint);
        i += sequence.length == 0 ? 1 : sequence.length;
    }
}

// A name made unique among `taken` by a suffix _2, _3...
std::string uniqueName(std::string name, std::unordered_set<std::string>& taken) {
    // Every suffixed result is recorded as taken too. Example: with "id" taken, "id" gives "id_2";
    // a later "id" gives "id_3", and a literal "id_2" gives "id_2_2".
    if (taken.insert(name).second)
        return name;
    for (int n = 2;; ++n) {
        std::string candidate = name + "_" + std::to_string(n);
        if (taken.insert(candidate).second)
            return candidate;
    }
}

// A relationship end in the crow's-foot marks Mermaid and PlantUML share, as written on the
// `left` of the line or on its right.
std::string_view crowsFootEnd(Cardinality cardinality, bool left) {
    switch (cardinality) {
    case Cardinality::exactlyOne:
        return "||";
    case Cardinality::zeroOrOne:
        return left ? "|o" : "o|";
    case Cardinality::zeroOrMany:
        break;
    }
    // zeroOrMany breaks to here, as does any value outside the enum. The marks are mirrored: "}o"
    // on the left, "o{" on the right.
    return left ? "}o" : "o{";
}

// --- Mermaid -----------------------------------------------------------------------------------

// Mermaid's words for attribute types and names: a letter, "_", "*" or a character from U+00C0
// on, then those, digits and "-[]().,".
bool mermaidWordCharacter(char32_t c, bool first) {
    // Any code point from U+00C0 up passes, U+FFFD included, which is why mermaidWord rejects that
    // one separately.
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '*' || c >= 0xC0)
        return true;
    return !first && ((c >= '0' && c <= '9') || c == '-' || c == '[' || c == ']' || c == '(' || c == ')' ||
                      c == '.' || c == ',');
}

std::string mermaidWord(std::string_view text, std::string_view empty) {
    // An empty name or type gets the caller's placeholder, "_" or "ANY".
    if (text.empty())
        return std::string(empty);
    std::string word;
    appendMapped(word, text, [&](std::string& out, char32_t c) {
        // A character that may continue a word but not start one gets a "_" prefix and is then
        // kept: "2nd" gives "_2nd". Any other bad character is replaced by "_": "a b" gives "a_b".
        if (out.empty() && !mermaidWordCharacter(c, true) && mermaidWordCharacter(c, false))
            out += '_';
        if (mermaidWordCharacter(c, out.empty()) && c != U'\uFFFD')
            appendUtf8(out, c);
        else
            out += '_';
    });
    // The key markers are words of their own in an entity's block.
    if (equalIgnoringAsciiCase(word, "PK") || equalIgnoringAsciiCase(word, "FK") ||
        equalIgnoringAsciiCase(word, "UK"))
        word += '_';
    return word;
}

// A quoted entity name holds anything but quotes, "%", "\" and control characters.
bool mermaidQuotable(std::string_view name) {
    // An empty name is never quotable as it stands.
    return !name.empty() && std::none_of(name.begin(), name.end(), [](char c) {
        return c == '"' || c == '%' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    });
}

// Label and comment text in quotes; what quotes cannot hold as it is is written as Mermaid's
// entity codes (#34; for a quote), which the renderer turns back into the characters.
std::string mermaidString(std::string_view text) {
    std::string out = "\"";
    appendMapped(out, text, [](std::string& out, char32_t c) {
        // "#" and ";" are encoded as well, because they delimit the codes themselves. Example: a"b
        // gives "a#34;b".
        if (c == '"' || c == '%' || c == '#' || c == '\\' || c == ';' || c < 0x20 || c == 0x7F)
            out += "#" + std::to_string(static_cast<unsigned>(c)) + ";";
        else
            appendUtf8(out, c);
    });
    return out + "\"";
}

void writeMermaid(std::string& out, const DatabaseSchema& view, TableDetail detail,
                  const std::vector<Link>& links) {
    out += "erDiagram\n";
    std::vector<std::string> ids;
    ids.reserve(view.tables.size());
    std::unordered_set<std::string> taken;
    for (const TableSchema& table : view.tables) {
        // A quotable name becomes its own id. For any other, the forbidden characters become "_",
        // an empty result becomes "_", and ids are made unique across tables before quoting.
        const bool asIs = mermaidQuotable(table.name);
        std::string id = table.name;
        if (!asIs) {
            id.clear();
            appendMapped(id, table.name, [](std::string& out, char32_t c) {
                if (c == '"' || c == '%' || c == '\\' || c < 0x20 || c == 0x7F || c == U'\uFFFD')
                    out += '_';
                else
                    appendUtf8(out, c);
            });
            if (id.empty())
                id = "_";
        }
        id = "\"" + uniqueName(std::move(id), taken) + "\"";
        out += "    " + id;
        // The quoted id is two longer than an unchanged name, so a size mismatch means uniqueName
        // added a suffix. In either case the real name is shown as a label. Example: table a%b
        // gives id "a_b" and label ["a#37;b"].
        if (!asIs || id.size() != table.name.size() + 2)
            out += "[" + mermaidString(table.name) + "]";
        out += " {\n";
        std::unordered_set<std::string> attributes;
        for (const ColumnSchema& column : table.columns) {
            if (!isColumnShown(table, column, detail))
                continue;
            const std::string name = uniqueName(mermaidWord(column.name, "_"), attributes);
            out += "        " + mermaidWord(column.type, "ANY") + " " + name;
            const bool foreign = isKeyMarked(table, column);
            if (column.isPrimaryKey)
                out += foreign ? " PK, FK" : " PK";
            else if (foreign)
                out += " FK";
            // When the attribute name had to be altered, the original name follows it as the
            // attribute's comment.
            if (name != column.name)
                out += " " + mermaidString(column.name);
            out += "\n";
        }
        out += "    }\n";
        ids.push_back(std::move(id));
    }
    for (const Link& link : links) {
        const TableSchema& from = view.tables[link.from];
        // The relationship is identifying when the referencing column belongs to its table's
        // primary key; it is drawn solid ("--"), and other relationships dotted ("..").
        const bool identifying = std::find(from.primaryKeyColumns.begin(), from.primaryKeyColumns.end(),
                                           link.key->fromColumn) != from.primaryKeyColumns.end();
        out += "    " + ids[link.from] + " ";
        out += crowsFootEnd(link.ends.referencing, true);
        out += identifying ? "--" : "..";
        out += crowsFootEnd(link.ends.referenced, false);
        out += " " + ids[link.to] + " : " + mermaidString(link.key->fromColumn) + "\n";
    }
}

// --- DBML --------------------------------------------------------------------------------------

std::string dbmlString(std::string_view text, char quote = '"') {
    // Escapes the quote in use and the backslash, and writes line breaks as \n and \r. Example:
    // with quote ', a default of it's gives 'it\'s'.
    std::string out(1, quote);
    for (char c : text) {
        if (c == quote || c == '\\')
            out += '\\';
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out + quote;
}

void writeDbml(std::string& out, const DatabaseSchema& view, TableDetail detail,
               const std::vector<Link>& links) {
    // The columns each table's references name, which DBML needs written.
    std::vector<std::vector<std::string_view>> named(view.tables.size());
    for (const Link& link : links) {
        named[link.from].push_back(link.key->fromColumn);
        named[link.to].push_back(link.key->toColumn);
    }
    const auto isNamed = [](const std::vector<std::string_view>& names, std::string_view name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    for (std::size_t t = 0; t < view.tables.size(); ++t) {
        const TableSchema& table = view.tables[t];
        std::vector<const ColumnSchema*> written;
        for (const ColumnSchema& column : table.columns)
            if (isColumnShown(table, column, detail) || isNamed(named[t], column.name))
                written.push_back(&column);
        // A table whose shown columns are all hidden still gets its first column.
        if (written.empty() && !table.columns.empty()) // DBML has no table without columns
            written.push_back(&table.columns.front());
        const auto isWritten = [&](std::string_view name) {
            return std::any_of(written.begin(), written.end(),
                               [&](const ColumnSchema* c) { return c->name == name; });
        };

        out += "Table " + dbmlString(table.name) + " [headercolor: " + tableColorTexts(table.color).header +
               "] {\n";
        // DBML's inline pk setting fits only a single-column key; a composite key is written as an
        // indexes block below.
        const bool singleKey = table.primaryKeyColumns.size() == 1;
        for (const ColumnSchema* column : written) {
            out += "  " + dbmlString(column->name) + " " + dbmlString(column->type);
            std::vector<std::string> settings;
            if (singleKey && column->isPrimaryKey)
                settings.push_back("pk");
            if (column->isNotNull)
                settings.push_back("not null");
            if (column->defaultValue)
                settings.push_back("default: " + dbmlString(*column->defaultValue, '\''));
            if (!settings.empty()) {
                out += " [";
                for (std::size_t i = 0; i < settings.size(); ++i)
                    out += (i ? ", " : "") + settings[i];
                out += "]";
            }
            out += "\n";
        }
        // A name a reference gives that is no column of the table still needs a field.
        std::vector<std::string_view> missing;
        for (std::string_view name : named[t])
            if (!isWritten(name) && !isNamed(missing, name))
                missing.push_back(name);
        for (std::string_view name : missing)
            out += "  " + dbmlString(name) +
                   " \"\" [note: 'named by a foreign key; not a column of the table']\n";
        // Only a table that has no columns and is named by no reference reaches this placeholder.
        if (written.empty() && missing.empty())
            out += "  \"\" \"\" [note: 'the table has no columns']\n";
        // The composite key block is written only when every key column was written, since it may
        // name written fields only.
        if (table.primaryKeyColumns.size() > 1 &&
            std::all_of(table.primaryKeyColumns.begin(), table.primaryKeyColumns.end(), isWritten)) {
            out += "  indexes {\n    (";
            for (std::size_t i = 0; i < table.primaryKeyColumns.size(); ++i)
                out += (i ? ", " : "") + dbmlString(table.primaryKeyColumns[i]);
            out += ") [pk]\n  }\n";
        }
        out += "}\n\n";
    }
    for (const Link& link : links) {
        out += "Ref: " + dbmlString(view.tables[link.from].name) + "." + dbmlString(link.key->fromColumn);
        // A many side gives "> " (many-to-one); a one-or-none side gives "-" (one-to-one).
        out += link.ends.referencing == Cardinality::zeroOrMany ? " > " : " - ";
        out += dbmlString(view.tables[link.to].name) + "." + dbmlString(link.key->toColumn) + "\n";
    }
}

// --- PlantUML ----------------------------------------------------------------------------------

// A quoted display name: quotes and backslashes as PlantUML's <U+XXXX> escapes.
std::string plantUmlName(std::string_view text) {
    std::string out = "\"";
    appendMapped(out, text, [](std::string& out, char32_t c) {
        if (c == '"' || c == '\\' || c == '<' || c == '>' || c < 0x20 || c == 0x7F) {
            char code[16];
            // %04X pads to at least four hex digits: a quote becomes <U+0022>.
            std::snprintf(code, sizeof code, "<U+%04X>", static_cast<unsigned>(c));
            out += code;
        } else {
            appendUtf8(out, c);
        }
    });
    return out + "\"";
}

// A member line's text, its markup escaped with "~" so that it reads as written: brackets, quotes
// and the escape itself always, a visibility mark at the start, and the doubled characters of
// bold, italics, underline, strike and separators.
std::string plantUmlText(std::string_view text) {
    std::string out;
    char32_t previous = 0;
    bool first = true;
    appendMapped(out, text, [&](std::string& out, char32_t c) {
        // Control characters become spaces before any markup check.
        if (c < 0x20 || c == 0x7F)
            c = ' ';
        const auto in = [c](std::string_view set) {
            return c < 0x80 && set.find(static_cast<char>(c)) != std::string_view::npos;
        };
        // in() is limited to ASCII, so a code point above U+007F never matches a set by
        // truncation. previous holds the unescaped character. Examples: "__init" gives "_~_init",
        // and "-x" at the start gives "~-x".
        if (in("~<>[]{}\"\\") || (first && in("+-#*")) || (c == previous && in("*/_-=.")))
            out += '~';
        appendUtf8(out, c);
        previous = c;
        first = false;
    });
    return out;
}

void writePlantUml(std::string& out, const DatabaseSchema& view, TableDetail detail,
                   const std::vector<Link>& links, LayoutDirection direction) {
    out += "@startuml\nhide circle\nskinparam linetype ortho\n";
    if (direction == LayoutDirection::leftToRight)
        out += "left to right direction\n";
    for (std::size_t t = 0; t < view.tables.size(); ++t) {
        const TableSchema& table = view.tables[t];
        // Entities are aliased T1, T2, ... by position, so the relationship lines need no quoted
        // names and the aliases stay unique even when table names repeat.
        out += "entity " + plantUmlName(table.name) + " as T" + std::to_string(t + 1) + " " +
               tableColorTexts(table.color).fill + " {\n";
        for (const ColumnSchema& column : table.columns) {
            if (!isColumnShown(table, column, detail))
                continue;
            // "*" marks a mandatory attribute: a column that is NOT NULL or part of the primary
            // key.
            out += column.isNotNull || column.isPrimaryKey ? "  * " : "  ";
            out += plantUmlText(column.name);
            if (!column.type.empty())
                out += " : " + plantUmlText(column.type);
            if (column.isPrimaryKey)
                out += " <<PK>>";
            if (isKeyMarked(table, column))
                out += " <<FK>>";
            out += "\n";
        }
        out += "}\n";
    }
    for (const Link& link : links) {
        out += "T" + std::to_string(link.from + 1) + " ";
        out += crowsFootEnd(link.ends.referencing, true);
        out += "--";
        out += crowsFootEnd(link.ends.referenced, false);
        out += " T" + std::to_string(link.to + 1);
        // An empty column name leaves the line without a label.
        if (!link.key->fromColumn.empty())
            out += " : " + plantUmlText(link.key->fromColumn);
        out += "\n";
    }
    out += "@enduml\n";
}

// --- DOT ---------------------------------------------------------------------------------------

// A quoted ID; Graphviz takes \" for a quote, and a backslash is doubled so that none can
// swallow the closing quote.
std::string dotString(std::string_view text) {
    std::string out = "\"";
    // Line breaks become spaces. Example: a\b gives "a\\b".
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c == '\n' || c == '\r' ? ' ' : c;
    }
    return out + "\"";
}

// Text inside an HTML-like label.
std::string dotHtml(std::string_view text) {
    std::string out;
    appendMapped(out, text, [](std::string& out, char32_t c) {
        switch (c) {
        case '&':
            out += "&amp;";
            return;
        case '<':
            out += "&lt;";
            return;
        case '>':
            out += "&gt;";
            return;
        case '"':
            out += "&quot;";
            return;
        default:
            // Control characters become spaces inside the label.
            if (c < 0x20 || c == 0x7F)
                out += ' ';
            else
                appendUtf8(out, c);
        }
    });
    return out;
}

std::string_view dotArrow(Cardinality cardinality) {
    switch (cardinality) {
    case Cardinality::exactlyOne:
        return "teetee";
    case Cardinality::zeroOrOne:
        return "teeodot";
    case Cardinality::zeroOrMany:
        break;
    }
    // zeroOrMany and any value outside the enum get the crow's foot with its circle.
    return "crowodot";
}

void writeDot(std::string& out, const DatabaseSchema& view, TableDetail detail,
              const std::vector<Link>& links, LayoutDirection direction) {
    out += "digraph {\n";
    // dir=both below draws arrowtail at the referencing table and arrowhead at the referenced one.
    out += direction == LayoutDirection::leftToRight ? "  graph [rankdir=LR]\n" : "  graph [rankdir=TB]\n";
    out += "  node [shape=plain, fontname=\"Helvetica\"]\n";
    out += "  edge [dir=both, fontname=\"Helvetica\", fontsize=10]\n";
    for (const TableSchema& table : view.tables) {
        const TableColorTexts colors = tableColorTexts(table.color);
        out +=
            "  " + dotString(table.name) +
            " [label=<<TABLE BORDER=\"1\" CELLBORDER=\"0\" CELLSPACING=\"0\" CELLPADDING=\"4\" BGCOLOR=\"" +
            colors.fill + "\"><TR><TD BGCOLOR=\"" + colors.header + "\"><B>" + dotHtml(table.name) +
            "</B></TD></TR>";
        for (const ColumnSchema& column : table.columns) {
            if (!isColumnShown(table, column, detail))
                continue;
            out += "<TR><TD ALIGN=\"LEFT\">" + dotHtml(column.name);
            if (!column.type.empty())
                out += " " + dotHtml(column.type);
            if (column.isPrimaryKey)
                out += " PK";
            if (isKeyMarked(table, column))
                out += " FK";
            out += "</TD></TR>";
        }
        out += "</TABLE>>]\n";
    }
    for (const Link& link : links) {
        // Nodes are named by their quoted table names, so each edge refers to the tables by name.
        out += "  " + dotString(view.tables[link.from].name) + " -> " + dotString(view.tables[link.to].name);
        out += " [arrowtail=";
        out += dotArrow(link.ends.referencing);
        out += ", arrowhead=";
        out += dotArrow(link.ends.referenced);
        out += ", label=" + dotString(link.key->fromColumn) + "]\n";
    }
    out += "}\n";
}

} // namespace

std::string_view textFormatName(TextFormat format) {
    switch (format) {
    case TextFormat::mermaid:
        return "Mermaid";
    case TextFormat::dbml:
        return "DBML";
    case TextFormat::plantUml:
        return "PlantUML";
    case TextFormat::dot:
        // DOT, and any value outside the enum, falls through to the return after the switch; the
        // same holds for the extension below.
        break;
    }
    return "DOT";
}

std::string_view textFormatExtension(TextFormat format) {
    switch (format) {
    case TextFormat::mermaid:
        return "mmd";
    case TextFormat::dbml:
        return "dbml";
    case TextFormat::plantUml:
        return "puml";
    case TextFormat::dot:
        break;
    }
    return "dot";
}

std::optional<TextFormat> textFormatForExtension(std::string_view extension) {
    // The extension is compared without a dot and ignoring ASCII case: "MMD" gives mermaid, while
    // ".mmd" gives nothing.
    for (TextFormat format : allTextFormats)
        if (equalIgnoringAsciiCase(extension, textFormatExtension(format)))
            return format;
    return std::nullopt;
}

RelationshipEnds relationshipEnds(const TableSchema& referencing, const ForeignKeyInfo& key) {
    const ColumnSchema* column = columnNamed(referencing, key.fromColumn);
    // A column that cannot be found counts as nullable.
    const bool notNull = column && (column->isNotNull || column->isPrimaryKey);
    const std::vector<std::string> alone{key.fromColumn};
    // Only a unique key on the foreign key column alone counts: either that column is the whole
    // primary key, or it is the one column of a unique index. Example: user_id NOT NULL with no
    // such key gives zeroOrMany and exactlyOne.
    const bool unique =
        referencing.primaryKeyColumns == alone ||
        std::any_of(referencing.indexes.begin(), referencing.indexes.end(),
                    [&](const IndexInfo& index) { return index.isUnique && index.columns == alone; });
    return {unique ? Cardinality::zeroOrOne : Cardinality::zeroOrMany,
            notNull ? Cardinality::exactlyOne : Cardinality::zeroOrOne};
}

std::string hexColor(const Rgba& color) {
    const auto channel = [](double value) {
        // Each channel is clamped to 0..1, then scaled and rounded: 0.5 gives lround(127.5) = 128,
        // so red 1, green 0.5 and blue 0 give #FF8000.
        return static_cast<unsigned>(std::lround(std::clamp(value, 0.0, 1.0) * 255));
    };
    // Eight bytes hold "#", six hex digits and the terminating NUL.
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", channel(color.red), channel(color.green),
                  channel(color.blue));
    return text;
}

TableColorTexts tableColorTexts(TableColor color) {
    // The light palette is always used, so exported colours do not depend on the appearance
    // currently in use.
    return {hexColor(fillColor(color, Appearance::light)), hexColor(headerColor(color, Appearance::light))};
}

std::string writeTextDiagram(const DatabaseSchema& view, TableDetail detail, TextFormat format,
                             LayoutDirection direction) {
    // Links are resolved once here and shared by whichever writer runs.
    const std::vector<Link> links = linksOf(view);
    std::string out;
    out.reserve(view.tables.size() * 256);
    switch (format) {
    case TextFormat::mermaid:
        writeMermaid(out, view, detail, links);
        break;
    case TextFormat::dbml:
        writeDbml(out, view, detail, links);
        break;
    case TextFormat::plantUml:
        writePlantUml(out, view, detail, links, direction);
        break;
    case TextFormat::dot:
        writeDot(out, view, detail, links, direction);
        break;
    }
    return out;
}

} // namespace ketterly
