/*
 * Tests diffSchemas by writing two real SQLite files per case, loading each through SchemaLoader
 * and comparing the result with an expected SchemaDifference built with designated initializers. A
 * PrintTo overload lets a failing comparison print each part of the difference. Two further tests
 * build schemas directly: one for keys that differ only in their actions, and one for repeated
 * table names, where diffSchemas and tableChanges count differently.
 */
#include "model/SchemaDifference.h"

#include "schema/SchemaLoader.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>
#include <ostream>

// The cases name only the parts of a difference that are not empty.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace ketterly;
using ketterly::test::TempDir;

namespace {

// Two tables, one declared key from orders to customers, and one index on that key column.
constexpr const char* shop =
    "CREATE TABLE customers(id INTEGER PRIMARY KEY, name TEXT);"
    "CREATE TABLE orders(id INTEGER PRIMARY KEY, customer_id INTEGER REFERENCES customers(id), total REAL);"
    "CREATE INDEX idx_orders_customer ON orders(customer_id);";

// The shop with `orders` defined as `definition` (and its index again).
std::string shopWithOrders(const std::string& definition, const std::string& more = "") {
    // Used where a case redefines orders; the customers table and the index stay as in shop, and
    // more is appended.
    return "CREATE TABLE customers(id INTEGER PRIMARY KEY, name TEXT);CREATE TABLE orders(" + definition +
           ");CREATE INDEX idx_orders_customer ON orders(customer_id);" + more;
}

// A load failure is recorded with its description and an empty DatabaseSchema is returned, so the
// remaining cases still run.
DatabaseSchema load(const TempDir& dir, const std::string& name, const std::string& sql) {
    const std::string path = dir.file(name);
    test::runSql(path, sql);
    auto schema = SchemaLoader(path, LayoutConfiguration{}).loadSchema();
    EXPECT_TRUE(schema) << (schema ? "" : schema.error().description());
    return schema ? std::move(schema).value() : DatabaseSchema{};
}

// what labels the case in the failure trace, and expected names only the non-empty parts.
struct Case {
    const char* what;
    std::string oldSql, newSql;
    SchemaDifference expected;
};

} // namespace

namespace ketterly {
// Failures name what differed.
void PrintTo(const SchemaDifference& d, std::ostream* out) {
    // Prints the key followed by the names in brackets, each name followed by a space.
    const auto list = [&](const char* key, const std::vector<std::string>& names) {
        *out << key << "[";
        for (const auto& name : names)
            *out << name << " ";
        *out << "] ";
    };
    list("added", d.tablesAdded);
    list("removed", d.tablesRemoved);
    for (const auto& t : d.tablesChanged) {
        *out << "\n  changed " << t.name << ": ";
        list("columnsAdded", t.columnsAdded);
        list("columnsRemoved", t.columnsRemoved);
        for (const auto& c : t.columnsChanged)
            list(("column " + c.name).c_str(), c.fields);
        *out << "pk " << t.primaryKeyChanged << " ";
        list("fkAdded", t.foreignKeysAdded);
        list("fkRemoved", t.foreignKeysRemoved);
        list("fkChanged", t.foreignKeysChanged);
        list("indexAdded", t.indexesAdded);
        list("indexRemoved", t.indexesRemoved);
        list("indexChanged", t.indexesChanged);
    }
}
} // namespace ketterly

