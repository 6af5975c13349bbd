/*
 * Tests SwiftModelParser from raw Swift text up to a laid-out database schema. The first tests
 * cover single pieces: line splitting and trimming, parsing one property line, resolving a related
 * type name, finding where models start and end, and building a table from one parsed model. The
 * folder tests write real files into a TempDir and run parseModelsFolder end to end with a fixed
 * layout seed, so results can be compared exactly. Small helpers reduce results to vectors of
 * strings, so one comparison checks both the contents and their order.
 */
#include "schema/SwiftModelParser.h"

#include "support/TestDatabase.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace ketterly;
using ketterly::test::TempDir;

namespace {

// "name: type" for each property, in order; a compact picture of what a model collected.
std::vector<std::string> propertySummary(const ParsedModel& model) {
    std::vector<std::string> summary;
    for (const auto& property : model.properties)
        summary.push_back(property.name + ": " + property.type);
    return summary;
}

// Names in the order parseModels returned them, so each comparison also checks source order.
std::vector<std::string> modelNames(const std::vector<ParsedModel>& models) {
    std::vector<std::string> names;
    for (const auto& model : models)
        names.push_back(model.name);
    return names;
}

// Table names in schema order; for a folder this follows the order the files were read.
std::vector<std::string> tableNames(const DatabaseSchema& schema) {
    std::vector<std::string> names;
    for (const auto& table : schema.tables)
        names.push_back(table.name);
    return names;
}

} // namespace

// When no property serves as a key, makeTable puts a synthesised "id" UUID column first and makes
// it the only primary key; the table's name and id are both the model name.
TEST(SwiftModelParser, TheTwoLineFormGetsASynthesisedIdentity) {
    const SwiftModelParser parser;
    const auto models = parser.parseModels("import SwiftData\n"
                                           "\n"
                                           "@Model\n"
                                           "final class Item {\n"
                                           "    var timestamp: Date\n"
                                           "\n"
                                           "    init(timestamp: Date) {\n"
                                           "        self.timestamp = timestamp\n"
                                           "    }\n"
                                           "}\n");
    ASSERT_EQ(models.size(), 1u);
    EXPECT_EQ(models[0].name, "Item");
    EXPECT_EQ(propertySummary(models[0]), (std::vector<std::string>{"timestamp: Date"}));

    // The full model list is passed so makeTable can tell which property types name other models;
    // here there are none, so there are no foreign keys.
    const TableSchema table = parser.makeTable(models[0], models);
    EXPECT_EQ(table.name, "Item");
    EXPECT_EQ(table.id, "Item");
    EXPECT_EQ(table.primaryKeyColumns, (std::vector<std::string>{"id"}));
    ASSERT_EQ(table.columns.size(), 2u);
    // The sixth field is the primary-key flag, true only for the synthesised column. The fourth is
    // true for non-optional properties and false for the optional trip in the relationship test.
    EXPECT_EQ(table.columns[0], (ColumnSchema{"id", "id", "UUID", true, std::nullopt, true, std::nullopt}));
    EXPECT_EQ(table.columns[1],
              (ColumnSchema{"timestamp", "timestamp", "Date", true, std::nullopt, false, std::nullopt}));
    EXPECT_TRUE(table.foreignKeys.empty());
    EXPECT_TRUE(table.indexes.empty());
}

// The attribute may share the declaration's line; the model must keep every property either way,
// including those after a method body.
TEST(SwiftModelParser, TheSameLineFormKeepsItsPropertiesLikeTheTwoLineForm) {
    const SwiftModelParser parser;
    const std::string body = "    var name: String\n"
                             "    init(name: String) {\n"
                             "        self.name = name\n"
                             "    }\n"
                             "    var count: Int = 0\n"
                             "}\n"
                             "@Model\n"
                             "final class Other {\n"
                             "    var label: String\n"
                             "}\n";
    // Four spellings of one declaration: attribute on its own line, attribute on the same line,
    // indented with a conformance, and CRLF line ends. Each must give the same two models.
    for (const std::string declaration :
         {"@Model\nfinal class Item {\n", "@Model final class Item {\n", "  @Model class Item: Codable {\n",
          "@Model\r\nfinal class Item {\r\n"}) {
        // The body puts init's braces between two properties and a second model after the closing
        // brace. Collection must continue after the method body closes, and Item must end at its
        // own brace.
        const auto models = parser.parseModels(declaration + body);
        ASSERT_EQ(modelNames(models), (std::vector<std::string>{"Item", "Other"})) << declaration;
        EXPECT_EQ(propertySummary(models[0]), (std::vector<std::string>{"name: String", "count: Int"}))
            << declaration;
        EXPECT_EQ(propertySummary(models[1]), (std::vector<std::string>{"label: String"})) << declaration;
    }
}

