/*
 * Runs the built program as a child process and checks its exit status, standard output and
 * standard error for --json, --diff and --export over SQLite databases, SQL scripts, migrations
 * folders and folders of Swift model files. runKetterly is the path nearly every test takes: it
 * starts a fresh QProcess, waits, and returns a ProcessRun. The fixtures are built in a TempDir
 * with the test helpers. Documents are compared byte for byte, or parsed with QJsonDocument and
 * compared field by field. The exact numbers hold only because --seed makes the layout repeat from
 * run to run, so almost every layout-checking run passes one.
 */
#include "app/ArrangementStore.h"
#include "cli/JsonWriter.h"
#include "layout/EdgeRouter.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>

using ketterly::test::TempDir;
namespace test = ketterly::test;

namespace {

// One finished run. status is the child's exit code, and out and err are all it wrote to standard
// output and standard error, read in one go after it stopped.
struct ProcessRun {
    int status = -1;
    std::string out, err;
};

// Runs the real program, as a script would.
ProcessRun runKetterly(const QStringList& arguments, const QString& workingDirectory = {}) {
    // A new QProcess on each call, so runs share nothing. An empty workingDirectory leaves the
    // child in the test's own current directory.
    QProcess process;
    process.setProgram(KETTERLY_BINARY);
    process.setWorkingDirectory(workingDirectory);
    process.setArguments(arguments);
    process.start();
    // Waits up to 30 seconds and ignores the result. Output is read only after this wait, so the
    // returned streams are whatever the child had written by then.
    process.waitForFinished(30000);
    return {process.exitCode(), process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}

// fromStdString reads the bytes as UTF-8, so paths go into argument lists unchanged.
QString q(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

// Pins the whole document. Positions are node centres: orders at y 100 and 92 high ends at 146,
// where the route starts; customers sits 180 below that, at 146 + 180 + 46 = 372, and the route
// ends at its top, 326. Tables are listed by name, not by layer, so customers comes first although
// it is drawn lower.
TEST(CommandLine, JsonPrintsTheDocumentWithKeysInOrder) {
    TempDir dir;
    const std::string path = dir.file("tiny.db");
    // The default is kept with its SQL quotes, so the document shows 'n"x' with only the double
    // quote escaped. The index gives orders one entry under indexes.
    test::runSql(path,
                 "CREATE TABLE customers(id INTEGER PRIMARY KEY, name TEXT NOT NULL DEFAULT 'n\"x');"
                 "CREATE TABLE orders(id INTEGER PRIMARY KEY, customer_id INT REFERENCES customers(id));"
                 "CREATE INDEX idx_orders_customer ON orders(customer_id);");
    // Seed 7 fixes the layout, so the positions and waypoints below can be exact.
    const ProcessRun run = runKetterly({"--json", "--seed", "7", q(path)});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, R"({
  "fileName": "tiny.db",
  "sourceType": "database",
  "direction": "topToBottom",
  "tables": [
    {
      "name": "customers",
      "color": "green",
      "position": [100, 372],
      "size": [180, 92],
      "primaryKeyColumns": ["id"],
      "columns": [
        {
          "name": "id",
          "type": "INTEGER",
          "isNotNull": false,
          "defaultValue": null,
          "isPrimaryKey": true,
          "primaryKeyIndex": 0
        },
        {
          "name": "name",
          "type": "TEXT",
          "isNotNull": true,
          "defaultValue": "'n\"x'",
          "isPrimaryKey": false,
          "primaryKeyIndex": null
        }
      ],
      "foreignKeys": [],
      "indexes": []
    },
    {
      "name": "orders",
      "color": "pink",
      "position": [100, 100],
      "size": [188, 92],
      "primaryKeyColumns": ["id"],
      "columns": [
        {
          "name": "id",
          "type": "INTEGER",
          "isNotNull": false,
          "defaultValue": null,
          "isPrimaryKey": true,
          "primaryKeyIndex": 0
        },
        {
          "name": "customer_id",
          "type": "INT",
          "isNotNull": false,
          "defaultValue": null,
          "isPrimaryKey": false,
          "primaryKeyIndex": null
        }
      ],
      "foreignKeys": [
        {
          "id": "orders.customer_id->customers.id",
          "fromTable": "orders",
          "fromColumn": "customer_id",
          "toTable": "customers",
          "toColumn": "id",
          "onDelete": "NO ACTION",
          "onUpdate": "NO ACTION"
        }
      ],
      "indexes": [
        {
          "name": "idx_orders_customer",
          "columns": ["customer_id"],
          "isUnique": false
        }
      ]
    }
  ],
  "relationships": ["orders.customer_id->customers.id"],
  "routedEdges": [
    {
      "id": "orders.customer_id->customers.id",
      "waypoints": [
        [100, 146],
        [100, 326]
      ],
      "cornerRadius": 8
    }
  ]
}
)");
}

// Strings and numbers as the document writes them: the escapes JSON requires, every other byte as
// it is (UTF-8 and DEL included), runs of plain text between escapes kept whole, numbers shortest.
TEST(CommandLine, JsonEscapesOnlyWhatItMustAndWritesNumbersShortest) {
    using ketterly::Json;
    // Each case pairs a Json value, made implicitly from a string, a double, an Array or an
    // Object, with its text minus the final newline. The embedded '\0' is appended as a char
    // because a literal would end the string at it.
    const struct {
        Json value;
        std::string text;
    } cases[] = {
        {std::string(""), R"("")"},
        {std::string("plain name"), R"("plain name")"},
        {std::string("a\"b\\c"), R"("a\"b\\c")"},
        {std::string("\"\""), R"("\"\"")"},
        {std::string("line\nnext\r\t\b\f"), R"("line\nnext\r\t\b\f")"},
        {std::string("\x01x\x1f") + '\0' + "end", R"("\u0001x\u001f\u0000end")"},
        {std::string("caf\xC3\xA9 \x7F \xE5\x90\x8D"), "\"caf\xC3\xA9 \x7F \xE5\x90\x8D\""},
        {std::string("tail\\"), R"("tail\\")"},
        {120.5, "120.5"},
        {-0.0, "0"},
        {0.1, "0.1"},
        {1e21, "1e+21"},
        {Json::Array{1.0, std::string("x\n")}, R"([1, "x\n"])"},
        {Json::Object{{"k\"ey", 2.0}}, "{\n  \"k\\\"ey\": 2\n}"},
    };
    // serialize ends every document with a newline. The cases show that arrays of plain values
    // stay on one line, while an object breaks over lines with two-space indentation.
    for (const auto& c : cases)
        EXPECT_EQ(c.value.serialize(), c.text + "\n");
}

// --json writes its document a table at a time; the text must be the whole document's, byte for
// byte: with and without tables, keys, indexes, edges, in both directions, with text to escape.
TEST(CommandLine, TheDocumentWrittenInPiecesIsTheWholeDocument) {
    using namespace ketterly;
    // A name with a double quote and a newline, so the escapes inside a table's piece are checked
    // too. It is also the table's id and goes into its foreign key's id.
    TableSchema orders;
    orders.id = orders.name = "orders \"quoted\"\n";
    orders.columns = {{"id", "id", "INTEGER", true, std::nullopt, true, 1},
                      {"customer_id", "customer_id", "", false, std::string("0"), false, std::nullopt}};
    orders.primaryKeyColumns = {"id"};
    orders.foreignKeys = {{foreignKeyId(orders.name, "customer_id", "customers", "id"), orders.name,
                           "customer_id", "customers", "id", ForeignKeyAction::cascade,
                           ForeignKeyAction::noAction}};
    // The second index has no columns and is unique, so an empty columns array and a true isUnique
    // are written as well.
    orders.indexes = {{"orders_customer", "orders_customer", {"customer_id"}, false},
                      {"orders_none", "orders_none", {}, true}};
    // 120.5 and -0.0 check that numbers written in pieces follow the same shortest form, with -0
    // written as 0.
    orders.position = {120.5, -0.0};
    TableSchema customers;
    customers.id = customers.name = "customers";
    customers.position = {100, 400};
    const DatabaseSchema full = makeSchema({orders, customers}, "shop.db");
    // An empty schema, one table with no keys, and two tables with a relationship. Together they
    // cover documents with no tables, no relationships and no edges as well as full ones.
    const std::vector<DatabaseSchema> schemas{DatabaseSchema{}, makeSchema({customers}, "one.db"), full};
    for (const auto& schema : schemas)
        for (const auto direction : {LayoutDirection::topToBottom, LayoutDirection::leftToRight}) {
            // Both writers get these same edges, so the pieces and the whole document only have to
            // agree with each other, not with any other layout.
            const auto edges =
                routeEdges(schema.relationships, schema.tables, direction, TableDetail::all, 8);
            // One routed edge per relationship. Without this, a difference in the edges list would
            // hide behind a matching comparison.
            ASSERT_EQ(edges.size(), schema.relationships.size());
            // The leading text checks that writeDocumentJson appends to the string it is given
            // rather than replacing it.
            std::string pieces = "before";
            writeDocumentJson(pieces, schema, edges, SourceType::database, direction, TableDetail::keys);
            EXPECT_EQ(pieces, "before" + documentJson(schema, edges, SourceType::database, direction,
                                                      TableDetail::keys)
                                             .serialize())
                << schema.tables.size() << " tables";
        }
}

TEST(CommandLine, ExitStatusesAndMessages) {
    TempDir dir;
    // A file that exists but holds no database, so reading it fails at the open step (status 1)
    // rather than the copy step.
    test::writeFile(dir.file("notes.db"), std::string(120, 't') + " not a database");
    const std::string usage = "Usage: ketterly [PATH]";
    struct Case {
        QStringList arguments;
        int status;
        std::string errStart; // standard error begins with this
        std::string errHas;   // and contains this
    };
    // Status 0 for help and version, 2 for a bad command line with the usage text, and 1 for a
    // source that cannot be read. 18446744073709551616 is one more than the largest unsigned
    // 64-bit value and is refused. The last case passes 18446744073709551615, so parsing gets
    // through to the missing file. Keys, Fit and 1e0 are refused, so the accepted spellings are
    // exact.
    const Case cases[] = {
        {{"--help"}, 0, "", ""},
        {{"--version"}, 0, "", ""},
        {{"--json"}, 2, "ketterly: a PATH to read is missing", usage},
        {{"--json", "--bogus", "x.db"}, 2, "ketterly: unknown option --bogus", usage},
        {{"--json", "--direction", "sideways", "x.db"}, 2, "ketterly: --direction", usage},
        {{"--json", "--seed", "-1", "x.db"}, 2, "ketterly: --seed", usage},
        {{"--json", "--seed", "18446744073709551616", "x.db"}, 2, "ketterly: --seed", usage},
        {{"--json", "--appearance", "dark", "x.db"}, 2, "ketterly: --appearance", usage},
        {{"--json", "a.db", "b.db"}, 2, "ketterly: one PATH at most", usage},
        {{"--json", "--columns", "Keys", "x.db"}, 2, "ketterly: --columns takes all, keys or none", usage},
        {{"--export", "out.png", "x.db", "--columns"}, 2, "ketterly: --columns", usage},
        {{"--export", "out.gif", "x.db"}, 2, "ketterly: unknown export format '.gif'", usage},
        {{"--json", "--depth", "2", "x.db"}, 2, "ketterly: --depth applies to --focus only", usage},
        {{"--json", "--focus", "t", "--depth", "0", "x.db"}, 2, "ketterly: --depth takes", usage},
        {{"--json", "--focus", "t", "--depth=6", "x.db"}, 2, "ketterly: --depth takes", usage},
        {{"--json", "--focus", "t", "--depth", "two", "x.db"}, 2, "ketterly: --depth takes", usage},
        {{"--json", "x.db", "--focus"}, 2, "ketterly: --focus needs a table name", usage},
        {{"--focus", "t", "x.db"}, 2, "ketterly: --focus applies to --json and --export only", usage},
        {{"--export", "out.txt", "x.db"}, 2, "ketterly: unknown export format '.txt'", usage},
        {{"--export", "out.png", "--scale", "0", "x.db"},
         2,
         "ketterly: --scale takes a number greater than 0 and at most 4, or fit",
         usage},
        {{"--export", "out.png", "--scale=4.01", "x.db"}, 2, "ketterly: --scale takes", usage},
        {{"--export", "out.png", "--scale", "-1", "x.db"}, 2, "ketterly: --scale takes", usage},
        {{"--export", "out.jpg", "--scale", "1e0", "x.db"}, 2, "ketterly: --scale takes", usage},
        {{"--export", "out.png", "--scale", "Fit", "x.db"}, 2, "ketterly: --scale takes", usage},
        {{"--export", "out.png", "--scale", "nan", "x.db"}, 2, "ketterly: --scale takes", usage},
        {{"--export", "out.png", "x.db", "--scale"}, 2, "ketterly: --scale takes", usage},
        {{"--export", "out.pdf", "--scale", "1", "x.db"},
         2,
         "ketterly: --scale applies to PNG and JPEG only",
         usage},
        {{"--export", "out.dot", "--scale", "fit", "x.db"},
         2,
         "ketterly: --scale applies to PNG and JPEG only",
         usage},
        {{"--json", "--scale", "2", "x.db"}, 2, "ketterly: --scale applies to --export only", usage},
        {{"--json", q(dir.file("missing.db"))},
         1,
         "Cannot copy '" + dir.file("missing.db") + "': No such file",
         ""},
        {{"--json", q(dir.file("notes.db"))},
         1,
         "Cannot open database at '",
         "/notes.db'. The database may be"},
        {{"--json", "--direction=left-to-right", "--seed=18446744073709551615", q(dir.file("missing.db"))},
         1,
         "Cannot copy",
         ""},
    };
    // For --help and --version, errStart and errHas are empty: starts_with("") is true and
    // find("") returns 0, so only the status is checked.
    for (const auto& c : cases) {
        const ProcessRun run = runKetterly(c.arguments);
        const std::string label = c.arguments.join(' ').toStdString();
        EXPECT_EQ(run.status, c.status) << label << "\n" << run.err;
        EXPECT_TRUE(run.err.starts_with(c.errStart)) << label << "\n" << run.err;
        EXPECT_NE(run.err.find(c.errHas), std::string::npos) << label << "\n" << run.err;
        // A failed run must write nothing to standard output, so a script never reads half a
        // document.
        if (c.status != 0) {
            EXPECT_EQ(run.out, "") << label;
        }
    }
    // The loop never looks at standard output for successful runs, so the help text's options are
    // checked here, each with a run of its own.
    EXPECT_NE(runKetterly({"--help"}).out.find("--json"), std::string::npos);
    EXPECT_NE(runKetterly({"--help"}).out.find("--columns DETAIL"), std::string::npos);
    EXPECT_NE(runKetterly({"--help"}).out.find("--depth N"), std::string::npos);
    EXPECT_NE(runKetterly({"--help"}).out.find("--scale S|fit"), std::string::npos);
    EXPECT_TRUE(runKetterly({"--version"}).out.starts_with("ketterly "));
}

// --diff of two real files: the difference as JSON whether or not they differ (status 0), a side
// that cannot be loaded (1), and the usage (2).
TEST(CommandLine, DiffPrintsTheDifferenceOfTwoSources) {
    // Two versions of a shop: one drops legacy_notes and fax, the other adds coupons and
    // coupon_id, turns total REAL into NUMERIC NOT NULL, and makes the index unique.
    TempDir dir;
    const std::string before = dir.file("shop-v1.db"), after = dir.file("shop-v2.db");
    test::runSql(before, "CREATE TABLE customers(id INTEGER PRIMARY KEY, name TEXT);"
                         "CREATE TABLE orders(id INTEGER PRIMARY KEY, customer_id INTEGER REFERENCES "
                         "customers(id), total REAL, fax TEXT);"
                         "CREATE INDEX idx_orders_customer ON orders(customer_id);"
                         "CREATE TABLE legacy_notes(body TEXT);");
    // customers is the same in both, so it must not appear under tablesChanged. Every difference
    // falls on orders.
    test::runSql(after, "CREATE TABLE coupons(id INTEGER PRIMARY KEY, code TEXT);"
                        "CREATE TABLE customers(id INTEGER PRIMARY KEY, name TEXT);"
                        "CREATE TABLE orders(id INTEGER PRIMARY KEY, customer_id INTEGER REFERENCES "
                        "customers(id), total NUMERIC NOT NULL, coupon_id INTEGER REFERENCES coupons(id));"
                        "CREATE UNIQUE INDEX idx_orders_customer ON orders(customer_id);");
    // A difference is not a failure: status 0 with the difference as JSON.
    const ProcessRun run = runKetterly({"--diff", q(before), q(after)});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, R"({
  "old": "shop-v1.db",
  "new": "shop-v2.db",
  "tablesAdded": ["coupons"],
  "tablesRemoved": ["legacy_notes"],
  "tablesChanged": [
    {
      "name": "orders",
      "columnsAdded": ["coupon_id"],
      "columnsRemoved": ["fax"],
      "columnsChanged": [
        {
          "name": "total",
          "fields": ["type", "isNotNull"]
        }
      ],
      "primaryKeyChanged": false,
      "foreignKeysAdded": ["orders.coupon_id->coupons.id"],
      "foreignKeysRemoved": [],
      "foreignKeysChanged": [],
      "indexesAdded": [],
      "indexesRemoved": [],
      "indexesChanged": ["idx_orders_customer"]
    }
  ]
}
)");

    // The same file on both sides, and a models folder against a database: no difference, or every
    // table added and removed.
    const ProcessRun same = runKetterly({"--diff", q(after), q(after)});
    // Identical sides still give a full document, with every list empty.
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(same.out, "{\n  \"old\": \"shop-v2.db\",\n  \"new\": \"shop-v2.db\",\n  \"tablesAdded\": [],\n"
                        "  \"tablesRemoved\": [],\n  \"tablesChanged\": []\n}\n");
    // "--" ends the options, so both paths after it are read as OLD and NEW. The database's three
    // tables all show as removed because the models folder has none of the same name.
    const ProcessRun folder = runKetterly({"--diff", "--", q(after), KETTERLY_SAMPLES "/models"});
    EXPECT_EQ(folder.status, 0) << folder.err;
    EXPECT_NE(folder.out.find("\"new\": \"models\""), std::string::npos) << folder.out;
    EXPECT_NE(folder.out.find("\"tablesRemoved\": [\"coupons\", \"customers\", \"orders\"]"),
              std::string::npos)
        << folder.out;

    // The second group of cases: a side that cannot be loaded (1) names the path that failed, and
    // a bad command line (2) prints the usage.
    const std::string usage = "Usage: ketterly [PATH]";
    struct Case {
        QStringList arguments;
        int status;
        std::string errStart;
    };
    const Case cases[] = {
        {{"--diff", q(dir.file("missing.db")), q(after)}, 1, "Cannot copy '" + dir.file("missing.db") + "'"},
        {{"--diff", q(before), q(dir.file("gone.db"))}, 1, "Cannot copy '" + dir.file("gone.db") + "'"},
        {{"--diff", q(before)}, 2, "ketterly: --diff needs OLD and NEW"},
        {{"--diff"}, 2, "ketterly: --diff needs OLD and NEW"},
        {{"--diff", q(before), q(after), q(after)}, 2, "ketterly: --diff needs OLD and NEW"},
        {{"--diff", "--json", q(before), q(after)}, 2, "ketterly: --diff and --json cannot be combined"},
        {{"--export", "out.png", "--diff", q(before), q(after)},
         2,
         "ketterly: --diff and --export cannot be combined"},
        {{"--diff", "--seed", "1", q(before), q(after)}, 2, "ketterly: --diff takes no --direction"},
        {{"--diff", "--direction", "left-to-right", q(before), q(after)}, 2, "ketterly: --diff takes no"},
        {{"--diff", "--columns", "keys", q(before), q(after)}, 2, "ketterly: --diff takes no"},
        {{"--diff", "--focus", "orders", q(before), q(after)}, 2, "ketterly: --focus applies to"},
        {{"--diff", "--arrangement", q(before), q(after)}, 2, "ketterly: --arrangement applies to"},
        {{"--diff", "--appearance", "dark", q(before), q(after)}, 2, "ketterly: --appearance applies to"},
        {{"--diff=x", q(before), q(after)}, 2, "ketterly: option --diff takes no value"},
    };
    for (const auto& c : cases) {
        const ProcessRun failed = runKetterly(c.arguments);
        const std::string label = c.arguments.join(' ').toStdString();
        EXPECT_EQ(failed.status, c.status) << label << "\n" << failed.err;
        EXPECT_TRUE(failed.err.starts_with(c.errStart)) << label << "\n" << failed.err;
        // Only command-line errors print the usage, so it is looked for only when the status is 2.
        if (c.status == 2) {
            EXPECT_NE(failed.err.find(usage), std::string::npos) << label;
        }
        EXPECT_EQ(failed.out, "") << label;
    }
    EXPECT_NE(runKetterly({"--help"}).out.find("--diff OLD NEW"), std::string::npos);
}

