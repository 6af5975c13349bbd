/*
 * Tests table-node painting. `render` paints a node at scale 1 into an image sized from
 * `tableNodePaintedRect`, so the shadow and outlines fit, and reads pixels in the node's own
 * coordinates. `svgOf` paints a selected node into SVG, and `hasText` searches the markup for
 * whole text elements. The cases cover node size, header and body colours, key row styles,
 * shortening of long texts, the selection ring and shadows, comparison marks, lifting, resolution
 * independence and detail levels. Colours are compared per channel within small tolerances, with
 * expected blends built by `over`.
 */
#include "drawing/TableNodePainter.h"

#include "layout/NodeGeometry.h"
#include "ui/Palette.h"

#include <QBuffer>
#include <QImage>
#include <QSvgGenerator>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace ketterly;
using namespace ketterly::canvas;

namespace {

ColumnSchema column(std::string name, std::string type, bool notNull = false, bool primaryKey = false) {
    ColumnSchema c;
    // Id and name are the same string, as `foreignKeyId` and the name lookups in the tests expect.
    c.id = c.name = std::move(name);
    c.type = std::move(type);
    c.isNotNull = notNull;
    c.isPrimaryKey = primaryKey;
    return c;
}

TableSchema table(std::string name, std::vector<ColumnSchema> columns, TableColor color = TableColor::green) {
    TableSchema t;
    t.id = t.name = std::move(name);
    t.columns = std::move(columns);
    // `primaryKeyColumns` is filled from the columns flagged as primary key, in column order.
    for (const auto& c : t.columns)
        if (c.isPrimaryKey)
            t.primaryKeyColumns.push_back(c.name);
    t.color = color;
    return t;
}

void addKey(TableSchema& t, const std::string& fromColumn, const std::string& toTable) {
    // The key's source column is stored exactly as given, so a name differing only in case stays a
    // different column (see "Shipper_ID").
    t.foreignKeys.push_back(
        {foreignKeyId(t.name, fromColumn, toTable, "id"), t.name, fromColumn, toTable, "id"});
}

QColor backgroundOf(Appearance appearance) {
    // The image background: opaque white for light, (30,30,30) for dark.
    return appearance == Appearance::dark ? QColor(30, 30, 30) : QColor(Qt::white);
}

// A node painted at scale 1 into an image holding everything it paints; pixels are read in the
// node's own coordinates (0, 0 at its top-left corner).
struct RenderedNode {
    QImage image;
    QPointF origin; // the node's top-left corner in the image
    QSizeF size;

