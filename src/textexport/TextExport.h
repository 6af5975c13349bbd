#pragma once

// The diagram as text for other tools: Mermaid `erDiagram`, DBML, PlantUML (an entity diagram)
// and Graphviz DOT. The writers take the view to write (its tables and the relationships between
// them) and the table detail, never the application's state, so any subset of tables can be
// written. Every name is kept: where a format cannot hold a name as it is, the nearest valid name
// is written and the original kept in the format's label or comment.

#include "model/DatabaseSchema.h"
#include "model/LayoutConfiguration.h"

#include <optional>
#include <string>
#include <string_view>

namespace ketterly {

enum class TextFormat { mermaid, dbml, plantUml, dot };

inline constexpr TextFormat allTextFormats[] = {TextFormat::mermaid, TextFormat::dbml, TextFormat::plantUml,
                                                TextFormat::dot};

// "Mermaid", "DBML", "PlantUML", "DOT": what the user sees.
std::string_view textFormatName(TextFormat format);
// "mmd", "dbml", "puml", "dot".
std::string_view textFormatExtension(TextFormat format);
// From an extension without its dot, any letter case.
std::optional<TextFormat> textFormatForExtension(std::string_view extension);

// How many rows of one table a relationship end allows.
enum class Cardinality { exactlyOne, zeroOrOne, zeroOrMany };

struct RelationshipEnds {
    Cardinality referencing = Cardinality::zeroOrMany; // rows of the table with the key
    Cardinality referenced = Cardinality::zeroOrOne;   // rows of the table it points at
    auto operator<=>(const RelationshipEnds&) const = default;
};

// What the key of `referencing` allows: a not-null key column points at exactly one row, a
// nullable one at zero or one; a key column that is unique on its own (a one-column unique index
// or the whole primary key) is held by at most one row, any other by any number.
RelationshipEnds relationshipEnds(const TableSchema& referencing, const ForeignKeyInfo& key);

// The colours a table is drawn in, in the light appearance, as "#RRGGBB".
struct TableColorTexts {
    std::string fill;
    std::string header;
};
TableColorTexts tableColorTexts(TableColor color);
std::string hexColor(const Rgba& color);

// The view as `format`: every table of `view` with the columns `detail` shows, and every
// relationship of `view` whose two ends are tables of it, from the referencing table to the
// referenced one. `direction` is written by the formats that have one (DOT, PlantUML). DBML
// needs the columns its references name and at least one column in a table, so there a table
// keeps those even where `detail` hides them.
std::string writeTextDiagram(const DatabaseSchema& view, TableDetail detail, TextFormat format,
                             LayoutDirection direction = LayoutDirection::topToBottom);

} // namespace ketterly
