/*
 * Tests the table detail pane by building a SQLite file from forumSql once per suite, loading its
 * schema, and laying out detail sheets whose items are checked by role, text, colour and rect. The
 * sheet is read as a flat item list: texts and count filter it by role, and cardUnder folds the
 * items after a section title into a Card. sheetFor pairs layoutDetailSheet with
 * incomingRelationships, so a test needs only a table and a schema. The last test builds the
 * widget itself and checks its widths and painted pixels.
 */
#include "shell/TableDetailPane.h"

#include "schema/SchemaLoader.h"
#include "support/TestDatabase.h"
#include "support/TestSchema.h"
#include "ui/Badge.h"
#include "ui/Palette.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <algorithm>
#include <gtest/gtest.h>

// Readable failures.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

using namespace ketterly;
using ketterly::test::tableNamed;
using Role = SheetItem::Role;
using Kind = SheetItem::Kind;

namespace {

// Default layout width, equal to the pane's size hint in the last test; a card spans it less 16 on
// each side, so 320 gives 288.
constexpr double paneWidth = 320;

// A real file: a self-referencing users table with two indexes, posts and likes pointing at it
// twice each, a table pointing at "USERS" (another name as far as exact matching goes), and a
// table on its own.
constexpr const char* forumSql =
    "CREATE TABLE users(id INTEGER PRIMARY KEY NOT NULL, email TEXT NOT NULL, "
    "  status TEXT NOT NULL DEFAULT 'new', nickname, manager INTEGER REFERENCES users(id));"
    "CREATE UNIQUE INDEX users_email ON users(email);"
    "CREATE INDEX users_status_nickname ON users(status, nickname);"
    "CREATE TABLE posts(id INTEGER PRIMARY KEY, author INTEGER NOT NULL REFERENCES users(id), "
    "  editor INTEGER REFERENCES users(id), body TEXT);"
    "CREATE TABLE likes(fan INTEGER REFERENCES users(id), post INTEGER REFERENCES posts(id), "
    "  friend INTEGER REFERENCES users(id), PRIMARY KEY(fan, post));"
    "CREATE TABLE audit(actor INTEGER REFERENCES USERS(id), what TEXT);"
    "CREATE TABLE lonely(x);"
    "CREATE TABLE tagged(label TEXT);"
    "CREATE INDEX tagged_label ON tagged(label);";

// One section's card as cardUnder reads it: rowTexts and badges gain an empty entry per row item,
// so later texts and badges attach to the newest row, while iconColors is flat, one entry per
// rowIcon item.
struct Card {
    QRectF rect;
    int rows = 0;
    int dividers = 0;
    std::vector<std::vector<QString>> rowTexts; // per row: its texts other than badges and tags
    std::vector<std::vector<QString>> badges;   // per row
    std::vector<QColor> iconColors;
};

// Texts of every item with the given role, in sheet order, duplicates kept.
std::vector<QString> texts(const DetailSheet& sheet, Role role) {
    std::vector<QString> result;
    for (const SheetItem& item : sheet.items)
        if (item.role == role)
            result.push_back(item.text);
    return result;
}

// Number of items with the given role, used where only presence or a total matters.
int count(const DetailSheet& sheet, Role role) {
    return static_cast<int>(std::count_if(sheet.items.begin(), sheet.items.end(),
                                          [&](const SheetItem& item) { return item.role == role; }));
}

// The card under the section titled `title` (in upper case), read from the items that follow it
// up to the next section's divider.
Card cardUnder(const DetailSheet& sheet, const QString& title) {
    Card card;
    auto it = std::find_if(sheet.items.begin(), sheet.items.end(), [&](const SheetItem& item) {
        return item.role == Role::sectionTitle && item.text == title;
    });
    // A missing section records a non-fatal failure and returns an empty Card (no rows, a null
    // rect), so the calling test goes on and fails on its own checks.
    if (it == sheet.items.end()) {
        ADD_FAILURE() << "no section " << title.toStdString();
        return card;
    }
    // The scan starts after the title and stops at the next sectionDivider, which each section
    // puts before its title, or at the end of the sheet.
    for (++it; it != sheet.items.end() && it->role != Role::sectionDivider; ++it) {
        switch (it->role) {
        case Role::card:
            card.rect = it->rect;
            break;
        case Role::row:
            ++card.rows;
            card.rowTexts.emplace_back();
            card.badges.emplace_back();
            break;
        case Role::rowIcon:
            card.iconColors.push_back(it->color);
            break;
        case Role::rowText:
            // Assumes every rowText and badge item follows a row item within the card, since
            // back() needs a row entry to append to.
            card.rowTexts.back().push_back(it->text);
            break;
        case Role::badge:
            card.badges.back().push_back(it->text);
            break;
        case Role::rowDivider:
            ++card.dividers;
            // Row dividers are inset at least 32 from the card's left edge rather than spanning
            // the card.
            EXPECT_GE(it->rect.left(), card.rect.left() + 32);
            break;
        default:
            break;
        }
    }
    return card;
}

// Derives the incoming relationships from the whole schema, so a table edited outside the schema
// still finds who points at it by name.
DetailSheet sheetFor(const TableSchema& table, const DatabaseSchema& schema,
                     Appearance appearance = Appearance::light, double width = paneWidth) {
    return layoutDetailSheet(table, incomingRelationships(table.name, schema), appearance, width);
}

// Light-appearance colour, for the tests that lay out only in light.
QColor named(ui::NamedColor color) {
    return ui::namedColor(color, Appearance::light);
}

} // namespace

