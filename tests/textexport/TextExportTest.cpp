/*
 * Tests the text diagram export: the cardinality of a foreign key's two ends, which tables,
 * columns and references each format writes at each detail level, and the colours DOT and PlantUML
 * carry. It also covers how Mermaid rewrites names it cannot hold while keeping the original as a
 * label, and which file extensions pick a format. The helpers build schemas in memory, and every
 * check searches the written text for substrings.
 */
#include "textexport/TextExport.h"

#include <gtest/gtest.h>

using namespace ketterly;

namespace {

// Builds a column whose id equals its name; unless told otherwise it is nullable and outside the
// primary key.
ColumnSchema column(const std::string& name, const std::string& type, bool notNull = false,
                    bool primaryKey = false) {
    ColumnSchema c;
    c.id = c.name = name;
    c.type = type;
    c.isNotNull = notNull;
    c.isPrimaryKey = primaryKey;
    return c;
}

// A key from `column` of table `from` to the id column of `to`, with the id foreignKeyId derives
// from those four names.
ForeignKeyInfo key(const std::string& from, const std::string& column, const std::string& to) {
    return {foreignKeyId(from, column, to, "id"), from, column, to, "id"};
}

TableSchema table(const std::string& name, std::vector<ColumnSchema> columns,
                  std::vector<ForeignKeyInfo> keys = {}, TableColor color = TableColor::green) {
    TableSchema t;
    t.id = t.name = name;
    t.columns = std::move(columns);
    // primaryKeyColumns follows the columns' order, so two flagged columns make a composite key,
    // as in the last cardinality case.
    for (const auto& c : t.columns)
        if (c.isPrimaryKey)
            t.primaryKeyColumns.push_back(c.name);
    t.foreignKeys = std::move(keys);
    t.color = color;
    return t;
}

// customers <- orders (customer_id, nullable) and an order's key to a table outside the view.
DatabaseSchema shop() {
    return makeSchema(
        {table("customers", {column("id", "INTEGER", false, true), column("nickname", "TEXT")}, {},
               TableColor::pink),
         table("orders",
               {column("id", "INTEGER", false, true), column("customer_id", "INTEGER"),
                column("warehouse_id", "INTEGER"), column("secret_note", "TEXT")},
               {key("orders", "customer_id", "customers"), key("orders", "warehouse_id", "warehouses")},
               TableColor::blue)},
        "shop.db");
}

// Counts matches that may overlap, because each search restarts one character after the previous
// match: "aa" occurs twice in "aaa".
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

} // namespace

TEST(TextExport, CardinalityFollowsNullabilityAndUniqueness) {
    // In each expected pair the first end follows the uniqueness of ref and the second its
    // nullability: ref NOT NULL alone gives zeroOrMany and exactlyOne, and a unique index on
    // exactly ref turns the first into zeroOrOne.
    const struct {
        const char* what;
        std::vector<ColumnSchema> columns;
        std::vector<IndexInfo> indexes;
        RelationshipEnds ends;
    } cases[] = {
        {"nullable",
         {column("id", "INTEGER", false, true), column("ref", "INTEGER")},
         {},
         {Cardinality::zeroOrMany, Cardinality::zeroOrOne}},
        {"not null",
         {column("id", "INTEGER", false, true), column("ref", "INTEGER", true)},
         {},
         {Cardinality::zeroOrMany, Cardinality::exactlyOne}},
        {"unique index",
         {column("id", "INTEGER", false, true), column("ref", "INTEGER", true)},
         {{"u", "u", {"ref"}, true}},
         {Cardinality::zeroOrOne, Cardinality::exactlyOne}},
        {"index not unique",
         {column("id", "INTEGER", false, true), column("ref", "INTEGER")},
         {{"i", "i", {"ref"}, false}},
         {Cardinality::zeroOrMany, Cardinality::zeroOrOne}},
        {"unique with another column",
         {column("id", "INTEGER", false, true), column("ref", "INTEGER")},
         {{"u", "u", {"ref", "id"}, true}},
         {Cardinality::zeroOrMany, Cardinality::zeroOrOne}},
        {"the whole primary key",
         {column("ref", "INTEGER", false, true)},
         {},
         {Cardinality::zeroOrOne, Cardinality::exactlyOne}},
        {"part of the primary key",
         {column("ref", "INTEGER", true, true), column("other", "INTEGER", true, true)},
         {},
         {Cardinality::zeroOrMany, Cardinality::exactlyOne}},
    };
    // Only a unique index or primary key whose columns are exactly ref counts; ref with id, or ref
    // as half of a composite key, leaves the first end at zeroOrMany. Table b is never built, only
    // named by the key.
    for (const auto& c : cases) {
        TableSchema referencing = table("a", c.columns, {key("a", "ref", "b")});
        referencing.indexes = c.indexes;
        EXPECT_EQ(relationshipEnds(referencing, referencing.foreignKeys[0]), c.ends) << c.what;
    }
}

