/*
 * Checks the layout arithmetic with Google Test. nodeSize turns a table and a detail level into a
 * box, and diagramBounds grows the union of those boxes. layoutTables places tables in layers,
 * with referencing tables first. The steps below it are also checked one by one: buildNameIndex
 * and resolveTable find tables ignoring case, assignLayers splits tables into layers,
 * buildLayering adds dummy nodes for keys that skip layers, and resolveOverlaps pushes close
 * centres apart. Positions are box centres, and every layout uses a fixed seed, so the expected
 * coordinates are exact.
 */
#include "layout/DiagramLayout.h"

#include "layout/LayerAssignment.h"
#include "layout/LayerOrdering.h"
#include "support/TestSchema.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace ketterly;

// One 18-character column gives 8 x 18 + 100 = 244 wide and 48 + 22 = 70 high. The 17-byte name
// then gives 8 x 11 + 100 = 188, so bytes are not what is counted.
TEST(NodeSize, CountsCodePointsOfTheLongestColumnName) {
    TableSchema table;
    EXPECT_EQ(nodeSize(table, TableDetail::all), (Size{180, 48})); // no columns: the minimum width
    ColumnSchema column;
    column.name = "a_rather_long_name"; // 18 characters
    table.columns.push_back(column);
    EXPECT_EQ(nodeSize(table, TableDetail::all), (Size{244, 70}));
    table.columns[0].name =
        "\xC3\xA9t\xC3\xA9_\xC3\xA9t\xC3\xA9_\xC3\xA9t\xC3\xA9"; // 11 code points, 17 bytes
    EXPECT_EQ(nodeSize(table, TableDetail::all).width, 188);
}

namespace {

// A table whose columns named in `primaryKey` form its key and with a foreign key from each column
// named in `keyColumns`.
TableSchema tableOf(const std::string& name, const std::vector<std::string>& columns,
                    const std::vector<std::string>& primaryKey = {},
                    const std::vector<std::string>& keyColumns = {}) {
    TableSchema table;
    table.id = table.name = name;
    for (const auto& columnName : columns) {
        ColumnSchema column;
        column.id = column.name = columnName;
        // Sets the per-column flag from membership in primaryKey, so it agrees with
        // primaryKeyColumns for the keys detail.
        column.isPrimaryKey = std::find(primaryKey.begin(), primaryKey.end(), columnName) != primaryKey.end();
        table.columns.push_back(column);
    }
    table.primaryKeyColumns = primaryKey;
    for (const auto& from : keyColumns)
        table.foreignKeys.push_back({foreignKeyId(name, from, "other", "id"), name, from, "other", "id"});
    return table;
}

} // namespace

// Width 8 x L + 100 (at least 180) with L the longest shown name in code points, height 22 a shown
// row + 48; with the header alone, L is the table name's length.
TEST(NodeSize, FollowsTheTableDetail) {
    // Each case gives the size under each of the three detail levels. For orders, all shows four
    // rows led by an 18-character name: 244 x 136. keys shows id and customer_id: 8 x 11 + 100 =
    // 188 by 48 + 44 = 92. none shows "orders", which falls under the 180 floor.
    const struct {
        const char* label;
        TableSchema table;
        Size all, keys, none;
    } cases[] = {
        {"keys are the primary key and the foreign keys' columns, in any place",
         tableOf("orders", {"a_rather_long_note", "id", "placed_at", "customer_id"}, {"id"}, {"customer_id"}),
         {244, 136},
         {188, 92},
         {180, 48}},
        {"a column both in the primary key and a foreign key is one row",
         tableOf("order_items", {"order_id", "product_id", "quantity_ordered"}, {"order_id", "product_id"},
                 {"order_id", "product_id"}),
         {228, 114},
         {180, 92},
         {188, 48}},
        {"no key column: as wide as ten characters, the header alone",
         tableOf("notes", {"body_of_the_note_text", "title"}),
         {268, 92},
         {180, 48},
         {180, 48}},
        {"a foreign key's column is matched with its letter case",
         tableOf("visits", {"Customer_ID_of_visit"}, {}, {"customer_id_of_visit"}),
         {260, 70},
         {180, 48},
         {180, 48}},
        {"a long table name widens the header alone only",
         tableOf("customer_loyalty_programme_memberships", {"id"}, {"id"}),
         {180, 70},
         {180, 70},
         {404, 48}},
        {"multibyte names count code points",
         // "événements_été" (14), "numéro_de_référence_client" (26), "clé_étrangère" (13)
         tableOf("\xC3\xA9v\xC3\xA9nements_\xC3\xA9t\xC3\xA9",
                 {"num\xC3\xA9ro_de_r\xC3\xA9\x66\xC3\xA9rence_client", "cl\xC3\xA9_\xC3\xA9trang\xC3\xA8re"},
                 {}, {"cl\xC3\xA9_\xC3\xA9trang\xC3\xA8re"}),
         {308, 92},
         {204, 70},
         {212, 48}},
        {"no columns at all", tableOf("t", {}), {180, 48}, {180, 48}, {180, 48}},
    };
    // The three checks are shared by every case, so SCOPED_TRACE tags a failure with its case
    // label.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(nodeSize(c.table, TableDetail::all), c.all);
        EXPECT_EQ(nodeSize(c.table, TableDetail::keys), c.keys);
        EXPECT_EQ(nodeSize(c.table, TableDetail::none), c.none);
    }
}