    // Flooring lets fractional or negative node coordinates, such as h + 2.5 or −3, read the pixel
    // containing them in the margin around the node.
    QColor at(double x, double y) const {
        return image.pixelColor(static_cast<int>(std::floor(origin.x() + x)),
                                static_cast<int>(std::floor(origin.y() + y)));
    }
};

RenderedNode render(const TableSchema& t, Appearance appearance, bool selected = false, NodeLift lift = {},
                    int dpi = 96, TableDetail detail = TableDetail::all, const NodeMarks& marks = {}) {
    // Aligned outwards to whole pixels so the image holds everything painted, with the shadow
    // margin included.
    const QRectF painted = tableNodePaintedRect(t, detail, {0, 0}, lift).toAlignedRect();
    QImage image(painted.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    // Converts dots per inch to dots per metre, for example 96 / 0.0254 ≈ 3780.
    image.setDotsPerMeterX(static_cast<int>(std::lround(dpi / 0.0254)));
    image.setDotsPerMeterY(static_cast<int>(std::lround(dpi / 0.0254)));
    image.fill(backgroundOf(appearance));
    {
        QPainter painter(&image);
        painter.translate(-painted.topLeft());
        paintTableNode(painter, t, detail, {0, 0}, selected, appearance, lift, marks);
    }
    const QRectF node = tableNodeRect(t, detail, {0, 0});
    // The origin is the node's offset inside the painted area, which is the shadow margin on each
    // side.
    return {image, node.topLeft() - painted.topLeft(), node.size()};
}

bool near(const QColor& a, const QColor& b, int tolerance = 2) {
    // Alpha is ignored; only the three colour channels are compared.
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Equal but for rounding and antialiasing noise; a predicate for readable failures.
bool looksLike(const QColor& a, const QColor& b) {
    return near(a, b, 2);
}

// `color` with its opacity over the opaque `below`.
QColor over(const QColor& color, const QColor& below) {
    const double a = color.alphaF();
    // Blends straight alpha over an opaque colour, so the result is opaque.
    return QColor::fromRgbF(static_cast<float>(color.redF() * a + below.redF() * (1 - a)),
                            static_cast<float>(color.greenF() * a + below.greenF() * (1 - a)),
                            static_cast<float>(color.blueF() * a + below.blueF() * (1 - a)));
}

// Whether some pixel of the area (node coordinates) shows `color`.
bool anyPixel(const RenderedNode& node, QRectF area, const QColor& color, int tolerance) {
    // Area bounds are truncated to whole pixels, the bottom and right edges excluded.
    for (int y = int(area.top()); y < int(area.bottom()); ++y)
        for (int x = int(area.left()); x < int(area.right()); ++x)
            if (near(node.at(x, y), color, tolerance))
                return true;
    return false;
}

std::string describe(const QColor& c) {
    return c.name().toStdString();
}

// The node painted selected and small into an SVG, as an export paints it.
QString svgOf(const TableSchema& t, TableDetail detail) {
    QBuffer buffer;
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(QSize(400, 200));
    {
        QPainter painter(&generator);
        painter.scale(0.2, 0.2); // small, but an export never draws bars for text
        paintTableNode(painter, t, detail, {200, 100}, true, Appearance::light);
    }
    return QString::fromUtf8(buffer.data());
}

bool hasText(const QString& svg, const char* text) {
    // Matches a text element's full content between tags, so "id" does not match inside
    // "customer_id".
    return svg.contains(QStringLiteral(">%1<").arg(QLatin1String(text)));
}

} // namespace

TEST(TableNode, IsExactlyTheLayoutsNodeSize) {
    struct Case {
        TableSchema table;
        QSizeF size;
    };
    // An empty table is 180 × 48, and each column adds 22 to the height. A 20-character column
    // name widens the node to 8·20 + 100 = 260.
    const Case cases[] = {
        {table("empty", {}), {180, 48}},
        {table("t", {column("id", "INTEGER"), column("name", "TEXT"), column("note", "")}),
         {180, 48 + 3 * 22}},
        {table("t", {column(std::string(20, 'c'), "TEXT")}), {8 * 20 + 100, 70}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tableNodeRect(c.table, TableDetail::all, {500, 300}),
                  QRectF(QPointF(500, 300) - QPointF(c.size.width() / 2, c.size.height() / 2), c.size));
        const QRectF painted = tableNodePaintedRect(c.table, TableDetail::all, {500, 300});
        // The painted area is the node grown by the shadow margin on every side.
        const double margin = tableNodeShadowMargin();
        EXPECT_EQ(
            painted,
            tableNodeRect(c.table, TableDetail::all, {500, 300}).adjusted(-margin, -margin, margin, margin));
    }
}

TEST(TableNode, HeaderBandAndBodyInTheTableColoursPinnedToTheLayoutHeights) {
    for (Appearance appearance : {Appearance::light, Appearance::dark})
        for (TableColor color : allTableColors) {
            const TableSchema t = table("orders", {column("note", "TEXT"), column("total", "REAL")}, color);
            const RenderedNode node = render(t, appearance);
            const QColor header = ui::tableHeaderColor(color, appearance);
            const QColor fill = ui::tableFillColor(color, appearance);
            const double w = node.size.width(), h = node.size.height();
            // A 32 header, two 22 rows and a 16 bottom margin make 92.
            ASSERT_EQ(h, 32 + 2 * 22 + 16);
            const std::string where =
                std::string(toText(color)) + (appearance == Appearance::dark ? " dark" : " light");
            // Header: above the text, and on the last pixel row of the 32.
            EXPECT_PRED2(looksLike, node.at(w - 30, 3), header)
                << where << " " << describe(node.at(w - 30, 3));
            EXPECT_PRED2(looksLike, node.at(w - 4, 31), header) << where;
            // Body: the rows' margins and the 16 below them, down to the last pixel row.
            EXPECT_PRED2(looksLike, node.at(w - 4, 32), fill) << where << " " << describe(node.at(w - 4, 32));
            EXPECT_PRED2(looksLike, node.at(w - 4, 32 + 22 + 11), fill) << where;
            EXPECT_PRED2(looksLike, node.at(w / 2, h - 8), fill) << where;
            EXPECT_PRED2(looksLike, node.at(w / 2, h - 1), fill) << where;
            // One pixel beyond the node's bottom and right edges, the fill must be gone.
            EXPECT_FALSE(near(node.at(w / 2, h + 1), fill, 20)) << where;
            EXPECT_FALSE(near(node.at(w + 1, h / 2), fill, 20)) << where;
        }
}

TEST(TableNode, ATableWithoutColumnsIsItsHeaderAndTheMarginBelow) {
    const TableSchema t = table("empty", {}, TableColor::blue);
    const RenderedNode node = render(t, Appearance::light);
    ASSERT_EQ(node.size, QSizeF(180, 48));
    EXPECT_PRED2(looksLike, node.at(150, 3), ui::tableHeaderColor(TableColor::blue, Appearance::light));
    EXPECT_PRED2(looksLike, node.at(90, 40), ui::tableFillColor(TableColor::blue, Appearance::light));
    EXPECT_FALSE(near(node.at(90, 49), ui::tableFillColor(TableColor::blue, Appearance::light), 20));
}

TEST(TableNode, RowStylesFollowTheKeys) {
    TableSchema t = table("orders", {column("id", "INTEGER", true, true),
                                     column("customer_id", "INTEGER", true), column("email", "TEXT", true),
                                     column("note", "TEXT"), column("shipper_id", "INTEGER")});
    addKey(t, "id", "parents"); // the primary key is also the source of a key
    addKey(t, "customer_id", "customers");
    addKey(t, "Shipper_ID", "shippers"); // differs in letter case: not this column
    struct Case {
        const char* column;
        Appearance appearance;
        std::string icon;
        QColor iconColor;
        QColor tint;
        bool semibold;
        std::vector<std::string> badges;
    };
    const auto orange = [](Appearance a) { return ui::namedColor(ui::NamedColor::orange, a); };
    const auto purple = [](Appearance a) { return ui::namedColor(ui::NamedColor::purple, a); };
    const QColor faintText = ui::withOpacity(ui::tableTextColor(TableColor::green, Appearance::light), 0.6);
    // `id` is both a primary key and a key source: orange key icon, semibold, PK then FK.
    // `customer_id` is a key source and not null: purple number icon, FK then NN. Tints are 0.05
    // opacity in light and 0.1 in dark. Plain columns get the text colour at 0.6 and no tint.
    // `shipper_id` is not a key, because its key names "Shipper_ID".
    const Case cases[] = {
        {"id",
         Appearance::light,
         "key.fill",
         orange(Appearance::light),
         ui::withOpacity(orange(Appearance::light), 0.05),
         true,
         {"PK", "FK"}},
        {"id",
         Appearance::dark,
         "key.fill",
         orange(Appearance::dark),
         ui::withOpacity(orange(Appearance::dark), 0.1),
         true,
         {"PK", "FK"}},
        {"customer_id",
         Appearance::light,
         "number",
         purple(Appearance::light),
         ui::withOpacity(purple(Appearance::light), 0.05),
         false,
         {"FK", "NN"}},
        {"customer_id",
         Appearance::dark,
         "number",
         purple(Appearance::dark),
         ui::withOpacity(purple(Appearance::dark), 0.1),
         false,
         {"FK", "NN"}},
        {"email", Appearance::light, "textformat", faintText, Qt::transparent, false, {"NN"}},
        {"note", Appearance::light, "textformat", faintText, Qt::transparent, false, {}},
        {"shipper_id", Appearance::light, "number", faintText, Qt::transparent, false, {}},
    };
    for (const auto& c : cases) {
        const auto found =
            std::find_if(t.columns.begin(), t.columns.end(), [&](auto& col) { return col.name == c.column; });
        const ColumnRowStyle style = columnRowStyle(t, *found, c.appearance);
        const std::string where =
            std::string(c.column) + (c.appearance == Appearance::dark ? " dark" : " light");
        EXPECT_EQ(style.icon, c.icon) << where;
        EXPECT_EQ(style.iconColor, c.iconColor) << where;
        // Any tint with zero alpha counts as transparent, whatever its colour channels hold.
        EXPECT_EQ(style.tint.alpha() == 0 ? QColor(Qt::transparent) : style.tint, c.tint) << where;
        EXPECT_EQ(style.semiboldName, c.semibold) << where;
        std::vector<std::string> badges;
        for (const auto& badge : style.badges)
            badges.push_back(badge.text);
        EXPECT_EQ(badges, c.badges) << where;
    }
    EXPECT_TRUE(isForeignKeyColumn(t, t.columns[1].name));
    EXPECT_FALSE(isForeignKeyColumn(t, t.columns[4].name));
}

TEST(TableNode, AKeyRowShowsItsIconTintAndBadges) {
    TableSchema t = table("orders", {column("id", "INTEGER", true, true), column("note", "TEXT")});
    addKey(t, "id", "parents");
    const Appearance light = Appearance::light;
    const RenderedNode node = render(t, light);
    const QColor orange = ui::namedColor(ui::NamedColor::orange, light);
    const QColor purple = ui::namedColor(ui::NamedColor::purple, light);
    const QColor fill = ui::tableFillColor(TableColor::green, light);
    const double w = node.size.width();
    // Rows start under the 32 header, each 22 high.
    const QRectF keyRow(0, 32, w, 22), noteRow(0, 54, w, 22);

    // The tint covers the row to its edges, the next row has none.
    EXPECT_PRED2(looksLike, node.at(3, keyRow.center().y()), over(ui::withOpacity(orange, 0.05), fill));
    EXPECT_PRED2(looksLike, node.at(3, noteRow.center().y()), fill);
    // The key symbol in orange in its 14-wide slot after the 10 margin; the plain row's icon is grey.
    const auto slot = [](const QRectF& row) { return QRectF(10, row.top() + 4, 14, 14); };
    EXPECT_TRUE(anyPixel(node, slot(keyRow), orange, 12));
    EXPECT_FALSE(anyPixel(node, slot(noteRow), orange, 60));
    // PK then FK at the right end: orange and purple letters on their light backgrounds.
    const QRectF badges(w - 60, keyRow.top(), 50, 22);
    EXPECT_TRUE(anyPixel(node, badges, orange, 40));
    EXPECT_TRUE(anyPixel(node, badges, purple, 40));
    EXPECT_FALSE(anyPixel(node, QRectF(w - 60, noteRow.top(), 50, 22), purple, 60));
}

TEST(TableNode, LongNamesAndTypesAreShortenedInsideTheNode) {
    auto make = [](std::string name, std::string type) {
        TableSchema t =
            table(std::move(name), {column("name", std::move(type), true, true)}, TableColor::yellow);
        addKey(t, "name", "others");
        return t;
    };
    const RenderedNode shortTexts = render(make("t", "TEXT"), Appearance::light);
    const RenderedNode longTexts =
        render(make(std::string(60, 'W'), "varchar(255) collate nocase default 'none'"), Appearance::light);
    // The long table name and type must not change the node's size, so the two images compare
    // pixel for pixel.
    ASSERT_EQ(shortTexts.image.size(), longTexts.image.size());
    const double w = shortTexts.size.width();
    int differing = 0, differingOutside = 0;
    for (int y = 0; y < shortTexts.image.height(); ++y)
        for (int x = 0; x < shortTexts.image.width(); ++x) {
            if (shortTexts.image.pixel(x, y) == longTexts.image.pixel(x, y))
                continue;
            ++differing;
            const QPointF p = QPointF(x, y) - shortTexts.origin;
            // The only places allowed to differ: the header text between 28 and w − 30, and the
            // row's text between 30 and w − 10.
            const bool inHeaderText = p.y() < 32 && p.x() >= 28 && p.x() < w - 30;
            const bool inRowText = p.y() >= 32 && p.y() < 54 && p.x() >= 30 && p.x() < w - 10;
            differingOutside += !inHeaderText && !inRowText;
        }
    EXPECT_GT(differing, 0);
    EXPECT_EQ(differingOutside, 0); // nothing beyond the margins, the dot and the icon untouched
    // The column's own short name keeps all its letters: the type gives way.
    const QRectF name(30, 32, 30, 22);
    for (int y = int(name.top()); y < int(name.bottom()); ++y)
        for (int x = int(name.left()); x < int(name.right()); ++x)
            ASSERT_EQ(shortTexts.at(x, y), longTexts.at(x, y)) << x << "," << y;
}

TEST(TableNode, SelectionRingAndShadows) {
    const TableSchema t = table("orders", {column("note", "TEXT")});
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        const RenderedNode plain = render(t, appearance);
        const RenderedNode selected = render(t, appearance, true);
        const QColor accent = ui::accentColor(appearance);
        const double w = plain.size.width(), h = plain.size.height();
        // The 3-wide ring straddles the border.
        EXPECT_PRED2(looksLike, selected.at(w / 2, 0), accent);
        EXPECT_PRED2(looksLike, selected.at(w / 2, h - 1), accent);
        EXPECT_PRED2(looksLike, selected.at(0, h / 2), accent);
        EXPECT_FALSE(near(plain.at(w / 2, h - 1), accent, 40));
        // Below the node: a grey shadow, or an accent one when selected; none far away.
        const QColor background = backgroundOf(appearance);
        // The shadow is sampled 2 below the plain node and 4 below the selected one.
        const QColor grey = plain.at(w / 2, h + 2), blue = selected.at(w / 2, h + 4);
        if (appearance == Appearance::light) {
            // In light appearance the plain shadow is darker than white by more than 10 and stays
            // neutral grey.
            EXPECT_LT(grey.red(), background.red() - 10);
            EXPECT_NEAR(grey.red(), grey.blue(), 2);
        }
        // The selected node's shadow leans blue, taken from the accent.
        EXPECT_GT(blue.blue(), blue.red() + 12) << describe(blue);
        // 12 below the node, both shadows have faded into the background.
        EXPECT_PRED2(looksLike, plain.at(w / 2, h + 12), background);
        EXPECT_PRED2(looksLike, selected.at(w / 2, h + 12), background);
    }
}

// A comparison's marks: an added table's green outline just outside the node (outside the selection
// ring too) and its "+" badge on the top right corner; a changed table's amber outline; added
// columns tinted green, changed ones amber.
TEST(TableNode, AComparisonMarksAddedAndChangedTablesAndColumns) {
    const TableSchema t =
        table("coupons", {column("id", "INTEGER"), column("code", "TEXT"), column("note", "TEXT")});
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QColor green = ui::comparisonAddedColor(appearance),
                     amber = ui::comparisonChangedColor(appearance);
        const RenderedNode plain = render(t, appearance);
        const double w = plain.size.width(), h = plain.size.height();
        for (bool selected : {false, true}) {
            const RenderedNode added = render(t, appearance, selected, {}, 96, TableDetail::all,
                                              {{}, TableChangeMark::added, {}, {}});
            // The outline is sampled about 3 outside the left, bottom and right edges, beyond the
            // selection ring in the selected case.
            EXPECT_PRED2(looksLike, added.at(-3, h / 2), green);
            EXPECT_PRED2(looksLike, added.at(w / 2, h + 2.5), green);
            EXPECT_PRED2(looksLike, added.at(w + 2.5, h / 2), green);
            // The badge: green around a white cross at the corner.
            EXPECT_PRED2(looksLike, added.at(w, 0), QColor(Qt::white));
            EXPECT_PRED2(looksLike, added.at(w + 4.5, -4.5), green);
        }
        EXPECT_FALSE(near(plain.at(-3, h / 2), green, 40));
        const RenderedNode changed =
            render(t, appearance, false, {}, 96, TableDetail::all, {{}, TableChangeMark::changed, {2}, {1}});
        EXPECT_PRED2(looksLike, changed.at(-3, h / 2), amber);
        EXPECT_FALSE(near(changed.at(w + 4.5, -4.5), green, 40)); // no badge
        // The rows: id, code (changed), note (added); their left ends hold only the tint.
        const double row = nodeGeometry::rowHeight, header = nodeGeometry::headerHeight;
        const QColor fill = ui::tableFillColor(t.color, appearance);
        // The tints are each mark's colour at 0.28 over the fill, sampled at x = 4 in the row's
        // middle; the unmarked `id` row looks as in the plain node.
        EXPECT_PRED2(looksLike, changed.at(4, header + row * 0.5), plain.at(4, header + row * 0.5));
        EXPECT_PRED2(looksLike, changed.at(4, header + row * 1.5), over(ui::withOpacity(amber, 0.28), fill));
        EXPECT_PRED2(looksLike, changed.at(4, header + row * 2.5), over(ui::withOpacity(green, 0.28), fill));
    }
}

