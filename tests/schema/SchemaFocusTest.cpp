/*
 * Checks that focusing on one table keeps the tables within a number of foreign-key steps in
 * either direction, the relationships whose two ends are both kept, and a layout and routing
 * computed over those tables alone. Before each test the fixture writes a small shop database with
 * SQLite into a temporary folder and loads it through SchemaLoader. The helpers reduce a focused
 * schema to plain lists of table names and relationship ids in the schema's own order, so each
 * expectation also checks that order. focusOn fixes the random seed at 7 so every run places the
 * tables alike.
 */
#include "layout/SchemaFocus.h"

#include "layout/DiagramLayout.h"
#include "layout/EdgeRouter.h"
#include "schema/SchemaLoader.h"
#include "support/TestDatabase.h"
#include "support/TestSchema.h"

#include <gtest/gtest.h>

using namespace ketterly;

namespace {

std::vector<std::string> tableNames(const DatabaseSchema& schema) {
    std::vector<std::string> names;
    for (const auto& table : schema.tables)
        names.push_back(table.name);
    return names;
}

std::vector<std::string> relationshipIds(const DatabaseSchema& schema) {
    std::vector<std::string> ids;
    for (const auto& relationship : schema.relationships)
        ids.push_back(relationship.id);
    return ids;
}

// Looks the name up with findFocusTable, which ignores case, and hands its index straight on, so a
// test may spell a table name in any case.
FocusedDiagram focusOn(const DatabaseSchema& schema, const std::string& name, int depth) {
    LayoutRandom random(7);
    return focusDiagram(schema, findFocusTable(schema.tables, name), depth, LayoutConfiguration{}, random);
}

// A shop whose orders name their customers in capitals, with a category tree (a self reference)
// and notes on a table that does not exist.
class SchemaFocusTest : public ::testing::Test {
  protected:
    // The chain customers <- orders <- items -> products -> categories puts each table at a known
    // depth from any other; for example, categories is three steps from orders.
    void SetUp() override {
        const std::string path = dir.file("shop.db");
        test::runSql(path,
                     "CREATE TABLE customers(id INTEGER PRIMARY KEY, name TEXT);"
                     "CREATE TABLE orders(id INTEGER PRIMARY KEY, customer_id INTEGER REFERENCES "
                     "CUSTOMERS(id));"
                     "CREATE TABLE items(id INTEGER PRIMARY KEY, order_id INTEGER REFERENCES orders(id),"
                     " product_id INTEGER REFERENCES products(id));"
                     "CREATE TABLE products(id INTEGER PRIMARY KEY, category_id INTEGER REFERENCES "
                     "categories(id));"
                     "CREATE TABLE categories(id INTEGER PRIMARY KEY, parent_id INTEGER REFERENCES "
                     "categories(id));"
                     "CREATE TABLE notes(id INTEGER PRIMARY KEY, ghost_id INTEGER REFERENCES ghosts(id));"
                     "CREATE TABLE lonely(id INTEGER PRIMARY KEY);");
        auto loaded = SchemaLoader(path, LayoutConfiguration{}, 1).loadSchema();
        ASSERT_TRUE(loaded) << loaded.error().description();
        schema = std::move(loaded).value();
    }
    test::TempDir dir;
    DatabaseSchema schema;
};

} // namespace