TEST(TextExport, EveryFormatWritesTheRelationshipsWithinTheViewAndTheShownColumns) {
    // Two tables with different colours and one key pointing outside them let the same view serve
    // the checks on references, detail and colour.
    const DatabaseSchema view = shop();
    for (TextFormat format : allTextFormats) {
        SCOPED_TRACE(std::string(textFormatName(format)));
        const std::string all = writeTextDiagram(view, TableDetail::all, format);
        EXPECT_EQ(occurrences(all, "warehouses"), 0u) << all; // its other end is not in the view
        // With all detail each non-key column appears exactly once, inside its own table.
        EXPECT_EQ(occurrences(all, "secret_note"), 1u) << all;
        EXPECT_EQ(occurrences(all, "nickname"), 1u) << all;
        // secret_note and nickname belong to no key, so both the keys and the none detail leave
        // them out.
        for (TableDetail detail : {TableDetail::keys, TableDetail::none}) {
            const std::string fewer = writeTextDiagram(view, detail, format);
            EXPECT_EQ(occurrences(fewer, "secret_note"), 0u) << fewer;
            EXPECT_EQ(occurrences(fewer, "nickname"), 0u) << fewer;
        }
        // A table without columns.
        const std::string bare =
            writeTextDiagram(makeSchema({table("empty", {})}, "x"), TableDetail::all, format);
        EXPECT_NE(bare.find("empty"), std::string::npos) << bare;
    }
    // DBML references name their columns, so they stay where the detail hides them.
    const std::string dbml = writeTextDiagram(view, TableDetail::none, TextFormat::dbml);
    // The reference runs from orders.customer_id to customers.id, written with > as DBML's
    // many-to-one sign.
    EXPECT_NE(dbml.find("Ref: \"orders\".\"customer_id\" > \"customers\".\"id\""), std::string::npos) << dbml;
    EXPECT_NE(dbml.find("  \"customer_id\" \"INTEGER\""), std::string::npos) << dbml;
    // DOT takes the direction.
    EXPECT_NE(writeTextDiagram(view, TableDetail::all, TextFormat::dot, LayoutDirection::leftToRight)
                  .find("rankdir=LR"),
              std::string::npos);
}