TEST(TableNode, ALiftedNodeGrowsFadesAndGlows) {
    const TableSchema t = table("orders", {column("note", "TEXT")}, TableColor::pink);
    const Appearance light = Appearance::light;
    // Lift 0 rests and lift 1 is fully lifted.
    const RenderedNode resting = render(t, light, false, {0});
    const RenderedNode lifted = render(t, light, false, {1});
    const double w = resting.size.width(), h = resting.size.height();
    const QColor fill = ui::tableFillColor(TableColor::pink, light);
    const QColor white(Qt::white);
    // Scaled by 1.03 about the centre: 180 wide becomes 185.4, reaching 2.7 beyond each side.
    EXPECT_TRUE(near(lifted.at(w + 1, h - 8), over(ui::withOpacity(fill, 0.85), white), 8))
        << describe(lifted.at(w + 1, h - 8));
    EXPECT_FALSE(near(resting.at(w + 1, h - 8), fill, 30));
    // Seen through at 0.85.
    EXPECT_PRED2(looksLike, lifted.at(w / 2, h - 8), over(ui::withOpacity(fill, 0.85), white));
    EXPECT_PRED2(looksLike, resting.at(w / 2, h - 8), fill);
    // The accent glow around it, where the resting node has background.
    const QColor glow = lifted.at(w / 2, -8);
    EXPECT_LT(glow.red(), glow.blue() - 5) << describe(glow);
    EXPECT_PRED2(looksLike, resting.at(w / 2, -8), white);
}