// Two runs with the same seed must print identical documents.
TEST(CommandLine, TheSameSeedGivesTheSameLayout) {
    // Enough crossings that the shuffled attempts run and decide the result.
    TempDir dir;
    std::string sql;
    // Top i refers to bottom (5i mod 12) and bottom (7i + 3 mod 12). Both 5 and 7 share no factor
    // with 12, so each bottom table gets one a and one b reference; for example top1 refers to
    // bottom5 and bottom10. The references cross often enough that the seed-driven attempts
    // matter.
    for (int i = 0; i < 12; ++i)
        sql += "CREATE TABLE top" + std::to_string(i) + "(id INTEGER PRIMARY KEY, a INT REFERENCES bottom" +
               std::to_string((i * 5) % 12) + "(id), b INT REFERENCES bottom" +
               std::to_string((i * 7 + 3) % 12) + "(id));";
    // The bottom tables are created after the tables that refer to them, which SQLite allows,
    // since REFERENCES is not checked when a table is created.
    for (int i = 0; i < 12; ++i)
        sql += "CREATE TABLE bottom" + std::to_string(i) + "(id INTEGER PRIMARY KEY);";
    test::runSql(dir.file("tangle.db"), sql);
    const ProcessRun first = runKetterly({"--json", "--seed", "42", q(dir.file("tangle.db"))});
    const ProcessRun second = runKetterly({"--json", "--seed", "42", q(dir.file("tangle.db"))});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, second.out);
}