// Shares one loaded schema across all tests, so each test lays out sheets without touching a
// database.
class TableDetailPaneTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        test::TempDir dir;
        const std::string path = dir.file("forum.db");
        test::runSql(path, forumSql);
        auto loaded = SchemaLoader(path, LayoutConfiguration{}).loadSchema();
        // On failure the assertion returns from SetUpTestSuite and forum stays null.
        ASSERT_TRUE(loaded) << loaded.error().description();
        // forum owns the heap copy until TearDownTestSuite deletes it and clears the pointer.
        forum = new DatabaseSchema(std::move(loaded.value()));
    }
    static void TearDownTestSuite() {
        delete forum;
        forum = nullptr;
    }
    static DetailSheet sheetOf(const std::string& name) { return sheetFor(tableNamed(*forum, name), *forum); }

    static inline DatabaseSchema* forum = nullptr;
};

// A section is present only when it has rows: likes gains INDEXES from the index SQLite makes for
// its composite primary key, and audit has FOREIGN KEYS but no REFERENCED BY.
TEST_F(TableDetailPaneTest, SectionsAppearExactlyWhenTheirListsAreNotEmpty) {
    const struct {
        const char* table;
        std::vector<QString> titles;
    } cases[] = {
        {"lonely", {"CLASSIFICATION", "COLUMNS"}},
        {"tagged", {"CLASSIFICATION", "COLUMNS", "INDEXES"}},
        {"likes", {"CLASSIFICATION", "COLUMNS", "FOREIGN KEYS", "INDEXES"}}, // the key's own index
        {"posts", {"CLASSIFICATION", "COLUMNS", "FOREIGN KEYS", "REFERENCED BY"}},
        {"audit", {"CLASSIFICATION", "COLUMNS", "FOREIGN KEYS"}},
        {"users", {"CLASSIFICATION", "COLUMNS", "FOREIGN KEYS", "REFERENCED BY", "INDEXES"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        const DetailSheet sheet = sheetOf(c.table);
        EXPECT_EQ(texts(sheet, Role::sectionTitle), c.titles);
        // A divider before every section and none before the header.
        EXPECT_EQ(count(sheet, Role::sectionDivider), static_cast<int>(c.titles.size()));
        // The header shows the table's name exactly once.
        EXPECT_EQ(texts(sheet, Role::tableName), std::vector<QString>{c.table});
    }
}

// A table built in code with no columns still gets a COLUMNS card with zero rows, and the count
// text keeps the plural at 1.
TEST_F(TableDetailPaneTest, TheHeaderCountsColumnsWithoutASingularAndAnEmptyTableKeepsItsCard) {
    TableSchema empty;
    empty.id = empty.name = "empty";
    const DatabaseSchema schema =
        makeSchema({empty, tableNamed(*forum, "lonely"), tableNamed(*forum, "posts")}, "x");
    const struct {
        const char* table;
        QString count;
        int rows;
    } cases[] = {{"empty", "0 columns", 0}, {"lonely", "1 columns", 1}, {"posts", "4 columns", 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        const DetailSheet sheet = sheetFor(tableNamed(schema, c.table), schema);
        EXPECT_EQ(texts(sheet, Role::columnCount), std::vector<QString>{c.count});
        const Card columns = cardUnder(sheet, "COLUMNS");
        EXPECT_EQ(columns.rows, c.rows);
        // Dividers sit only between rows, so n rows give n - 1, clamped to 0 for the empty table.
        EXPECT_EQ(columns.dividers, std::max(0, c.rows - 1));
        // Card width is the pane less 16 of padding per side: 320 - 32 = 288.
        EXPECT_EQ(columns.rect.width(), paneWidth - 32);
    }
}

TEST_F(TableDetailPaneTest, ColumnBadgesAndIconColoursFollowTheColumnsProperties) {
    // The five rows of users in declaration order: id, email, status, nickname, manager.
    const Card users = cardUnder(sheetOf("users"), "COLUMNS");
    ASSERT_EQ(users.rows, 5);
    const QColor secondary = ui::secondaryTextColor(Appearance::light);
    const struct {
        QString name;
        std::vector<QString> badges;
        QColor icon;
    } expected[] = {
        {"id", {"PRIMARY KEY"}, named(ui::NamedColor::orange)}, // not null, yet no NOT NULL badge
        {"email", {"NOT NULL"}, secondary},
        {"status", {"NOT NULL", "DEFAULT: 'new'"}, secondary},
        {"nickname", {}, secondary},
        {"manager", {"FOREIGN KEY"}, named(ui::NamedColor::purple)},
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].name.toStdString());
        EXPECT_EQ(users.rowTexts[i], std::vector<QString>{expected[i].name});
        EXPECT_EQ(users.badges[i], expected[i].badges);
        EXPECT_EQ(users.iconColors[i], expected[i].icon);
    }
    // Both keys of likes are primary key and foreign key columns at once.
    const Card likes = cardUnder(sheetOf("likes"), "COLUMNS");
    // A primary key badge comes before a foreign key badge, and the primary key's orange wins the
    // icon colour.
    EXPECT_EQ(likes.badges[0], (std::vector<QString>{"PRIMARY KEY", "FOREIGN KEY"}));
    EXPECT_EQ(likes.iconColors[0], named(ui::NamedColor::orange));
}

// The test takes the first row items of the sheet to be the users columns in order, so rows[1] is
// email and rows[3] is nickname.
TEST_F(TableDetailPaneTest, ARowWithoutBadgesIsOneLineAndAnEmptyTypeStillHasItsTag) {
    const DetailSheet sheet = sheetOf("users");
    std::vector<QRectF> rows;
    for (const SheetItem& item : sheet.items)
        if (item.role == Role::row)
            rows.push_back(item.rect);
    ASSERT_GE(rows.size(), 4u);
    // email has a badge line, nickname none.
    EXPECT_GT(rows[1].height(), rows[3].height() + 8);
    // nickname was declared without a type: its tag is there, empty, with its padding.
    const auto tags = texts(sheet, Role::typeTag);
    // One type tag per column, five for users.
    ASSERT_EQ(tags.size(), 5u);
    EXPECT_EQ(tags[3], "");
    const auto tagBackground =
        std::find_if(sheet.items.begin(), sheet.items.end(), [&](const SheetItem& item) {
            // The tag's background is found as a rounded rect over nickname's row whose width of 8
            // is padding alone, the text being empty.
            return item.kind == Kind::roundedRect && item.rect.intersects(rows[3]) && item.rect.width() == 8;
        });
    EXPECT_NE(tagBackground, sheet.items.end());
}

TEST_F(TableDetailPaneTest, ASelfReferenceIsListedTwiceAndACaseVariantTargetNotAtAll) {
    const DetailSheet sheet = sheetOf("users");
    // users has a single outgoing key, manager, shown as the column and then table.column.
    const Card keys = cardUnder(sheet, "FOREIGN KEYS");
    ASSERT_EQ(keys.rows, 1);
    EXPECT_EQ(keys.rowTexts[0][0], "manager");
    EXPECT_EQ(keys.rowTexts[0][1], "users.id");

    // Tables in schema order (by name), each one's keys as SQLite lists them (last declared first);
    // users points at itself; audit points at "USERS" and is left out.
    const Card incoming = cardUnder(sheet, "REFERENCED BY");
    // Five incoming rows: two from likes, two from posts and the self-reference from users, with a
    // divider between each pair.
    ASSERT_EQ(incoming.rows, 5);
    EXPECT_EQ(incoming.dividers, 4);
    std::vector<QString> sources;
    for (const auto& row : incoming.rowTexts)
        sources.push_back(row.at(0));
    EXPECT_EQ(sources, (std::vector<QString>{"likes.friend", "likes.fan", "posts.editor", "posts.author",
                                             "users.manager"}));
    // An incoming row's second text is the referenced column alone, without its table.
    EXPECT_EQ(incoming.rowTexts[4][1], "id");
    for (const QColor& color : incoming.iconColors)
        EXPECT_EQ(color, named(ui::NamedColor::teal));
}

// Incoming rows are separated by dividers alone, whichever table each comes from.
TEST_F(TableDetailPaneTest, FourIncomingRelationshipsOfTwoTablesGiveFourRowsAndThreeDividers) {
    TableSchema target;
    target.id = target.name = "target";
    const auto key = [](const std::string& from, const std::string& column) {
        return ForeignKeyInfo{foreignKeyId(from, column, "target", "id"), from, column, "target", "id"};
    };
    // The second case declares the same key twice: equal ids must not end the card early.
    for (const std::string secondColumn : {"b", "a"}) {
        SCOPED_TRACE(secondColumn);
        TableSchema first = test::tableWithKeys("first"), second = test::tableWithKeys("second");
        first.foreignKeys = {key("first", "a"), key("first", "b")};
        second.foreignKeys = {key("second", "a"), key("second", secondColumn)};
        const DatabaseSchema schema = makeSchema({target, first, second}, "x");
        const Card incoming = cardUnder(sheetFor(target, schema), "REFERENCED BY");
        EXPECT_EQ(incoming.rows, 4);
        EXPECT_EQ(incoming.dividers, 3);
    }
}

TEST_F(TableDetailPaneTest, ForeignKeyActionsIndexesAndClassificationTexts) {
    // Works on a copy of users, so changing its colour and key actions leaves the shared schema as
    // loaded.
    TableSchema table = tableNamed(*forum, "users");
    table.color = TableColor::pink;
    // foreignKeys[0] is the manager key, users' only one.
    table.foreignKeys[0].onDelete = ForeignKeyAction::setNull;
    table.foreignKeys[0].onUpdate = ForeignKeyAction::cascade;
    const DetailSheet sheet = sheetFor(table, *forum);
    const Card keys = cardUnder(sheet, "FOREIGN KEYS");
    EXPECT_EQ(keys.rowTexts[0],
              (std::vector<QString>{"manager", "users.id", "ON DELETE: SET NULL", "ON UPDATE: CASCADE"}));
    EXPECT_EQ(keys.iconColors[0], named(ui::NamedColor::purple));

    // SQLite lists the newest index first.
    const Card indexes = cardUnder(sheet, "INDEXES");
    ASSERT_EQ(indexes.rows, 2);
    EXPECT_EQ(indexes.rowTexts[0],
              (std::vector<QString>{"users_status_nickname", "Columns: status, nickname"}));
    EXPECT_TRUE(indexes.badges[0].empty());
    EXPECT_EQ(indexes.rowTexts[1], (std::vector<QString>{"users_email", "Columns: email"}));
    EXPECT_EQ(indexes.badges[1], std::vector<QString>{"UNIQUE"});

    // The table colour picks the classification: pink reads as Moment/Interval here.
    EXPECT_EQ(texts(sheet, Role::classificationName), std::vector<QString>{"Moment/Interval"});
    EXPECT_EQ(
        texts(sheet, Role::classificationDescription),
        std::vector<QString>{"Represents a moment or interval of time - transactions, events, activities"});
    // Every action reads as SQL writes it, whichever of the two it is (in the widest pane, where
    // none of them needs to be cut short).
    const struct {
        ForeignKeyAction action;
        const char* text;
    } actions[] = {{ForeignKeyAction::noAction, "NO ACTION"},
                   {ForeignKeyAction::restrict, "RESTRICT"},
                   {ForeignKeyAction::setNull, "SET NULL"},
                   {ForeignKeyAction::setDefault, "SET DEFAULT"},
                   {ForeignKeyAction::cascade, "CASCADE"}};
    for (const auto& a : actions) {
        SCOPED_TRACE(a.text);
        table.foreignKeys[0].onDelete = a.action;
        table.foreignKeys[0].onUpdate = a.action;
        const std::vector<QString> row =
            cardUnder(sheetFor(table, *forum, Appearance::light, 400), "FOREIGN KEYS").rowTexts.at(0);
        EXPECT_EQ(row.at(2), QStringLiteral("ON DELETE: ") + a.text);
        EXPECT_EQ(row.at(3), QStringLiteral("ON UPDATE: ") + a.text);
    }
}

// A column's badges: its colour at 0.15 behind its colour (light) or at 0.3 behind white (dark), in
// 9-point semibold padded 5 × 2. An index's UNIQUE: orange at 0.2 behind orange in both, padded 4 × 1.
TEST_F(TableDetailPaneTest, BadgesTakeTheirColoursAndPaddingByKind) {
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        SCOPED_TRACE(appearance == Appearance::dark ? "dark" : "light");
        const bool dark = appearance == Appearance::dark;
        const DetailSheet sheet = sheetFor(tableNamed(*forum, "users"), *forum, appearance);
        const QColor orange = ui::namedColor(ui::NamedColor::orange, appearance);
        const QColor purple = ui::namedColor(ui::NamedColor::purple, appearance);
        const struct {
            QString text;
            QColor fill;
            QColor color;
            double padX;
        } badges[] = {
            {"PRIMARY KEY", ui::withOpacity(orange, dark ? 0.3 : 0.15), dark ? QColor(Qt::white) : orange, 5},
            {"FOREIGN KEY", ui::withOpacity(purple, dark ? 0.3 : 0.15), dark ? QColor(Qt::white) : purple, 5},
            {"UNIQUE", ui::withOpacity(orange, 0.2), orange, 4}};
        for (const auto& b : badges) {
            SCOPED_TRACE(b.text.toStdString());
            const auto item = std::find_if(sheet.items.begin(), sheet.items.end(),
                                           [&](const SheetItem& item) { return item.text == b.text; });
            ASSERT_NE(item, sheet.items.end());
            EXPECT_EQ(item->kind, Kind::badge);
            EXPECT_EQ(item->role, Role::badge);
            EXPECT_EQ(item->fill, b.fill);
            EXPECT_EQ(item->color, b.color);
            EXPECT_EQ(item->font.pixelSize(), 9);
            EXPECT_EQ(item->font.weight(), QFont::DemiBold);
            // A badge is its text's advance plus padX on both sides, e.g. UNIQUE is its advance
            // plus 8, within 0.01.
            EXPECT_NEAR(item->rect.width(), QFontMetricsF(item->font).horizontalAdvance(b.text) + 2 * b.padX,
                        0.01);
        }
    }
}