// Each case: two real files written by SQLite, loaded as the window loads them, and compared.
TEST(SchemaDifference, TableOfCases) {
    // Each case gives the old SQL, the new SQL and the difference expected between the two loaded
    // schemas.
    const Case cases[] = {
        {"nothing changed", shop, shop, {}},
        {"a column that only moved",
         shop,
         shopWithOrders("id INTEGER PRIMARY KEY, total REAL, customer_id INTEGER REFERENCES customers(id)"),
         {}},
        {"a table added",
         shop,
         std::string(shop) + "CREATE TABLE coupons(id INTEGER PRIMARY KEY, code TEXT);",
         {.tablesAdded = {"coupons"}}},
        {"a table dropped",
         std::string(shop) + "CREATE TABLE legacy_notes(body TEXT);",
         shop,
         {.tablesRemoved = {"legacy_notes"}}},
        {"a table renamed",
         shop,
         std::string(shop) + "ALTER TABLE customers RENAME TO clients;",
         // The key follows the rename, so orders' key is another one.
         {.tablesAdded = {"clients"},
          .tablesRemoved = {"customers"},
          .tablesChanged = {{.name = "orders",
                             .foreignKeysAdded = {"orders.customer_id->clients.id"},
                             .foreignKeysRemoved = {"orders.customer_id->customers.id"}}}}},
        {"a column added",
         shop,
         std::string(shop) + "ALTER TABLE orders ADD COLUMN coupon_code TEXT;",
         {.tablesChanged = {{.name = "orders", .columnsAdded = {"coupon_code"}}}}},
        {"a column removed",
         shop,
         std::string(shop) + "ALTER TABLE customers DROP COLUMN name;",
         {.tablesChanged = {{.name = "customers", .columnsRemoved = {"name"}}}}},
        {"a column retyped, made NOT NULL and given a default",
         shop,
         shopWithOrders("id INTEGER PRIMARY KEY, customer_id INTEGER NOT NULL REFERENCES customers(id), "
                        "total NUMERIC DEFAULT 0"),
         {.tablesChanged = {{.name = "orders",
                             .columnsChanged = {{"customer_id", {"isNotNull"}},
                                                {"total", {"type", "defaultValue"}}}}}}},
        {"the primary key changed",
         shop,
         shopWithOrders("id INTEGER, customer_id INTEGER REFERENCES customers(id), total REAL, "
                        "PRIMARY KEY(customer_id, id)"),
         {.tablesChanged = {{.name = "orders",
                             .columnsChanged = {{"id", {"primaryKeyIndex"}},
                                                {"customer_id", {"isPrimaryKey", "primaryKeyIndex"}}},
                             .primaryKeyChanged = true,
                             // SQLite keeps a composite primary key in an index of its own.
                             .indexesAdded = {"sqlite_autoindex_orders_1"}}}}},
        {"a foreign key retargeted and an index changed",
         shop,
         "CREATE TABLE customers(id INTEGER PRIMARY KEY, name TEXT);"
         "CREATE TABLE orders(id INTEGER PRIMARY KEY, customer_id INTEGER REFERENCES customers(name), "
         "total REAL);"
         "CREATE UNIQUE INDEX idx_orders_customer ON orders(customer_id);"
         "CREATE INDEX idx_orders_total ON orders(total);",
         {.tablesChanged = {{.name = "orders",
                             .foreignKeysAdded = {"orders.customer_id->customers.name"},
                             .foreignKeysRemoved = {"orders.customer_id->customers.id"},
                             .indexesAdded = {"idx_orders_total"},
                             .indexesChanged = {"idx_orders_customer"}}}}},
        {"an index dropped",
         shop,
         std::string(shop) + "DROP INDEX idx_orders_customer;",
         {.tablesChanged = {{.name = "orders", .indexesRemoved = {"idx_orders_customer"}}}}},
        {"inferred keys count as keys",
         "CREATE TABLE orders(id INTEGER PRIMARY KEY, customer_id INTEGER);",
         "CREATE TABLE customers(id INTEGER PRIMARY KEY);"
         "CREATE TABLE orders(id INTEGER PRIMARY KEY, customer_id INTEGER);",
         {.tablesAdded = {"customers"},
          .tablesChanged = {{.name = "orders", .foreignKeysAdded = {"orders.customer_id->customers.id"}}}}},
    };
    // Each case gets its own TempDir, so old.db and new.db never hold a previous case's tables.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const DatabaseSchema before = load(dir, "old.db", c.oldSql);
        const DatabaseSchema after = load(dir, "new.db", c.newSql);
        EXPECT_EQ(diffSchemas(before, after), c.expected);
    }
}

// A key's actions: the loaders read none (every key is NO ACTION, as --json shows it), but a schema
// that has them compares them.
TEST(SchemaDifference, AKeyWithOtherActionsChanged) {
    TableSchema orders;
    orders.id = orders.name = "orders";
    // The key is built with only its id, ends and columns; the copy below differs only in
    // onDelete.
    orders.foreignKeys = {{foreignKeyId("orders", "customer_id", "customers", "id"), "orders", "customer_id",
                           "customers", "id"}};
    TableSchema cascading = orders;
    cascading.foreignKeys[0].onDelete = ForeignKeyAction::cascade;
    // Because the id stays the same, a change of action shows up as a changed key, not as one
    // added and one removed.
    const SchemaDifference expected{
        .tablesChanged = {{.name = "orders", .foreignKeysChanged = {"orders.customer_id->customers.id"}}}};
    EXPECT_EQ(diffSchemas(makeSchema({orders}, "old"), makeSchema({cascading}, "new")), expected);
}

// Where a side has two items of one name, the first stands for them; the reload's table changes
// (by id) count each repeat as another table added or removed, as they always did.
TEST(SchemaDifference, TheFirstOfRepeatedNamesStandsForThem) {
    const auto table = [](const std::string& name, const std::string& column) {
        TableSchema t;
        t.id = t.name = name;
        ColumnSchema c;
        c.id = c.name = column;
        t.columns = {c};
        return t;
    };
    // before holds two tables named "a"; after holds "a" again, then "b", then a second "a" with
    // other columns.
    const DatabaseSchema before = makeSchema({table("a", "x"), table("a", "y")}, "old");
    const DatabaseSchema after = makeSchema({table("a", "x"), table("b", "x"), table("a", "z")}, "new");
    // diffSchemas compares the first "a" of each side, which are equal, so only "b" is reported.
    EXPECT_EQ(diffSchemas(before, after), SchemaDifference{.tablesAdded = {"b"}});
    const TableChanges changes = tableChanges(before, after);
    // tableChanges matches by id and counts the second "a" as another table added after "b".
    EXPECT_EQ(changes.added, (std::vector<std::string>{"b", "a"}));
    EXPECT_TRUE(changes.changed.empty());
    EXPECT_TRUE(changes.removed.empty());
    const DatabaseSchema dropped = makeSchema({table("b", "x")}, "newer");
    // Against a schema of only "b", diffSchemas reports "a" removed once, while tableChanges lists
    // it twice.
    EXPECT_EQ(diffSchemas(before, dropped), (SchemaDifference{.tablesAdded = {"b"}, .tablesRemoved = {"a"}}));
    EXPECT_EQ(tableChanges(before, dropped).removed, (std::vector<std::string>{"a", "a"}));
}