// The option's value is written with hyphens, left-to-right, while the document spells the same
// direction leftToRight.
TEST(CommandLine, JsonFollowsTheDirectionOption) {
    TempDir dir;
    test::runSql(dir.file("a.db"), "CREATE TABLE t(x);");
    const ProcessRun run = runKetterly({"--json", "--direction", "left-to-right", q(dir.file("a.db"))});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\"direction\": \"leftToRight\""), std::string::npos);
}

namespace {

// Each table's size and position, and each route's waypoints, as the document lists them.
struct Drawn {
    // Keyed by table name, so lookups do not depend on the document's order. Routes stay in
    // document order.
    std::map<std::string, std::pair<QJsonArray, QJsonArray>> tables; // name -> size, position
    std::vector<QJsonArray> routes;
};

Drawn drawnOf(const std::string& json) {
    Drawn drawn;
    const QJsonObject document = QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
    for (const auto value : document["tables"].toArray()) {
        const QJsonObject table = value.toObject();
        drawn.tables[table["name"].toString().toStdString()] = {table["size"].toArray(),
                                                                table["position"].toArray()};
    }
    for (const auto edge : document["routedEdges"].toArray())
        drawn.routes.push_back(edge.toObject()["waypoints"].toArray());
    return drawn;
}

} // namespace