TEST(SwiftModelParser, RelationshipsLinkModelsOfTheFolder) {
    const SwiftModelParser parser;
    // Mixes in an enum, a computed property, the Array<Tag> spelling, and a property that follows
    // @Relationship or @Attribute on its line.
    const auto models = parser.parseModels("enum Status: String, Codable { case open, closed }\n"
                                           "@Model\n"
                                           "final class Trip {\n"
                                           "    var items: [Item]\n"
                                           "    var status: Status\n"
                                           "    var ownerID: String\n"
                                           "    var fullName: String { first + \" \" + last }\n"
                                           "    var tags: Array<Tag>\n"
                                           "}\n"
                                           "@Model\n"
                                           "final class Item {\n"
                                           "    var trip: Trip?\n"
                                           "    @Relationship(deleteRule: .cascade) var parts: [Item] = []\n"
                                           "}\n"
                                           "@Model final class Tag {\n"
                                           "    @Attribute(.unique) var name: String\n"
                                           "}\n");
    ASSERT_EQ(modelNames(models), (std::vector<std::string>{"Trip", "Item", "Tag"}));

    const TableSchema trip = parser.makeTable(models[0], models);
    // ownerID ends in "ID": it is the key, so no id column is added. The enum is not a model.
    EXPECT_EQ(trip.primaryKeyColumns, (std::vector<std::string>{"ownerID"}));
    // All five properties become columns, the computed fullName included. Because ownerID is the
    // key, there is no synthesised id.
    ASSERT_EQ(trip.columns.size(), 5u);
    EXPECT_EQ(trip.columns[0],
              (ColumnSchema{"items", "items", "[Item]", true, std::nullopt, false, std::nullopt}));
    EXPECT_EQ(trip.columns[1],
              (ColumnSchema{"status", "status", "Status", true, std::nullopt, false, std::nullopt}));
    EXPECT_TRUE(trip.columns[2].isPrimaryKey);
    EXPECT_EQ(trip.columns[3].name, "fullName");
    EXPECT_EQ(trip.columns[3].type, "String");
    // Array<Tag> is written out as "[Tag]" in the column type.
    EXPECT_EQ(trip.columns[4].type, "[Tag]");
    // Only items and tags get foreign keys, since only their related types are models in the list;
    // status names the enum and ownerID is a String. Ids read "Table.column->Target.id", and both
    // actions are noAction.
    ASSERT_EQ(trip.foreignKeys.size(), 2u);
    EXPECT_EQ(trip.foreignKeys[0], (ForeignKeyInfo{"Trip.items->Item.id", "Trip", "items", "Item", "id",
                                                   ForeignKeyAction::noAction, ForeignKeyAction::noAction}));
    EXPECT_EQ(trip.foreignKeys[1].id, "Trip.tags->Tag.id");

    const TableSchema item = parser.makeTable(models[1], models);
    ASSERT_EQ(item.columns.size(), 3u);
    EXPECT_EQ(item.columns[0].name, "id"); // synthesised
    // The optional Trip? is stored with type "Trip", and its fourth field is false.
    EXPECT_EQ(item.columns[1],
              (ColumnSchema{"trip", "trip", "Trip", false, std::nullopt, false, std::nullopt}));
    EXPECT_EQ(item.columns[2].type, "[Item]");
    ASSERT_EQ(item.foreignKeys.size(), 2u);
    EXPECT_EQ(item.foreignKeys[0].id, "Item.trip->Trip.id");
    // A model may reference itself: parts points back at Item.id.
    EXPECT_EQ(item.foreignKeys[1].id, "Item.parts->Item.id");

    // A property on the line of its @Attribute is a column too.
    const TableSchema tag = parser.makeTable(models[2], models);
    // Tag has no key property, so it gets the synthesised id plus name.
    ASSERT_EQ(tag.columns.size(), 2u);
    EXPECT_EQ(tag.columns[1].name, "name");
}