// a spans 10..190 by 76..124 and b spans 310..490 by 276..324. Their union, grown by 50 on each
// side, is x -40..540 and y 26..374, reported as origin (-40, 26) with width 580 and height 348.
// No tables give an empty Rect.
TEST(DiagramBounds, GrowsTheNodesBoxByFiftyPoints) {
    EXPECT_EQ(diagramBounds({}, TableDetail::all), Rect{});
    TableSchema a, b;
    a.position = {100, 100}; // 180 x 48
    b.position = {400, 300};
    EXPECT_EQ(diagramBounds({a, b}, TableDetail::all), (Rect{-40, 26, 580, 348}));
}

namespace {

using test::tableWithKeys;

std::vector<Point> positions(const std::vector<TableSchema>& tables) {
    std::vector<Point> result;
    for (const auto& t : tables)
        result.push_back(t.position);
    return result;
}

std::vector<TableSchema> layout(const std::vector<TableSchema>& tables,
                                LayoutDirection direction = LayoutDirection::topToBottom) {
    // Each call seeds a new generator with 1, so repeated layouts are identical. As the expected
    // positions show, 180 is the gap between layers and 60 the gap between neighbours in a layer.
    LayoutRandom random(1);
    return layoutTables(tables, direction, TableDetail::all, 180, 60, random);
}

} // namespace

// Stacked left to right, five columns each: 158 high with every row, 48 with the header alone.
TEST(LayoutTables, SpacesTheNodesAsTheDetailSizesThem) {
    const std::vector<TableSchema> three = {tableWithKeys("a", {}, 5), tableWithKeys("b", {}, 5),
                                            tableWithKeys("c", {}, 5)};
    // A fresh generator per detail level means the layouts differ only by node height: steps of
    // 158 + 60 = 218 against 48 + 60 = 108.
    const auto column = [&](TableDetail detail) {
        LayoutRandom random(1);
        return positions(layoutTables(three, LayoutDirection::leftToRight, detail, 180, 60, random));
    };
    EXPECT_EQ(column(TableDetail::all), (std::vector<Point>{{100, 100}, {100, 318}, {100, 536}}));
    EXPECT_EQ(column(TableDetail::none), (std::vector<Point>{{100, 100}, {100, 208}, {100, 316}}));
}

// The first node sits at (100, 100). Top to bottom, neighbours step 180 + 60 = 240 in x; left to
// right they step 70 + 60 = 130 in y.
TEST(LayoutTables, PlacesTablesWithoutKeysInOneRowOrColumn) {
    EXPECT_TRUE(layout({}).empty());
    EXPECT_EQ(positions(layout({tableWithKeys("only")})), (std::vector<Point>{{100, 100}}));

    // 180 wide, 70 high each; 60 apart edge to edge.
    const std::vector<TableSchema> three = {tableWithKeys("a"), tableWithKeys("b"), tableWithKeys("c")};
    EXPECT_EQ(positions(layout(three)), (std::vector<Point>{{100, 100}, {340, 100}, {580, 100}}));
    EXPECT_EQ(positions(layout(three, LayoutDirection::leftToRight)),
              (std::vector<Point>{{100, 100}, {100, 230}, {100, 360}}));
}

// order_items references orders and products, and orders references customers. That gives three
// layers: order_items, then orders with products, then customers.
TEST(LayoutTables, ReferencingTablesComeBeforeTheTablesTheyReference) {
    // Input order is kept; only positions change.
    const std::vector<TableSchema> tables = {
        tableWithKeys("customers"), tableWithKeys("order_items", {"orders", "products"}),
        tableWithKeys("orders", {"customers"}), tableWithKeys("products")};
    const auto placed = layout(tables);
    ASSERT_EQ(placed.size(), 4u);
    for (std::size_t i = 0; i < tables.size(); ++i) {
        // Copies the input table and replaces only its position, so a change to any other field
        // fails the comparison.
        auto expected = tables[i];
        expected.position = placed[i].position;
        EXPECT_EQ(placed[i], expected);
    }
    EXPECT_EQ(placed[1].position.y, 100);                  // order_items first
    EXPECT_EQ(placed[2].position.y, placed[3].position.y); // orders beside products
    // The second layer lies one node height plus the 180 layer gap below the first.
    EXPECT_EQ(placed[2].position.y, 100 + 70 + 180);
    EXPECT_EQ(placed[0].position.y, 100 + 2 * (70 + 180)); // customers last

    // Left to right the same layers become columns.
    const auto sideways = layout(tables, LayoutDirection::leftToRight);
    EXPECT_EQ(sideways[1].position.x, 100);
    EXPECT_EQ(sideways[2].position.x, 100 + 180 + 180);
    EXPECT_EQ(sideways[0].position.x, 100 + 2 * (180 + 180));
}