// No key is declared, so orders.customer_id -> customers.id is inferred; notes has no key column.
TEST(CommandLine, ColumnsSizesTheTablesAndTheLayoutFollows) {
    TempDir dir;
    const std::string db = dir.file("shop.db");
    test::runSql(db,
                 "CREATE TABLE customers(id INTEGER PRIMARY KEY, full_name_of_customer TEXT);"
                 "CREATE TABLE notes(body TEXT);"
                 "CREATE TABLE orders(id INTEGER PRIMARY KEY, shipping_address_line TEXT, customer_id INT);");
    // With keys, only the key rows set each table's height. The route and positions below are
    // traced from these sizes.
    const ProcessRun keys = runKetterly({"--json", "--columns", "keys", "--seed", "5", q(db)});
    ASSERT_EQ(keys.status, 0) << keys.err;
    EXPECT_EQ(keys.err, "");
    const Drawn drawn = drawnOf(keys.out);
    // notes and orders in the first layer (92 high: orders shows id and customer_id), customers
    // (its key row only) centred under them.
    const auto pair = [](double a, double b) { return QJsonArray{a, b}; };
    using Expected = std::pair<QJsonArray, QJsonArray>;
    // notes and orders share the first layer at y 100. orders' left side is 344 - 94 = 250, 60
    // past notes' right side at 190.
    EXPECT_EQ(drawn.tables.at("notes"), Expected(pair(180, 48), pair(100, 100)));
    EXPECT_EQ(drawn.tables.at("orders"), Expected(pair(188, 92), pair(344, 100)));
    // customers is centred under the first layer's span, from notes' left side at 10 to orders'
    // right side at 438: (10 + 438) / 2 = 224. Its y is 100 + 46 + 180 + 35 = 361, from orders'
    // half-height, the gap and its own half-height.
    EXPECT_EQ(drawn.tables.at("customers"), Expected(pair(180, 70), pair(224, 361)));
    ASSERT_EQ(drawn.routes.size(), 1u);
    // The route leaves orders' bottom at 146, turns at 236, halfway to customers' top at 326, and
    // comes down over customers' centre.
    EXPECT_EQ(drawn.routes[0], (QJsonArray{pair(344, 146), pair(344, 236), pair(224, 236), pair(224, 326)}));
    // Only sizes, positions and routes change: every column is still listed.
    EXPECT_NE(keys.out.find("\"shipping_address_line\""), std::string::npos);

    // The option also works as --columns=none. With no rows, every table is 48 high: 100 + 24 +
    // 180 + 24 = 328.
    const ProcessRun names = runKetterly({"--json", "--columns=none", "--seed", "5", q(db)});
    ASSERT_EQ(names.status, 0) << names.err;
    EXPECT_EQ(drawnOf(names.out).tables.at("customers"), Expected(pair(180, 48), pair(220, 328)));
    // The default is every column, to the byte.
    EXPECT_EQ(runKetterly({"--json", "--columns", "all", "--seed", "5", q(db)}).out,
              runKetterly({"--json", "--seed", "5", q(db)}).out);

    // An export is as large as the nodes it draws, at two pixels a point.
    for (const char* detail : {"all", "none"})
        ASSERT_EQ(
            runKetterly({"--export", q(dir.file(std::string(detail) + ".png")), "--columns", detail, q(db)})
                .status,
            0);
    // The two files were written just above with the default scale of 2.
    const QImage all(q(dir.file("all.png"))), none(q(dir.file("none.png")));
    // The drawing reaches 100 points beyond the nodes on each side; orders is the first layer's
    // tallest node, 114 high with every row.
    EXPECT_EQ(all.height(), 2 * (114 + 180 + 92 + 200));
    EXPECT_EQ(none.height(), 2 * (48 + 180 + 48 + 200));
}