TEST_F(SchemaFocusTest, HoldsTheTablesWithinTheDepthAndTheRelationshipsAmongThem) {
    struct Case {
        std::string table;
        int depth;
        std::vector<std::string> tables;
        std::vector<std::string> relationships;
    };
    // Depth counts steps both ways. From orders, one step reaches customers, which orders
    // references, and items, which references orders. A second step adds products through items,
    // while categories, three steps away, stays out.
    const std::vector<Case> cases{
        {"orders",
         1,
         {"customers", "items", "orders"},
         {"items.order_id->orders.id", "orders.customer_id->CUSTOMERS.id"}},
        {"orders",
         2,
         {"customers", "items", "orders", "products"},
         // SQLite lists a table's keys last declared first.
         {"items.product_id->products.id", "items.order_id->orders.id", "orders.customer_id->CUSTOMERS.id"}},
        {"ORDERS",
         1,
         {"customers", "items", "orders"},
         {"items.order_id->orders.id", "orders.customer_id->CUSTOMERS.id"}},
        {"customers", 1, {"customers", "orders"}, {"orders.customer_id->CUSTOMERS.id"}},
        // The self reference reaches nothing, but both its ends are in the focus.
        {"categories",
         1,
         {"categories", "products"},
         {"categories.parent_id->categories.id", "products.category_id->categories.id"}},
        // A key to a missing table neither reaches anything nor counts as a relationship of the focus.
        {"notes", 5, {"notes"}, {}},
        {"lonely", 3, {"lonely"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table + " at depth " + std::to_string(c.depth));
        const FocusedDiagram focused = focusOn(schema, c.table, c.depth);
        EXPECT_EQ(tableNames(focused.schema), c.tables);
        EXPECT_EQ(relationshipIds(focused.schema), c.relationships);
        EXPECT_EQ(focused.schema.fileName, "shop.db");
        // The tables are the schema's own, only placed anew.
        for (const auto& table : focused.schema.tables) {
            // Copying the focused position into the loaded table makes the comparison cover every
            // field except the placement.
            TableSchema whole = test::tableNamed(schema, table.name);
            whole.position = table.position;
            EXPECT_EQ(table, whole);
        }
    }
}

// From items, one step reaches orders and products and a second reaches customers and categories,
// so only notes and lonely are left out of the subset built below.
TEST_F(SchemaFocusTest, IsLaidOutAndRoutedOverTheFocusedTablesAlone) {
    LayoutConfiguration configuration;
    configuration.direction = LayoutDirection::leftToRight;
    configuration.tableDetail = TableDetail::keys;
    LayoutRandom random(11);
    const FocusedDiagram focused =
        focusDiagram(schema, findFocusTable(schema.tables, "items"), 2, configuration, random);

    std::vector<TableSchema> subset;
    for (const auto& table : schema.tables)
        if (table.name != "notes" && table.name != "lonely")
            subset.push_back(table);
    // A second generator with the same seed, 11, makes the reference layout draw the same numbers
    // the focus drew, so the two placements can be compared exactly.
    LayoutRandom again(11);
    const auto laidOut = layoutTables(subset, LayoutDirection::leftToRight, TableDetail::keys,
                                      configuration.layerSeparation, configuration.nodeSeparation, again);
    EXPECT_EQ(focused.schema.tables, laidOut);
    EXPECT_EQ(focused.edges, routeEdges(focused.schema.relationships, laidOut, LayoutDirection::leftToRight,
                                        TableDetail::keys, configuration.edgeCornerRadius));
    // Five edges: the two keys of items, orders to customers, products to categories, and the self
    // reference of categories.
    EXPECT_EQ(focused.edges.size(), 5u);
}

TEST_F(SchemaFocusTest, CountsTheTablesAtEachDepthAndFindsNamesIgnoringCase) {
    // Entry i holds the size at depth i + 1. Orders with customers and items gives 3, products
    // makes 4 and categories 5; notes and lonely never join, so the size stays at 5.
    EXPECT_EQ(focusSizes(schema, findFocusTable(schema.tables, "orders")),
              (std::array<int, 5>{3, 4, 5, 5, 5}));
    EXPECT_EQ(focusSizes(schema, findFocusTable(schema.tables, "lonely")),
              (std::array<int, 5>{1, 1, 1, 1, 1}));
    EXPECT_EQ(findFocusTable(schema.tables, "Products"), findFocusTable(schema.tables, "products"));
    // A table named only by a foreign key is not found, and neither is the empty name; both give
    // -1.
    EXPECT_EQ(findFocusTable(schema.tables, "ghosts"), -1);
    EXPECT_EQ(findFocusTable(schema.tables, ""), -1);
}

// SQLite cannot hold two tables whose names differ only in case; a models folder can.
TEST(SchemaFocusNames, TheExactNameWinsAndKeysFindTheFirstOfEqualNames) {
    // The tables are listed as Tag, post, tag, note; post's key names tag, and tag's key names
    // note.
    const DatabaseSchema schema =
        makeSchema({test::tableWithKeys("Tag"), test::tableWithKeys("post", {"tag"}),
                    test::tableWithKeys("tag", {"note"}), test::tableWithKeys("note")},
                   "models");
    EXPECT_EQ(tableNames(focusOn(schema, "tag", 1).schema), (std::vector<std::string>{"tag", "note"}));
    EXPECT_EQ(relationshipIds(focusOn(schema, "tag", 1).schema),
              (std::vector<std::string>{"tag.note_id->note.id"}));
    // post's key names "tag", which the layout finds as Tag, the first of the two.
    EXPECT_EQ(tableNames(focusOn(schema, "Tag", 1).schema), (std::vector<std::string>{"Tag", "post"}));
    EXPECT_EQ(tableNames(focusOn(schema, "TAG", 1).schema), (std::vector<std::string>{"Tag", "post"}));
    // From note, one step reaches tag. post could only join through tag, but its key resolves to
    // Tag, so post stays out.
    EXPECT_EQ(tableNames(focusOn(schema, "note", 2).schema), (std::vector<std::string>{"tag", "note"}));
}