// Each layer lists table indices. In the cycle case, tail is reached from y and lands last, after
// x and y. A self reference or unknown target adds no order, so a and b share one layer.
TEST(AssignLayers, CyclesCaseAndMissingTargets) {
    struct Case {
        std::string label;
        std::vector<TableSchema> tables;
        std::vector<std::vector<int>> layers;
    };
    const Case cases[] = {
        {"two tables referencing each other: the second comes first",
         {tableWithKeys("a", {"b"}), tableWithKeys("b", {"a"})},
         {{1}, {0}}},
        {"a table behind a cycle gets its own last layer",
         {tableWithKeys("root", {"x"}), tableWithKeys("x", {"y"}), tableWithKeys("y", {"x", "tail"}),
          tableWithKeys("tail")},
         {{0}, {1}, {2}, {3}}},
        {"a key whose target differs only in case still links",
         {tableWithKeys("Child", {"PARENT"}), tableWithKeys("parent")},
         {{0}, {1}}},
        {"self references and missing targets are ignored",
         {tableWithKeys("a", {"a", "nowhere"}), tableWithKeys("b")},
         {{0, 1}}},
        {"parallel keys are not merged", {tableWithKeys("a", {"b", "b"}), tableWithKeys("b")}, {{0}, {1}}},
    };
    for (const auto& c : cases) {
        const auto index = buildNameIndex(c.tables);
        EXPECT_EQ(assignLayers(c.tables, index), c.layers) << c.label;
    }
}

// Orders and ORDERS fold to the same name and index 0, the first, wins; an unknown name gives -1.
TEST(BuildNameIndex, FirstOfNamesEqualIgnoringCaseWins) {
    const auto index =
        buildNameIndex({tableWithKeys("Orders"), tableWithKeys("ORDERS"), tableWithKeys("items")});
    EXPECT_EQ(resolveTable(index, "orders"), 0);
    EXPECT_EQ(resolveTable(index, "ITEMS"), 2);
    EXPECT_EQ(resolveTable(index, "missing"), -1);
}

TEST(BuildLayering, LongKeysPassThroughDummyNodesThatNeverReachTheOutput) {
    // a -> b -> c -> d, and a -> d spanning three layers: two dummies, in layers 1 and 2.
    const std::vector<TableSchema> tables = {tableWithKeys("a", {"b", "d"}), tableWithKeys("b", {"c"}),
                                             tableWithKeys("c", {"d"}), tableWithKeys("d")};
    const auto index = buildNameIndex(tables);
    const auto layers = assignLayers(tables, index);
    const Layering layering = buildLayering(layers, tables, index);
    // The dummies take the numbers after the tables, 4 and 5, in the layers that the long key
    // skips.
    EXPECT_EQ(layering.layers, (std::vector<std::vector<int>>{{0}, {1, 4}, {2, 5}, {3}}));
    // Segments follow table order, then key order: a to b, then a's long key as the chain 0-4,
    // 4-5, 5-3, then b to c and c to d.
    EXPECT_EQ(layering.segments,
              (std::vector<std::pair<int, int>>{{0, 1}, {0, 4}, {4, 5}, {5, 3}, {1, 2}, {2, 3}}));
    LayoutRandom random(3);
    // orderLayers returns only table indices, here unchanged, even though it works on the
    // dummy-padded layering.
    EXPECT_EQ(orderLayers(layers, tables, index, random), layers);
    EXPECT_EQ(layout(tables).size(), 4u);
}

TEST(DiagramBounds, OfOneTable) {
    TableSchema t = tableWithKeys("t"); // 180 x 70
    t.position = {100, 100};
    // The box spans 10..190 by 65..135. Grown by 50, it is origin (-40, 15) with size 280 by 170.
    EXPECT_EQ(diagramBounds({t}, TableDetail::all), (Rect{-40, 15, 280, 170}));
}

TEST(ResolveOverlaps, PushesApartOnlyBelowFortyPointsOfSeparation) {
    const std::vector<TableSchema> tables = {tableWithKeys("a"), tableWithKeys("b")};
    std::vector<Point> centres = {{0, 0}, {200, 0}}; // 20 apart: grown rectangles overlap by 20
    resolveOverlaps(centres, tables, LayoutDirection::topToBottom, TableDetail::all);
    // Edges 20 apart are each pushed 15 outward, leaving 50 between them.
    EXPECT_EQ(centres, (std::vector<Point>{{-15, 0}, {215, 0}}));
    centres = {{0, 0}, {240, 0}};
    resolveOverlaps(centres, tables, LayoutDirection::topToBottom, TableDetail::all);
    // At 240 the edges are 60 apart, more than forty, so nothing moves.
    EXPECT_EQ(centres, (std::vector<Point>{{0, 0}, {240, 0}}));
}