TEST(CommandLine, AFolderOpensAsAModelsFolder) {
    TempDir dir;
    const std::string folder = dir.file("Planner");
    std::filesystem::create_directories(folder);
    // A to-many relationship becomes a foreign key from Trip.stops to Stop.id. Neither class
    // declares an id, yet both get a UUID key column named id.
    test::writeFile(folder + "/Trip.swift", "@Model\n"
                                            "final class Trip {\n"
                                            "    var name: String\n"
                                            "    @Relationship(deleteRule: .cascade) var stops: [Stop] = []\n"
                                            "}\n");
    test::writeFile(folder + "/Stop.swift", "@Model final class Stop {\n"
                                            "    var city: String?\n"
                                            "}\n");
    // The trailing slash does not change the file name, which is still the folder's own name,
    // Planner.
    const ProcessRun run = runKetterly({"--json", "--seed", "7", q(folder + "/")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Trip is 114 high with three rows, so Stop sits at 100 + 57 + 180 + 46 = 383, and the route
    // runs from 157 to 337.
    EXPECT_EQ(run.out, R"({
  "fileName": "Planner",
  "sourceType": "modelsFolder",
  "direction": "topToBottom",
  "tables": [
    {
      "name": "Stop",
      "color": "green",
      "position": [100, 383],
      "size": [180, 92],
      "primaryKeyColumns": ["id"],
      "columns": [
        {
          "name": "id",
          "type": "UUID",
          "isNotNull": true,
          "defaultValue": null,
          "isPrimaryKey": true,
          "primaryKeyIndex": null
        },
        {
          "name": "city",
          "type": "String",
          "isNotNull": false,
          "defaultValue": null,
          "isPrimaryKey": false,
          "primaryKeyIndex": null
        }
      ],
      "foreignKeys": [],
      "indexes": []
    },
    {
      "name": "Trip",
      "color": "green",
      "position": [100, 100],
      "size": [180, 114],
      "primaryKeyColumns": ["id"],
      "columns": [
        {
          "name": "id",
          "type": "UUID",
          "isNotNull": true,
          "defaultValue": null,
          "isPrimaryKey": true,
          "primaryKeyIndex": null
        },
        {
          "name": "name",
          "type": "String",
          "isNotNull": true,
          "defaultValue": null,
          "isPrimaryKey": false,
          "primaryKeyIndex": null
        },
        {
          "name": "stops",
          "type": "[Stop]",
          "isNotNull": true,
          "defaultValue": null,
          "isPrimaryKey": false,
          "primaryKeyIndex": null
        }
      ],
      "foreignKeys": [
        {
          "id": "Trip.stops->Stop.id",
          "fromTable": "Trip",
          "fromColumn": "stops",
          "toTable": "Stop",
          "toColumn": "id",
          "onDelete": "NO ACTION",
          "onUpdate": "NO ACTION"
        }
      ],
      "indexes": []
    }
  ],
  "relationships": ["Trip.stops->Stop.id"],
  "routedEdges": [
    {
      "id": "Trip.stops->Stop.id",
      "waypoints": [
        [100, 157],
        [100, 337]
      ],
      "cornerRadius": 8
    }
  ]
}
)");

    // A folder without Swift files (its subfolder's do not count) fails with the folder's
    // absolute path, also when it was given relative to the working directory.
    const std::string absolute = std::filesystem::canonical(dir.path()).string();
    // The temporary folder itself holds only the Planner subfolder. Each run starts in that
    // folder, so "." and "Planner/.." resolve to it there.
    for (const QString& path : {q(dir.path()), QString("."), QString("Planner/..")}) {
        const ProcessRun empty = runKetterly({"--json", path}, q(dir.path()));
        EXPECT_EQ(empty.status, 1) << path.toStdString();
        EXPECT_EQ(empty.out, "");
        // The expected path is canonical, with symbolic links resolved, so every spelling has to
        // be reported as that same path.
        EXPECT_EQ(empty.err, "No Swift files found in '" + absolute + "'\n") << path.toStdString();
    }
}

// The bundled sample's counts: one routed edge for each of its relationships.
TEST(CommandLine, TheSampleModelsFolderOpens) {
    const ProcessRun run =
        runKetterly({"--json", "--direction", "left-to-right", KETTERLY_SAMPLES "/models"});
    ASSERT_EQ(run.status, 0) << run.err;
    const QJsonObject document = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
    EXPECT_EQ(document["fileName"].toString(), "models");
    EXPECT_EQ(document["sourceType"].toString(), "modelsFolder");
    EXPECT_EQ(document["direction"].toString(), "leftToRight");
    EXPECT_EQ(document["tables"].toArray().size(), 7);
    EXPECT_EQ(document["relationships"].toArray().size(), 13);
    EXPECT_EQ(document["routedEdges"].toArray().size(), 13);
}

TEST(CommandLine, ExportWritesTheDiagramWithoutADisplayAndSaysWhyItCannot) {
    TempDir dir;
    const std::string db = dir.file("shop.db");
    test::runSql(
        db, "CREATE TABLE customers(id INTEGER PRIMARY KEY, name TEXT);"
            "CREATE TABLE orders(id INTEGER PRIMARY KEY, customer_id INTEGER REFERENCES customers(id));");
    // No display of any kind, and no platform chosen: export must not need one.
    QProcess process;
    // With no display variables and no platform named, an export that needed a display would fail
    // here.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(name);
    process.setProcessEnvironment(environment);
    // Each output is told apart by its opening bytes. JPEG and DBML are given in capitals, so the
    // extension is matched without regard to case.
    const struct {
        const char* file;
        const char* appearance;
        const char* magic;
    } outputs[] = {{"light.png", "light", "\x89PNG"},    {"dark.JPEG", "dark", "\xFF\xD8\xFF"},
                   {"shop.pdf", "light", "%PDF-"},       {"shop.svg", "dark", "<?xml"},
                   {"shop.mmd", "light", "erDiagram\n"}, {"shop.DBML", "light", "Table \"customers\""},
                   {"shop.puml", "dark", "@startuml\n"}, {"shop.dot", "light", "digraph {\n"}};
    // One QProcess serves every output; each start comes only after the previous run has finished.
    for (const auto& o : outputs) {
        SCOPED_TRACE(o.file);
        process.start(KETTERLY_BINARY,
                      {"--export", q(dir.file(o.file)), "--appearance", o.appearance, "--seed", "3", q(db)});
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        // The message streamed into a failing EXPECT_EQ is built only on failure, so when the
        // status passes, standard error is still unread here.
        EXPECT_EQ(process.readAllStandardError(), "");
        EXPECT_TRUE(test::readFile(dir.file(o.file)).starts_with(o.magic));
    }
    const QImage dark(q(dir.file("dark.JPEG")));
    // A pixel 10 in from the bottom-right corner lies in the drawing's margin. In the dark
    // appearance its red must be within 2 of 31; the room allows for JPEG's lossy coding.
    EXPECT_NEAR(qRed(dark.pixel(dark.width() - 10, dark.height() - 10)), 31, 2);

    // A destination that cannot be written: status 1 and one line saying why.
    for (const std::string name : {"inside.png", "inside.dot"}) {
        // shop.db is a file, so no file can be created under it, for a picture or for a text
        // format alike.
        const ProcessRun failed = runKetterly({"--export", q(dir.file("shop.db/" + name)), q(db)});
        EXPECT_EQ(failed.status, 1);
        EXPECT_TRUE(failed.err.starts_with("The diagram could not be saved as \u201c" + name + "\u201d: "))
            << failed.err;
        // The reason must fit on one line: exactly one newline in standard error.
        EXPECT_EQ(std::count(failed.err.begin(), failed.err.end(), '\n'), 1) << failed.err;
    }
    // A database that cannot be read fails as --json does.
    const ProcessRun missing = runKetterly({"--export", q(dir.file("out.png")), q(dir.file("missing.db"))});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.err.starts_with("Cannot copy")) << missing.err;
}