// Long texts shrink to fit the width while short ones such as "id" stay whole, and the description
// wraps instead.
TEST_F(TableDetailPaneTest, NarrowPanesWrapTheDescriptionAndElideLongNamesInsideThePadding) {
    // A long name that refers to itself: the long texts give way, the short ones stay whole.
    TableSchema table = tableNamed(*forum, "users");
    // An 80-character name with its key retargeted at itself, so its one incoming row names a long
    // source.
    table.id = table.name = std::string(80, 'n');
    table.foreignKeys[0].toTable = table.name;
    // A 200-character default gives the status column a very long badge.
    table.columns[2].defaultValue = std::string(200, 'd');
    const DatabaseSchema schema = makeSchema({table}, "x");
    for (const double width : {280.0, 400.0}) {
        SCOPED_TRACE(width);
        const DetailSheet sheet = sheetFor(table, schema, Appearance::light, width);
        const Card incoming = cardUnder(sheet, "REFERENCED BY");
        ASSERT_EQ(incoming.rowTexts.size(), 1u);
        EXPECT_EQ(incoming.rowTexts[0][1], "id");
        // U+2026 is the ellipsis character, so the long source text was elided.
        EXPECT_TRUE(incoming.rowTexts[0][0].endsWith(QChar(0x2026)));
        for (const SheetItem& item : sheet.items) {
            // Every item stays inside the 16-unit side padding, with a 1e-9 tolerance for
            // floating-point rounding.
            EXPECT_GE(item.rect.left(), 16 - 1e-9);
            EXPECT_LE(item.rect.right(), width - 16 + 1e-9) << item.text.toStdString();
        }
        EXPECT_TRUE(texts(sheet, Role::tableName)[0].endsWith(QChar(0x2026)));
        // The description is never cut: its rect holds all of its wrapped lines.
        const auto description =
            std::find_if(sheet.items.begin(), sheet.items.end(),
                         [](const SheetItem& item) { return item.role == Role::classificationDescription; });
        const QFontMetricsF metrics(description->font);
        // A bounding rect 1e6 tall at the item's width gives the full wrapped height, which the
        // item's rect must cover.
        EXPECT_GE(description->rect.height() + 1e-9,
                  metrics
                      .boundingRect(QRectF(0, 0, description->rect.width(), 1e6), Qt::TextWordWrap,
                                    description->text)
                      .height());
        if (width == 280.0) {
            // At 280 the description takes more than 1.5 line heights, i.e. it wraps to at least
            // two lines.
            EXPECT_GT(description->rect.height(), 1.5 * metrics.height());
        }
    }
}