TEST(TableNode, TextSizesAreInPainterUnitsWhateverTheDeviceResolution) {
    TableSchema t = table("orders", {column("id", "INTEGER", true, true), column("email", "TEXT", true)});
    addKey(t, "id", "parents");
    const RenderedNode screen = render(t, Appearance::dark, true, {}, 96);
    // At 96 and 300 dpi the same node must give identical pixels, because text sizes follow
    // painter units, not device resolution.
    const RenderedNode print = render(t, Appearance::dark, true, {}, 300);
    EXPECT_EQ(screen.image.convertToFormat(QImage::Format_ARGB32),
              print.image.convertToFormat(QImage::Format_ARGB32));
}

TEST(TableNode, ExportKeepsTextAndSymbolsAsVectors) {
    TableSchema t =
        table("invoices", {column("id", "INTEGER", true, true), column("customer_id", "integer", true)});
    addKey(t, "customer_id", "customers");
    const QString svg = svgOf(t, TableDetail::all);
    // Names, types and badge letters must all appear as text elements, and the absence of `<image`
    // shows that nothing was painted as a bitmap.
    for (const char* text : {"invoices", "id", "customer_id", "INTEGER", "PK", "FK", "NN"})
        EXPECT_TRUE(hasText(svg, text)) << text;
    EXPECT_FALSE(svg.contains("<image"));
}