// The picture's size is the drawing's times the scale, rounded; fit keeps both sides within 16,384
// pixels at no more than 2 pixels per point. The drawing here is a tall chain of tables: 2× of it
// is taller than 16,384 pixels, 0.5× of it is not.
TEST(CommandLine, ScaleSizesThePictures) {
    TempDir dir;
    const std::string db = dir.file("chain.db");
    std::string sql = "CREATE TABLE t0(id INTEGER PRIMARY KEY);";
    // Forty tables, each referring to the one before it, give a chain forty layers deep and much
    // taller than it is wide.
    for (int i = 1; i < 40; ++i)
        sql += "CREATE TABLE t" + std::to_string(i) + "(id INTEGER PRIMARY KEY, up_id INTEGER REFERENCES t" +
               std::to_string(i - 1) + "(id));";
    test::runSql(db, sql);
    // 4× of it decodes to more than Qt's default limit on a read image (256 MB).
    const int limit = QImageReader::allocationLimit();
    // The limit is in megabytes. The guard puts the old value back however the test ends, so later
    // tests read images under Qt's usual limit.
    QImageReader::setAllocationLimit(512);
    const auto restoreLimit = qScopeGuard([&] { QImageReader::setAllocationLimit(limit); });
    // Writes the picture with the given scale options and reads it back. A failed run shows up as
    // a null image at the caller.
    const auto exported = [&](const QString& file, const QStringList& scale) {
        const ProcessRun run =
            runKetterly(QStringList{"--export", q(dir.file(file.toStdString())), "--seed", "1"} + scale +
                        QStringList{q(db)});
        EXPECT_EQ(run.status, 0) << run.err;
        return QImage(q(dir.file(file.toStdString())));
    };
    // No --scale means 2 pixels a point, and the ASSERT_GT checks this picture's height is past
    // the 16,384-pixel limit.
    const QImage twice = exported("twice.png", {});
    ASSERT_FALSE(twice.isNull());
    ASSERT_GT(twice.height(), 16384);
    // The drawing's size in points, from the default 2×, to within a pixel's rounding.
    const double width = twice.width() / 2.0, height = twice.height() / 2.0;
    const struct {
        const char* file;
        QStringList scale;
        double factor; // 0: fit
    } cases[] = {{"half.png", {"--scale", "0.5"}, 0.5}, {"one.jpg", {"--scale=1"}, 1},
                 {"odd.png", {"--scale", "0.3"}, 0.3},  {"most.jpg", {"--scale", "4"}, 4},
                 {"fit.png", {"--scale", "fit"}, 0},    {"fit.jpeg", {"--scale=fit"}, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QImage image = exported(c.file, c.scale);
        ASSERT_FALSE(image.isNull());
        if (c.factor > 0) {
            EXPECT_NEAR(image.width(), width * c.factor, 1);
            EXPECT_NEAR(image.height(), height * c.factor, 1);
            // The resolution says the scale: 72 dots per inch for each pixel per point.
            EXPECT_NEAR(image.dotsPerMeterX() * 0.0254, 72 * c.factor, 1);
        } else {
            // Height is the longer side and is over the limit at 2×, so fit makes it exactly
            // 16,384 and scales the width by the same factor.
            EXPECT_EQ(image.height(), 16384);
            EXPECT_NEAR(image.width(), width * 16384 / height, 1);
        }
    }
}

namespace {

// Checks that the run succeeded silently, then parses its output. A document that does not parse
// gives an empty object.
QJsonObject documentOf(const ProcessRun& run) {
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    return QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
}

} // namespace

// The focused document is the whole one's subset: every focused table as the whole document lists
// it but for its position, the relationships among them, and the positions and routes of a layout
// of those tables alone, which is what the whole document of a database holding only them shows.
TEST(CommandLine, FocusPrintsTheSubsetLaidOutOnItsOwn) {
    // Every foreign key here comes from a column name: customer_id, order_id, product_id and
    // category_id.
    TempDir dir;
    // No key is declared, so every key is inferred; notes has none.
    const std::string sql = "CREATE TABLE customers(id INTEGER PRIMARY KEY, name TEXT);"
                            "CREATE TABLE orders(id INTEGER PRIMARY KEY, customer_id INT);"
                            "CREATE TABLE items(id INTEGER PRIMARY KEY, order_id INT, product_id INT);"
                            "CREATE TABLE products(id INTEGER PRIMARY KEY, category_id INT);";
    test::runSql(dir.file("shop.db"), sql + "CREATE TABLE categories(id INTEGER PRIMARY KEY);"
                                            "CREATE TABLE notes(id INTEGER PRIMARY KEY, body TEXT);");
    const QJsonObject whole = documentOf(runKetterly({"--json", "--seed", "3", q(dir.file("shop.db"))}));
    // The focus is given as Orders yet matches orders, so table names are matched without regard
    // to case.
    const QJsonObject focused = documentOf(
        runKetterly({"--json", "--seed", "3", "--focus", "Orders", "--depth=2", q(dir.file("shop.db"))}));

    // Depth 2 from orders: customers and items, then products; not categories, not notes.
    std::vector<QString> names;
    for (const auto table : focused["tables"].toArray())
        names.push_back(table.toObject()["name"].toString());
    // Tables are listed by name, not by their distance from the focus.
    EXPECT_EQ(names, (std::vector<QString>{"customers", "items", "orders", "products"}));
    std::map<QString, QJsonObject> wholeTables;
    for (const auto table : whole["tables"].toArray())
        wholeTables[table.toObject()["name"].toString()] = table.toObject();
    // Apart from size and position, each focused table must be exactly its entry in the whole
    // document, keys and indexes included.
    for (const auto value : focused["tables"].toArray()) {
        QJsonObject table = value.toObject(), expected = wholeTables[table["name"].toString()];
        for (const char* key : {"position", "size"}) {
            table.remove(key);
            expected.remove(key);
        }
        EXPECT_EQ(table, expected) << table["name"].toString().toStdString();
    }
    EXPECT_EQ(focused["relationships"].toArray(),
              (QJsonArray{"items.order_id->orders.id", "items.product_id->products.id",
                          "orders.customer_id->customers.id"}));
    EXPECT_EQ(focused["fileName"], whole["fileName"]);

    // The same tables alone, in the same order and with the same keys (products' key to categories
    // aside, which the layout of the focus finds no table for), laid out with the same seed.
    test::runSql(dir.file("subset.db"), sql);
    const QJsonObject alone = documentOf(runKetterly({"--json", "--seed", "3", q(dir.file("subset.db"))}));
    ASSERT_EQ(alone["tables"].toArray().size(), 4);
    // Both documents list tables by name, so entry i is the same table in each.
    for (qsizetype i = 0; i < 4; ++i) {
        const QJsonObject a = alone["tables"][i].toObject(), f = focused["tables"][i].toObject();
        EXPECT_EQ(f["position"], a["position"]) << f["name"].toString().toStdString();
        EXPECT_EQ(f["size"], a["size"]);
    }
    EXPECT_EQ(focused["routedEdges"].toArray(), alone["routedEdges"].toArray());
    EXPECT_EQ(focused["routedEdges"].toArray().size(), 3);

    // An unknown focus is a failure of the source, not of the command line: status 1 with one
    // line.
    const ProcessRun unknown = runKetterly({"--json", "--focus", "ghosts", q(dir.file("shop.db"))});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.err, "No table named 'ghosts'.\n");
    EXPECT_EQ(unknown.out, "");

    // An export draws the focused diagram: one table alone makes a small picture.
    ASSERT_EQ(runKetterly({"--export", q(dir.file("whole.png")), q(dir.file("shop.db"))}).status, 0);
    ASSERT_EQ(runKetterly({"--export", q(dir.file("notes.png")), "--focus", "notes", "--depth", "5",
                           q(dir.file("shop.db"))})
                  .status,
              0);
    const QImage notes(q(dir.file("notes.png")));
    // One table of 180 by 92 points, with 100 points on each side, at the default 2 pixels a
    // point.
    EXPECT_EQ(notes.size(), QSize(2 * (180 + 200), 2 * (92 + 200)));
    EXPECT_GT(QImage(q(dir.file("whole.png"))).width(), notes.width());
}