TEST_F(TableDetailPaneTest, ThePaneKeepsItsWidthsAndPaintsItsBackgroundInEitherAppearance) {
    TableDetailPane pane;
    // The pane's width range is 280 to 400, matching the widths used in the layout tests.
    EXPECT_EQ(pane.minimumWidth(), 280);
    EXPECT_EQ(pane.maximumWidth(), 400);
    EXPECT_EQ(pane.sizeHint().width(), 320);
    // 1200 is tall enough for the users sheet, so y = 1190 falls below the content.
    pane.resize(320, 1200);
    pane.setTable(tableNamed(*forum, "users"), *forum);
    pane.show();
    // Processing events lets the show and first paint complete before the sheet is read.
    QApplication::processEvents();
    ASSERT_FALSE(pane.sheet().items.empty());
    EXPECT_LE(pane.sheet().height, 1200);

    const struct {
        QColor window;
        int level;
        Appearance appearance;
    } appearances[] = {{QColor(236, 236, 236), 250, Appearance::light},
                       {QColor(40, 40, 40), 38, Appearance::dark}};
    // The window colour in the palette decides the appearance; the painted background level
    // differs from the window colour itself.
    for (const auto& a : appearances) {
        SCOPED_TRACE(a.level);
        QPalette palette = pane.palette();
        palette.setColor(QPalette::Window, a.window);
        pane.setPalette(palette);
        QApplication::processEvents();
        const QImage image = pane.grab().toImage();
        // Below the content, and the padding beside the header.
        EXPECT_EQ(qRed(image.pixel(160, 1190)), a.level);
        EXPECT_EQ(qRed(image.pixel(3, 20)), a.level);
        // The columns card: white on light, grey 0.2 on dark.
        const QRectF card = cardUnder(pane.sheet(), "COLUMNS").rect;
        // Sampled 4 in from the card's top-right corner, inside its fill.
        const QRgb inside = image.pixel(static_cast<int>(card.right()) - 4, static_cast<int>(card.top()) + 4);
        // Dark cards are grey 0.2, i.e. 0.2 × 255 = 51; light cards are white, 255.
        EXPECT_EQ(qRed(inside), a.appearance == Appearance::dark ? 51 : 255);
    }
}