// Keys only: the key rows one after the other, the plain column between them left out; names
// only: the header alone.
TEST(TableNode, DrawsOnlyTheRowsTheDetailShows) {
    TableSchema t = table("orders", {column("id", "INTEGER", true, true), column("note", "TEXT"),
                                     column("customer_id", "INTEGER")});
    addKey(t, "customer_id", "customers");
    const Appearance light = Appearance::light;
    const QColor fill = ui::tableFillColor(TableColor::green, light);
    const QColor purpleTint =
        over(ui::withOpacity(ui::namedColor(ui::NamedColor::purple, light), 0.05), fill);

    const RenderedNode all = render(t, light, false, {}, 96, TableDetail::all);
    const RenderedNode keys = render(t, light, false, {}, 96, TableDetail::keys);
    // Keys-only draws the two key rows, `id` and `customer_id`. The node is 188 wide instead of
    // 180.
    EXPECT_EQ(keys.size, QSizeF(188, 32 + 2 * 22 + 16));
    // At 65, the middle of the second row: `note` in the full node, and the purple-tinted
    // `customer_id` in the keys-only node.
    const double secondRow = 32 + 22 + 11;
    EXPECT_PRED2(looksLike, all.at(3, secondRow), fill); // note
    EXPECT_PRED2(looksLike, keys.at(3, secondRow), purpleTint) << describe(keys.at(3, secondRow));
    EXPECT_PRED2(looksLike, keys.at(3, keys.size.height() - 4), fill);
    const QString keySvg = svgOf(t, TableDetail::keys);
    for (const char* text : {"orders", "id", "customer_id", "PK", "FK"})
        EXPECT_TRUE(hasText(keySvg, text)) << text;
    for (const char* text : {"note", "TEXT"})
        EXPECT_FALSE(hasText(keySvg, text)) << text;

    const RenderedNode names = render(t, light, false, {}, 96, TableDetail::none);
    ASSERT_EQ(names.size, QSizeF(180, 48));
    // With no detail, the node is the header and its 16 margin, and nothing is tinted at 43.
    EXPECT_PRED2(looksLike, names.at(3, 32 + 11), fill); // the margin below the header, no tint
    const QString nameSvg = svgOf(t, TableDetail::none);
    EXPECT_TRUE(hasText(nameSvg, "orders"));
    for (const char* text : {"id", "customer_id", "note", "PK"})
        EXPECT_FALSE(hasText(nameSvg, text)) << text;
}