// --arrangement applies what the window remembered for the file: its dragged positions (the edges
// routed from them), its direction and columns unless given on the command line. Without it the
// command line ignores what was remembered.
TEST(CommandLine, ArrangementAppliesWhatTheWindowRemembered) {
    TempDir dir;
    const std::string db = dir.file("pair.db");
    test::runSql(db, "CREATE TABLE a(id INTEGER PRIMARY KEY, b_id INT REFERENCES b(id));"
                     "CREATE TABLE b(id INTEGER PRIMARY KEY, name TEXT);");
    // gone is not a table in the database, so its remembered position has nothing to apply to, and
    // the run must still succeed.
    ketterly::RememberedArrangement remembered;
    remembered.direction = ketterly::LayoutDirection::leftToRight;
    remembered.detail = ketterly::TableDetail::keys;
    remembered.positions = {{"a", {1000, 2000}}, {"gone", {1, 1}}};
    {
        // The program's own names: the file is where the program looks for it.
        const QString organization = QCoreApplication::organizationName(),
                      name = QCoreApplication::applicationName();
        QCoreApplication::setOrganizationName("Ketterly");
        QCoreApplication::setApplicationName("Ketterly");
        ASSERT_TRUE(ketterly::ArrangementStore::write(q(db), remembered));
        QCoreApplication::setOrganizationName(organization);
        QCoreApplication::setApplicationName(name);
    }
    // Each call runs --json with seed 7 plus the given options and returns the parsed document.
    const auto document = [&](const QStringList& options) {
        const ProcessRun run =
            runKetterly(QStringList{"--json", "--seed", "7"} + options + QStringList{q(db)});
        EXPECT_EQ(run.status, 0) << run.err;
        return QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
    };
    const auto positionOfA = [](const QJsonObject& json) {
        for (const auto& table : json["tables"].toArray())
            if (table.toObject()["name"] == "a")
                return table.toObject()["position"].toArray();
        return QJsonArray();
    };
    const QJsonObject plain = document({}), arranged = document({"--arrangement"});
    EXPECT_EQ(plain["direction"], "topToBottom");
    EXPECT_NE(positionOfA(plain), (QJsonArray{1000, 2000}));
    EXPECT_EQ(arranged["direction"], "leftToRight");
    EXPECT_EQ(positionOfA(arranged), (QJsonArray{1000, 2000}));
    // The remembered detail is keys, so the arranged first table is as large as one laid out with
    // --columns keys.
    EXPECT_EQ(arranged["tables"].toArray()[0].toObject()["size"],
              document({"--columns", "keys"})["tables"].toArray()[0].toObject()["size"]);
    // The edge leaves a where it now is.
    EXPECT_NE(arranged["routedEdges"],
              document({"--direction", "left-to-right", "--columns", "keys"})["routedEdges"]);
    EXPECT_FALSE(arranged["routedEdges"].toArray().isEmpty());
    // What is given on the command line wins.
    const QJsonObject given = document({"--arrangement", "--direction", "top-to-bottom"});
    EXPECT_EQ(given["direction"], "topToBottom");
    EXPECT_EQ(positionOfA(given), (QJsonArray{1000, 2000}));
    // Without --json or --export the window would open, and that mode rejects --arrangement as a
    // usage error.
    EXPECT_EQ(runKetterly({"--arrangement", q(db)}).status, 2); // the window takes no --arrangement
}

// --- SQL scripts and migrations folders.

namespace {

// What the sqlite3 shell writes for `command` (".schema", ".dump") over the database at `db`.
std::string shellOutput(const std::string& db, const char* command) {
    // The shell runs one dot-command given as an argument against the database and exits.
    QProcess shell;
    shell.start(SQLITE3_SHELL, {q(db), command});
    EXPECT_TRUE(shell.waitForFinished(30000));
    EXPECT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
    return shell.readAllStandardOutput().toStdString();
}

// The --json document without the two keys that name the source.
QJsonObject withoutSource(QJsonObject document) {
    // Takes its argument by value, so the caller's document keeps both keys.
    document.remove("fileName");
    document.remove("sourceType");
    return document;
}

} // namespace