TEST(TextExport, DotAndPlantUmlCarryTheTablesColours) {
    // hexColor clamps each component to 0..1, scales by 255 and rounds: 0.5 gives 127.5, written
    // 80; -0.2 and 1.3 clamp to 00 and FF; 0.001 gives 0.255, written 00.
    EXPECT_EQ(hexColor({1, 0, 0.5}), "#FF0080");
    EXPECT_EQ(hexColor({-0.2, 1.3, 0.001}), "#00FF00");
    const DatabaseSchema view = shop();
    const std::string dot = writeTextDiagram(view, TableDetail::all, TextFormat::dot);
    const std::string puml = writeTextDiagram(view, TableDetail::all, TextFormat::plantUml);
    for (TableColor color : {TableColor::pink, TableColor::blue}) {
        const TableColorTexts colors = tableColorTexts(color);
        // The exported fill is the table colour's fill in the light appearance.
        EXPECT_EQ(colors.fill, hexColor(fillColor(color, Appearance::light)));
        // DOT writes both the fill and the header as BGCOLOR attributes; PlantUML writes the fill
        // just before the table's opening brace.
        EXPECT_NE(dot.find("BGCOLOR=\"" + colors.fill + "\""), std::string::npos) << dot;
        EXPECT_NE(dot.find("BGCOLOR=\"" + colors.header + "\""), std::string::npos) << dot;
        EXPECT_NE(puml.find(" " + colors.fill + " {"), std::string::npos) << puml;
    }
    // Distinct fills keep one table's colour from satisfying the checks meant for the other.
    EXPECT_NE(tableColorTexts(TableColor::pink).fill, tableColorTexts(TableColor::blue).fill);
}

TEST(TextExport, MermaidWritesTheNearestValidNameAndKeepsTheOriginal) {
    const struct {
        ColumnSchema column;
        // Each expected line holds the type, the Mermaid name, an optional PK and, when the name
        // changed, the original as a quoted label.
        const char* line;
    } cases[] = {
        {column("Кол-во, шт", "NUMERIC(10,2)"), "NUMERIC(10,2) Кол-во,_шт \"Кол-во, шт\""},
        {column("amount %", "UNSIGNED BIG INT"), "UNSIGNED_BIG_INT amount__ \"amount #37;\""},
        {column("2nd", ""), "ANY _2nd \"2nd\""},
        {column("pk", "INTEGER", true, true), "INTEGER pk_ PK \"pk\""},
        {column("say \"hi\"", "TEXT"), "TEXT say__hi_ \"say #34;hi#34;\""},
        {column("plain_name", "TEXT"), "TEXT plain_name\n"},
    };
    // Spaces in the type and space, % or quote in the name become underscores, a leading digit
    // gets an underscore in front, an empty type becomes ANY, and in the label % becomes #37; and
    // a quote #34;. An unchanged name gets no label, so its line ends right after it.
    for (const auto& c : cases) {
        const std::string text = writeTextDiagram(makeSchema({table("t", {c.column})}, "x"), TableDetail::all,
                                                  TextFormat::mermaid);
        EXPECT_NE(text.find(c.line), std::string::npos) << text;
    }
    // A table name a quoted entity cannot hold: the nearest valid one, the original as its label.
    const std::string text =
        writeTextDiagram(makeSchema({table("100% \"x\"", {}), table("100_ _x_", {})}, "x"), TableDetail::all,
                         TextFormat::mermaid);
    // Names are settled in table order: the first table, with % and quotes made underscores, takes
    // 100_ _x_, so the second, whose own name is exactly that, gets 100_ _x__2 with its original
    // as the label.
    EXPECT_NE(text.find("\"100_ _x_\"[\"100#37; #34;x#34;\"] {"), std::string::npos) << text;
    EXPECT_NE(text.find("\"100_ _x__2\"[\"100_ _x_\"] {"), std::string::npos) << text;
}

TEST(TextExport, FormatsByExtension) {
    // Extensions match whatever their letter case; one that belongs to no text format gives
    // nullopt.
    EXPECT_EQ(textFormatForExtension("MMD"), TextFormat::mermaid);
    EXPECT_EQ(textFormatForExtension("dbml"), TextFormat::dbml);
    EXPECT_EQ(textFormatForExtension("Puml"), TextFormat::plantUml);
    EXPECT_EQ(textFormatForExtension("dot"), TextFormat::dot);
    EXPECT_EQ(textFormatForExtension("txt"), std::nullopt);
}