// ContentView has no @Model but is still found, while Helper, which holds only a method, is not.
// The @State line is not a property, so only body is collected.
TEST(SwiftModelParser, TypesWithModelMarkersAreFoundWithoutTheAttribute) {
    const SwiftModelParser parser;
    const auto models = parser.parseModels("import SwiftUI\n"
                                           "struct ContentView: View {\n"
                                           "    @State private var title: String = \"\"\n"
                                           "    var body: some View {\n"
                                           "        Text(title)\n"
                                           "    }\n"
                                           "}\n"
                                           "class Helper {\n"
                                           "    func run() {}\n"
                                           "}\n");
    ASSERT_EQ(modelNames(models), (std::vector<std::string>{"ContentView"}));
    EXPECT_EQ(propertySummary(models[0]), (std::vector<std::string>{"body: some View"}));

    // The marker test looks at the declaration's line and the 19 after it.
    std::string text = "struct Late {\n";
    // The declaration plus 18 filler lines make line indices 0 to 18. In nineteenth, "var name"
    // falls at index 19, inside a window that starts at 0. In twentieth, the extra "//" pushes it
    // to index 20.
    for (int i = 0; i < 18; ++i)
        text += "    // nothing\n";
    const std::string nineteenth = text + "    var name: String\n}\n";
    const std::string twentieth = text + "    //\n    var name: String\n}\n";
    // The second argument is the line where the window starts: from 0, twentieth's property at 20
    // is out of reach; from 1 it is in reach. A start of 400, past the end, finds nothing.
    EXPECT_TRUE(parser.hasModelMarkers(nineteenth, 0));
    EXPECT_FALSE(parser.hasModelMarkers(twentieth, 0));
    EXPECT_TRUE(parser.hasModelMarkers(twentieth, 1));
    EXPECT_FALSE(parser.hasModelMarkers(twentieth, 400));
    EXPECT_EQ(parser.parseModels(nineteenth).size(), 1u);
    EXPECT_TRUE(parser.parseModels(twentieth).empty());
}