// The file the sqlite3 shell writes with .schema, and the one it writes with .dump, load into the
// same document as the database itself: for the bundled sample and for every kind of table the
// shell writes in its own way.
TEST(CommandLine, WhatTheShellWritesOfADatabaseLoadsAsTheDatabaseItself) {
    // kinds.db covers what the shell writes in special forms: AUTOINCREMENT, WITHOUT ROWID, an
    // expression index, a view, a trigger, fts5 and rtree virtual tables with their shadow tables,
    // and ANALYZE's statistics. The trigger body and the rows hold semicolons inside statements
    // and strings, so a script cannot be split on every semicolon.
    TempDir dir;
    const struct {
        const char* name;
        std::string sql;
    } fixtures[] = {
        {"shop.db", test::readFile(KETTERLY_SAMPLES "/shop.sql")},
        {"kinds.db",
         "CREATE TABLE customers(id INTEGER PRIMARY KEY AUTOINCREMENT, email TEXT UNIQUE NOT NULL,\n"
         "  name TEXT DEFAULT 'it''s', created REAL DEFAULT (julianday('now')));\n"
         "CREATE TABLE orders(id INTEGER PRIMARY KEY AUTOINCREMENT, customer_id INT REFERENCES "
         "customers(id)\n"
         "  ON DELETE CASCADE, total NUMERIC NOT NULL CHECK (total >= 0));\n"
         "CREATE TABLE tags(name TEXT PRIMARY KEY, hits INT) WITHOUT ROWID;\n"
         "CREATE TABLE order_tags(order_id INT REFERENCES orders, tag TEXT REFERENCES tags(name),\n"
         "  PRIMARY KEY(order_id, tag)) WITHOUT ROWID;\n"
         "CREATE INDEX idx_orders_customer ON orders(customer_id);\n"
         "CREATE UNIQUE INDEX idx_orders_total ON orders(total, customer_id);\n"
         "CREATE INDEX idx_lower ON customers(lower(email));\n"
         "CREATE VIEW big_orders AS SELECT * FROM orders WHERE total > 100;\n"
         "CREATE TABLE audit(at TEXT, what TEXT);\n"
         "CREATE TRIGGER order_audit AFTER INSERT ON orders BEGIN\n"
         "  INSERT INTO audit VALUES(datetime('now'), 'order; ' || new.id);\n"
         "END;\n"
         "CREATE VIRTUAL TABLE notes USING fts5(title, body);\n"
         "CREATE VIRTUAL TABLE places USING rtree(id, min_x, max_x, min_y, max_y);\n"
         "INSERT INTO customers(email, name) VALUES('a@x', 'A'), ('b@x', 'B');\n"
         "INSERT INTO orders(customer_id, total) VALUES(1, 150), (2, 20);\n"
         "INSERT INTO tags VALUES('gift', 3);\nINSERT INTO order_tags VALUES(1, 'gift');\n"
         "INSERT INTO notes VALUES('first', 'hello; world'), ('second', 'it''s here');\n"
         "INSERT INTO places VALUES(1, 0, 10, 0, 5), (2, 3, 4, 1, 2);\n"
         "ANALYZE;\n"},
    };
    for (const auto& fixture : fixtures) {
        SCOPED_TRACE(fixture.name);
        const std::string db = dir.file(fixture.name);
        test::runSql(db, fixture.sql);
        const ProcessRun original = runKetterly({"--json", "--seed", "7", q(db)});
        ASSERT_EQ(original.status, 0) << original.err;
        const QJsonObject expected = withoutSource(documentOf(original));
        for (const char* command : {".schema", ".dump"}) {
            SCOPED_TRACE(command);
            const std::string script =
                dir.file(std::string(fixture.name) + (command[1] == 's' ? ".schema.sql" : ".dump.sql"));
            test::writeFile(script, shellOutput(db, command));
            const ProcessRun run = runKetterly({"--json", "--seed", "7", q(script)});
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.err, "");
            const QJsonObject document = documentOf(run);
            EXPECT_EQ(document["sourceType"].toString(), "sqlScript");
            EXPECT_EQ(document["fileName"].toString().toStdString(),
                      std::filesystem::path(script).filename().string());
            // Only the source's name and type may differ; tables, keys, indexes, layout and routes
            // must match the database's document.
            EXPECT_EQ(withoutSource(document), expected);
        }
    }
    // The sample's own SQL is a script too.
    const ProcessRun sample = runKetterly({"--json", "--seed", "7", KETTERLY_SAMPLES "/shop.sql"});
    ASSERT_EQ(sample.status, 0) << sample.err;
    EXPECT_EQ(withoutSource(documentOf(sample)),
              withoutSource(documentOf(runKetterly({"--json", "--seed", "7", q(dir.file("shop.db"))}))));
}

TEST(CommandLine, AnSqlScriptsSkippedRowsAreOneLineOnStandardError) {
    TempDir dir;
    const std::string script = dir.file("rows.SQL");
    test::writeFile(script, "CREATE TABLE t(id INTEGER PRIMARY KEY);\nINSERT INTO t VALUES(1);\n"
                            "INSERT INTO t VALUES(1);\nINSERT INTO missing VALUES(2);\n");
    const ProcessRun run = runKetterly({"--json", q(script)});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err,
              "2 statements were skipped (the first: rows.SQL, line 3: UNIQUE constraint failed: t.id)\n");
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object()["fileName"].toString(),
              "rows.SQL");

    test::writeFile(script, "CREATE TABLE t(id INTEGER PRIMARY KEY);\n\nCREATE TABLE t(x);\n");
    const ProcessRun failed = runKetterly({"--json", q(script)});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.out, "");
    EXPECT_EQ(failed.err, "rows.SQL, line 3: table t already exists\n");
}

TEST(CommandLine, AMigrationsFolderIsOneScript) {
    TempDir dir;
    const std::string folder = dir.file("migrations");
    std::filesystem::create_directory(folder);
    // The files are written out of order. 0003's ALTER TABLE needs the customers table from 0001,
    // so the folder must run in file-name order to load.
    test::writeFile(
        folder + "/0002_orders.sql",
        "CREATE TABLE orders(id INTEGER PRIMARY KEY, customer_id INT REFERENCES customers(id));\n");
    test::writeFile(folder + "/0001_customers.sql", "CREATE TABLE customers(id INTEGER PRIMARY KEY);\n");
    test::writeFile(folder + "/0003_rename.sql", "ALTER TABLE customers ADD COLUMN name TEXT;\n");
    const ProcessRun run = runKetterly({"--json", "--seed", "7", q(folder + "/")});
    ASSERT_EQ(run.status, 0) << run.err;
    const QJsonObject document = documentOf(run);
    EXPECT_EQ(document["fileName"].toString(), "migrations");
    EXPECT_EQ(document["sourceType"].toString(), "sqlScript");
    EXPECT_EQ(document["tables"].toArray().size(), 2);
    EXPECT_EQ(document["relationships"].toArray(), QJsonArray{"orders.customer_id->customers.id"});
    // A folder given without a trailing slash is read the same way, and a text export from it
    // succeeds.
    const ProcessRun exported = runKetterly({"--export", q(dir.file("m.mmd")), q(folder)});
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_TRUE(test::readFile(dir.file("m.mmd")).find("customers") != std::string::npos);
}