TEST(SwiftModelParser, ModelBoundaries) {
    const SwiftModelParser parser;
    struct Case {
        const char* label;
        std::string text;
        std::vector<std::string> models;
    };
    // Covers a model that never closes (dropped), a new @Model before the close (the first is
    // discarded), and a blank line between attribute and class (the attribute is not applied).
    // Also covers a nested Codable type (part of its outer model), a marker-found type after a
    // model, a lone CR as a line break, and the NEL, line separator and paragraph separator as
    // line breaks.
    const Case cases[] = {
        {"a model that never closes is dropped", "@Model\nfinal class Open {\n    var a: Int\n", {}},
        {"a second attribute drops the unfinished model",
         "@Model\nfinal class First {\n  var a: Int\n@Model\nfinal class Second {\n  var b: Int\n}\n",
         {"Second"}},
        {"an attribute without a declaration is ignored", "@Model\n\nfinal class Later {\n}\n", {}},
        {"nested types are not models of their own",
         "@Model\nfinal class Outer {\n    struct Inner: Codable {\n        var x: Int\n    }\n"
         "    var y: Int\n}\n",
         {"Outer"}},
        {"a type with markers after a model",
         "@Model\nfinal class A {\n    var a: Int\n}\nstruct B: Codable {\n    var id: UUID\n}\n",
         {"A", "B"}},
        {"carriage returns alone break lines", "@Model\rfinal class Mac {\r    var a: Int\r}\r", {"Mac"}},
        {"Unicode line and paragraph separators break lines",
         "@Model\u2028final class Sep {\u2029    var a: Int\u0085}",
         {"Sep"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(modelNames(parser.parseModels(c.text)), c.models) << c.label;

    // Properties at any depth are collected, a local let in a method body too.
    const auto models =
        parser.parseModels("@Model\nfinal class Deep {\n  func f() {\n    let local: Int = 1\n"
                           "  }\n  var after: Date\n}\n");
    ASSERT_EQ(models.size(), 1u);
    EXPECT_EQ(propertySummary(models[0]), (std::vector<std::string>{"local: Int", "after: Date"}));
}

TEST(SwiftModelParser, PropertyLines) {
    const SwiftModelParser parser;
    struct Case {
        std::string line;
        std::optional<ParsedProperty> expected; // name, type, isRelationship, isOptional, isArray, related
    };
    // Builds an expected ParsedProperty in field order; the trailing comment on expected lists
    // that order.
    const auto p = [](std::string name, std::string type, bool relationship, bool optional, bool array,
                      std::optional<std::string> related) {
        return std::optional<ParsedProperty>(ParsedProperty{std::move(name), std::move(type), relationship,
                                                            optional, array, std::move(related)});
    };
    // The type ends at "=", "{" or ";". A trailing "?" is dropped from the type and sets
    // isOptional. "[X]" and "Array<X>" set isArray with related X. Set<Tag> is not an array, and
    // its related name is the whole type. Lines that are not stored properties, or that carry an
    // attribute other than @Attribute or @Relationship, give nullopt.
    const Case cases[] = {
        {"var timestamp: Date", p("timestamp", "Date", false, false, false, std::nullopt)},
        {"  var trip: Trip?  ", p("trip", "Trip", true, true, false, "Trip")},
        {"var items: [Item] = []", p("items", "[Item]", true, false, true, "Item")},
        {"let tags: Array<Tag>", p("tags", "Array<Tag>", true, false, true, "Tag")},
        {"var count : Int   = 0", p("count", "Int", false, false, false, std::nullopt)},
        {"var fullName: String { first + last }", p("fullName", "String", false, false, false, std::nullopt)},
        {"private(set) var score: Double", p("score", "Double", false, false, false, std::nullopt)},
        {"var lookup: [String: Item]", p("lookup", "[String: Item]", true, false, true, "String: Item")},
        {"var note: String // keep it short",
         p("note", "String // keep it short", true, false, false, "String // keep it short")},
        {"var flag: Bool = x ? true : false", p("flag", "Bool", false, true, false, std::nullopt)},
        {"var set: Set<Tag>", p("set", "Set<Tag>", true, false, false, "Set<Tag>")},
        {"var empty: []", p("empty", "[]", false, false, true, std::nullopt)},
        {"var odd: = 5", p("odd", "= 5", false, false, false, std::nullopt)},
        {"var color: color", p("color", "color", false, false, false, std::nullopt)},
        // Storage attributes on the property's own line are read past.
        {"@Attribute(.unique) var name: String", p("name", "String", false, false, false, std::nullopt)},
        {"@Relationship(deleteRule: .cascade, inverse: \\Item.trip) var items: [Item]",
         p("items", "[Item]", true, false, true, "Item")},
        {"@Attribute(originalName: \"a)b\") @Relationship var x: Int",
         p("x", "Int", true, false, false, std::nullopt)},
        {"@Attribute(.unique) public var code: String",
         p("code", "String", false, false, false, std::nullopt)},
        // Unicode: letters beyond ASCII are word characters, every Unicode space is a space.
        {"var größe: Straße", p("größe", "Straße", true, false, false, "Straße")},
        {"var cafe\xCC\x81: String", p("cafe\xCC\x81", "String", false, false, false, std::nullopt)},
        {"var \u00A0name:\u3000Ärger", p("name", "Ärger", true, false, false, "Ärger")},
        {"let when: Date = .now; var next: Int", p("when", "Date", false, false, false, std::nullopt)},
        {"var :Int; var later: Int", p("later", "Int", false, false, false, std::nullopt)},
        // Lines that are not stored properties.
        {"", std::nullopt},
        {"// var commented: Int", std::nullopt},
        {"/* var x: Int */", std::nullopt},
        {"func make() -> Item { let x: Int = 1 }", std::nullopt},
        {"init(name: String) { var x: Int }", std::nullopt},
        {"deinit { var x: Int }", std::nullopt},
        {"@Transient var cache: [String: Int] = [:]", std::nullopt},
        {"@Attribute(.unique)", std::nullopt},
        {"@Attribute(.transformable(by: X.self),", std::nullopt},
        {"@AttributeSet var x: Int", std::nullopt},
        {"var inferred = 5", std::nullopt},
        {"var dangling:", std::nullopt},
        {"var gap:   ", std::nullopt},
        {"case open, closed", std::nullopt},
        {"var x\xC2\xB2: Int", std::nullopt}, // a superscript digit is not a word character
        {"var\u00A0name: Int", std::nullopt}, // the text test wants "var" and a plain space
    };
    // Optional equality also checks that lines expected to be rejected give nullopt.
    for (const auto& c : cases)
        EXPECT_EQ(parser.parseProperty(c.line), c.expected) << c.line;
}

TEST(SwiftModelParser, RelatedTypeNames) {
    const SwiftModelParser parser;
    // A name counts as related when it starts with an uppercase letter, including non-ASCII ones
    // like Ö, and is not one of the listed built-in names. The match is exact, so "Strings"
    // passes. Brackets and Array<> are unwrapped once, and the unwrapped name is returned
    // unchecked, as "[String]" shows. makeTable later keeps only names that match a model.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"Item", "Item"},          {"[Item]", "Item"},
        {"Array<Item>", "Item"},   {"Array<[Item]>", "Array<[Item]>"},
        {"[]", std::nullopt},      {"Dictionary<String, Item>", "Dictionary<String, Item>"},
        {"item", std::nullopt},    {"", std::nullopt},
        {"Ölfass", "Ölfass"},      {"String", std::nullopt},
        {"Int", std::nullopt},     {"Double", std::nullopt},
        {"Float", std::nullopt},   {"Bool", std::nullopt},
        {"Date", std::nullopt},    {"Data", std::nullopt},
        {"UUID", std::nullopt},    {"URL", std::nullopt},
        {"Decimal", std::nullopt}, {"Strings", "Strings"},
        {"[String]", "String"},
    };
    for (const auto& [type, expected] : cases)
        EXPECT_EQ(parser.relatedTypeName(type), expected) << type;
}

TEST(SwiftModelParser, LinesAndTrimming) {
    using Lines = std::vector<std::string_view>;
    // Empty input is one empty line. Each terminator byte ends a line, so "\r\n" gives an empty
    // line between "a" and "b", and a final "\n" leaves a trailing empty piece.
    EXPECT_EQ(splitLines(""), (Lines{""}));
    EXPECT_EQ(splitLines("a\r\nb\n"), (Lines{"a", "", "b", ""}));
    EXPECT_EQ(splitLines("a\vb\fc\u0085d\u2028e\u2029f"), (Lines{"a", "b", "c", "d", "e", "f"}));
    // Trimming strips Unicode horizontal spaces from both ends (tab, space, no-break, ideographic
    // and figure space) but not a zero-width space. A stray byte, including a truncated lead byte
    // at the very end, is kept without reading past the string. An overlong encoding of NBSP is
    // not treated as a space.
    EXPECT_EQ(trimHorizontalSpace("\t \u00A0\u3000x y\u2007 \t"), "x y");
    EXPECT_EQ(trimHorizontalSpace("\u200Bx"), "\u200Bx");     // a zero-width space is no blank
    EXPECT_EQ(trimHorizontalSpace("\xA0x\xC2"), "\xA0x\xC2"); // stray bytes are kept, never overrun
    EXPECT_EQ(trimHorizontalSpace("\xC0\xA0x\xC0\xA0"), "\xC0\xA0x\xC0\xA0"); // an overlong space is none
}

TEST(SwiftModelParser, LargeAndHostileTextParsesInLinearTime) {
    const SwiftModelParser parser;

    // About 5 MB of ordinary models.
    std::string big;
    int count = 0;
    // Each model here has a self-referencing optional next property and an init that assigns
    // title, about 5 MB in total.
    while (big.size() < 5'000'000) {
        const std::string name = "Model" + std::to_string(count++);
        big += "@Model\nfinal class " + name + " {\n    var title: String\n    var next: " + name +
               "?\n    var created: Date = .now\n    init() {\n        title = \"\"\n    }\n}\n\n";
    }
    const auto models = parser.parseModels(big);
    ASSERT_EQ(models.size(), static_cast<std::size_t>(count));
    // The assignment inside init has no var or let, so each model has exactly three properties.
    EXPECT_EQ(propertySummary(models.back()).size(), 3u);

    // Lines of 1 MB: a long run of spaces inside a type, a name with no colon, declarations that
    // never finish, and a whole file on one line.
    const std::string spaces(1'000'000, ' ');
    const std::string letters(1'000'000, 'a');
    // Spaces inside a type are kept: "A", one million spaces and "B" give a type of 1,000,002
    // bytes.
    const auto longType = parser.parseProperty("var note: A" + spaces + "B");
    ASSERT_TRUE(longType);
    EXPECT_EQ(longType->type.size(), spaces.size() + 2);
    // Spaces before the "=" default are trimmed off, leaving type "A".
    const auto spacedDefault = parser.parseProperty("var note: A" + spaces + "= 1");
    ASSERT_TRUE(spacedDefault);
    EXPECT_EQ(spacedDefault->type, "A");
    // A name with no colon is not a property, however long it is.
    EXPECT_FALSE(parser.parseProperty("var " + letters));
    // A brace that never closes, or a "class" with no name or brace, yields no model and must
    // finish quickly.
    EXPECT_TRUE(parser.parseModels("struct S: Codable {" + spaces).empty());
    EXPECT_TRUE(parser.parseModels("class" + spaces + letters).empty());
    std::string oneLine;
    // The whole text is a single line of repeated declarations, and it yields exactly one model,
    // A.
    while (oneLine.size() < 1'000'000)
        oneLine += "@Model final class A { var id: Int; var name: String } ";
    EXPECT_EQ(modelNames(parser.parseModels(oneLine)), (std::vector<std::string>{"A"}));

    // Braces nested 10,000 deep inside a model, and unbalanced ones outside.
    const std::string open(10'000, '{'), close(10'000, '}');
    // A property 10,000 braces deep is still collected, and so is one after the braces close. The
    // unbalanced closes and opens after Nest must not hide the later model Next.
    const auto nested =
        parser.parseModels("@Model\nfinal class Nest {\n" + open + "\n  var deep: Int\n" + close +
                           "\n  var shallow: Int\n}\n" + close + open + "\n@Model\nfinal class Next {\n}\n");
    ASSERT_EQ(modelNames(nested), (std::vector<std::string>{"Nest", "Next"}));
    EXPECT_EQ(propertySummary(nested[0]), (std::vector<std::string>{"deep: Int", "shallow: Int"}));
}

// ---------------------------------------------------------------------------------------------
// Folders

namespace {

// One file to create: its name inside the folder and its full contents.
struct FolderFile {
    std::string name;
    std::string text;
};

// Creates the folder and any missing parents, then each file. With an empty list it only makes the
// directory, which the error test uses to make a folder named Models.swift.
void writeFolder(const std::string& path, const std::vector<FolderFile>& files) {
    std::filesystem::create_directories(path);
    for (const auto& file : files)
        test::writeFile(path + "/" + file.name, file.text);
}

// The default body is one String property, so each such model ends up with a synthesised id plus
// name.
std::string model(const std::string& name, const std::string& body = "    var name: String\n") {
    return "@Model\nfinal class " + name + " {\n" + body + "}\n";
}

// Fixes direction, detail and the two size arguments, and seeds LayoutRandom, so the same folder
// and seed always give equal schemas.
Expected<DatabaseSchema, ModelsFolderError> parseFolder(const std::string& path, std::uint64_t seed = 1) {
    LayoutRandom random(seed);
    return SwiftModelParser().parseModelsFolder(path, LayoutDirection::topToBottom, TableDetail::all, 180, 60,
                                                random);
}

} // namespace

// Only direct children whose name ends in lowercase ".swift" after a non-empty stem are read;
// hidden files count, and the subfolder is not entered. Byte order puts '.' (0x2E) before 'B'
// (0x42) before 'a' and 'b', with the UTF-8 Ä (0xC3) last.
TEST(SwiftModelParserFolder, ReadsTheFolderDirectSwiftFilesInByteOrder) {
    TempDir dir;
    const std::string folder = dir.file("Models");
    writeFolder(folder, {
                            {"b.swift", model("Lower")},
                            {"B.swift", model("Upper")},
                            {"\xC3\x84.swift", model("Umlaut")},
                            {".hidden.swift", model("Hidden")},
                            {".swift", model("NoExtension")},
                            {"Item.SWIFT", model("WrongCase")},
                            {"README.md", model("Readme")},
                            {"z.swift.bak", model("Backup")},
                            // A byte order mark is not text: the attribute on the first line counts.
                            {"a.swift", "\xEF\xBB\xBF" + model("Marked", "    var owner: Lower?\n")},
                        });
    writeFolder(folder + "/Sub", {{"Deep.swift", model("Deep")}});

    // A trailing slash still gives the folder's last component as fileName.
    const auto schema = parseFolder(folder + "/");
    ASSERT_TRUE(schema) << schema.error().description();
    EXPECT_EQ(schema->fileName, "Models");
    // Files are read in byte order: .hidden, B, a, b, Ä.
    EXPECT_EQ(tableNames(*schema),
              (std::vector<std::string>{"Hidden", "Upper", "Marked", "Lower", "Umlaut"}));
    EXPECT_EQ(schema->relationships.size(), 1u);
    EXPECT_EQ(schema->relationships[0].id, "Marked.owner->Lower.id");
    // Laid out: the referencing model sits above the one it references.
    EXPECT_LT(schema->tables[2].position.y, schema->tables[3].position.y);
    // Every table is placed at x of at least 100.
    for (const auto& table : schema->tables)
        EXPECT_GE(table.position.x, 100) << table.name;

    // The same folder gives the same diagram every time.
    const auto again = parseFolder(folder);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *schema);
}

TEST(SwiftModelParserFolder, NeverInfersKeysFromNames) {
    TempDir dir;
    // customer_id is an Int and names no model, so it forms no relationship even though it looks
    // like a key to customers.
    writeFolder(dir.path(), {{"Shop.swift", model("customers", "    var name: String\n") +
                                                model("orders", "    var customer_id: Int\n")}});
    const auto schema = parseFolder(dir.path());
    ASSERT_TRUE(schema) << schema.error().description();
    EXPECT_TRUE(schema->relationships.empty());
    // tables[1] is orders; its colour shows that table classification ran even though no keys were
    // found.
    EXPECT_EQ(schema->tables[1].color, TableColor::pink); // the classifier did run
}

TEST(SwiftModelParserFolder, ErrorsNameTheFolderOrTheFile) {
    TempDir dir;
    namespace fs = std::filesystem;
    // The only .swift file is in a subfolder, and subfolders are not searched.
    const std::string readme = dir.file("readme-only");
    writeFolder(readme, {{"README.md", model("Readme")}});
    writeFolder(readme + "/Sub", {{"Deep.swift", model("Deep")}});
    const std::string empty = dir.file("empty");
    fs::create_directories(empty);
    const std::string plain = dir.file("plain");
    // Swift files exist here, but none holds a @Model or a type with markers, which gives a
    // different message.
    writeFolder(plain, {{"Util.swift", "func helper() -> Int { 1 }\nenum Mode { case a }\n"}});
    const std::string invalid = dir.file("invalid");
    writeFolder(invalid, {{"A.swift", model("Fine")}, {"Bad.swift", model("Bad") + "// caf\xE9\n"}});
    const std::string folderEntry = dir.file("folder-entry");
    writeFolder(folderEntry + "/Models.swift", {});
    const std::string dangling = dir.file("dangling");
    writeFolder(dangling, {{"A.swift", model("Fine")}});
    // A symlink with a .swift name that points nowhere is reported with the system's error text.
    fs::create_symlink(dangling + "/nowhere", dangling + "/Gone.swift");
    writeFolder(dir.file("files"), {{"Trip.swift", model("Trip")}});

    struct Case {
        std::string path;
        std::string description;
    };
    const Case cases[] = {
        {readme, "No Swift files found in '" + readme + "'"},
        {readme + "/./", "No Swift files found in '" + readme + "'"},
        {empty, "No Swift files found in '" + empty + "'"},
        {plain,
         "No @Model classes found in '" + plain + "'. Make sure your models use the @Model attribute."},
        {invalid, "Cannot read '" + invalid +
                      "/Bad.swift': it is not UTF-8 text (an invalid byte sequence on line 5)."},
        {folderEntry, "Cannot read '" + folderEntry + "/Models.swift': it is a folder, not a Swift file."},
        {dangling, "Cannot read '" + dangling + "/Gone.swift': No such file or directory."},
        {dir.file("missing"), "Cannot read '" + dir.file("missing") + "': No such file or directory."},
        {dir.file("files/Trip.swift"),
         "Cannot read '" + dir.file("files/Trip.swift") + "': Not a directory."},
    };
    // Each path must fail, and its message must name the folder or the exact file.
    for (const auto& c : cases) {
        const auto schema = parseFolder(c.path);
        ASSERT_FALSE(schema) << c.path;
        EXPECT_EQ(schema.error().description(), c.description) << c.path;
    }
}

TEST(SwiftModelParserFolder, AnUnreadableFileIsAnError) {
    // Root can read the file despite its permissions, so the failure cannot be reproduced there.
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    TempDir dir;
    writeFolder(dir.path(), {{"Locked.swift", model("Locked")}});
    // Removing every permission bit makes opening the file fail with the system's "Permission
    // denied".
    std::filesystem::permissions(dir.file("Locked.swift"), std::filesystem::perms::none);
    const auto schema = parseFolder(dir.path());
    ASSERT_FALSE(schema);
    EXPECT_EQ(schema.error().description(),
              "Cannot read '" + dir.file("Locked.swift") + "': Permission denied.");
}
