/*
 * Lays out and paints the table detail pane. layoutDetailSheet turns a table and the foreign keys
 * that point at it into a DetailSheet, a flat list of positioned SheetItems (texts, symbols,
 * badges, shapes). It does this with SheetBuilder, which moves a y cursor downward through the
 * header, the classification box and one card per list. DetailSheetView stores the content,
 * rebuilds the sheet whenever the width, content or appearance changes, sizes itself to the
 * sheet's height and paints the items in order with paintItem. TableDetailPane hosts that view,
 * places the Focus button beside the header icon after each layout, and skips relayout when the
 * same table is shown again.
 */
#include "shell/TableDetailPane.h"

#include "drawing/SoftShadow.h"
#include "drawing/TableNodePainter.h"
#include "ui/Badge.h"
#include "ui/Fonts.h"
#include "ui/Icons.h"
#include "ui/Palette.h"
#include "ui/SchemaTexts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <functional>

namespace ketterly {

namespace {

using Kind = SheetItem::Kind;
using Role = SheetItem::Role;

constexpr double padding = ui::SidePane::padding; // around the whole content
constexpr double focusButtonRoom = 72;            // kept free in the header for the Focus button
constexpr double sectionSpacing = 20;             // between the header, dividers and sections
constexpr double titleSpacing = 8;                // between a section's title and its body
constexpr double cardRadius = ui::SidePane::cardRadius;
// Card row metrics: padding inside a row, the icon's size and the frame it is centred in, the gap
// before the texts, the gap between a row's lines, and how far row dividers are indented.
constexpr double rowPaddingX = 10;
constexpr double rowPaddingY = 8;
constexpr double rowIconSize = 12;
constexpr double rowIconFrame = 20;
constexpr double rowSpacing = 8; // between the icon frame and the texts
constexpr double rowLinesSpacing = 2;
constexpr double rowDividerIndent = 32;

// One element of a horizontal line of a card row: a text, a symbol, or a text on a rounded tag.
struct Piece {
    QString text;
    QFont font;
    QColor color;
    std::string symbol; // when set, the piece is this symbol at `symbolSize`
    double symbolSize = 0;
    QColor fill;        // a tag's background; invalid for plain text
    bool badge = false; // a constraint badge, painted by ui::paintBadge
    double padX = 0;
    double padY = 0;
    double radius = 0;
    // Role given to the item made from this piece; plain texts keep rowText.
    Role role = Role::rowText;
};

// One line of a card row: its pieces and the horizontal gap placed between neighbouring pieces.
struct Line {
    std::vector<Piece> pieces;
    double spacing = 0;
};

// A text with no tag: fill stays an invalid QColor, so layoutLine adds no background for it.
Piece plain(QString text, QFont font, QColor color) {
    Piece piece;
    piece.text = std::move(text);
    piece.font = std::move(font);
    piece.color = std::move(color);
    return piece;
}

Piece arrow(Appearance appearance) {
    Piece piece;
    piece.symbol = "arrow.right";
    piece.symbolSize = 10;
    piece.color = ui::secondaryTextColor(appearance);
    return piece;
}

// A plain text given a background fill and padding, with a fixed 3-pixel corner radius.
Piece tag(QString text, QFont font, QColor textColor, QColor fill, double padX, double padY, Role role) {
    Piece piece = plain(std::move(text), std::move(font), std::move(textColor));
    piece.fill = std::move(fill);
    piece.padX = padX;
    piece.padY = padY;
    piece.radius = 3;
    piece.role = role;
    return piece;
}

// A badge of a column (or of a unique index) in the detail pane's style.
Piece badge(const QString& text, ui::NamedColor named, Appearance appearance,
            const ui::BadgeStyle& style = ui::BadgeStyle::detail()) {
    // Colours come from ui::badgeColors for the named colour; the style's left and top padding are
    // used on both sides, and the badge flag makes layoutLine emit a single Kind::badge item.
    const ui::BadgeColors colors = ui::badgeColors(style, ui::namedColor(named, appearance), appearance);
    Piece piece = tag(text, style.font, colors.text, colors.fill, style.padding.left(), style.padding.top(),
                      Role::badge);
    piece.badge = true;
    return piece;
}

QFont rowMono() {
    return ui::monospacedFont(12, QFont::Medium);
}

// A symbol is as tall as its size; a text takes the font's line height plus its top and bottom
// padding.
double pieceHeight(const Piece& piece) {
    if (!piece.symbol.empty())
        return piece.symbolSize;
    return QFontMetricsF(piece.font).height() + 2 * piece.padY;
}

// The tallest piece decides the line; an empty line is 0 high.
double lineHeight(const Line& line) {
    double height = 0;
    for (const Piece& piece : line.pieces)
        height = std::max(height, pieceHeight(piece));
    return height;
}

// Builds a DetailSheet from top to bottom: y_ is the cursor, and each method adds items at it and
// moves it below what it added. left_ and right_ are the content edges; right_ never falls below
// padding, so a very narrow width gives zero-width content rather than a negative one.
class SheetBuilder {
  public:
    SheetBuilder(Appearance appearance, double width)
        : appearance_(appearance), left_(padding), right_(std::max(padding, width - padding)) {}

    // The sheet ends one padding below the last content; sheet_ is moved out, leaving it
    // moved-from in the builder.
    DetailSheet finish() {
        sheet_.height = y_ + padding;
        return std::move(sheet_);
    }

    // A 6-pixel colour bar, the name over the column count, and the table icon at the right, all
    // centred on one band.
    void header(const TableSchema& table) {
        const QColor fill = ui::tableFillColor(table.color, appearance_);
        const QFont nameFont = ui::monospacedFont(18, QFont::Bold);
        const QFont countFont = ui::systemFont(12);
        const double nameHeight = QFontMetricsF(nameFont).height();
        const double countHeight = QFontMetricsF(countFont).height();
        const double textsHeight = nameHeight + 2 + countHeight;
        // The band is at least 40 pixels, the bar's height, or the two stacked texts if they are
        // taller.
        const double height = std::max({40.0, textsHeight, 24.0});
        const double top = y_;
        const double centre = top + height / 2;

        add(Kind::roundedRect, Role::none, QRectF(left_, centre - 20, 6, 40), fill).radius = 4;
        const double textLeft = left_ + 6 + 10;
        // The 24-pixel icon sits flush right; placeFocusButton finds it by its symbol name.
        const double iconLeft = right_ - 24;
        // The Focus button lies between the texts and the icon.
        const double textWidth = std::max(0.0, iconLeft - 10 - focusButtonRoom - textLeft);
        const double textTop = centre - textsHeight / 2;
        text(QRectF(textLeft, textTop, textWidth, nameHeight), QString::fromStdString(table.name), nameFont,
             ui::primaryTextColor(appearance_), Role::tableName);
        text(QRectF(textLeft, textTop + nameHeight + 2, textWidth, countHeight), ui::columnCountText(table),
             countFont, ui::secondaryTextColor(appearance_), Role::columnCount);
        add(Kind::symbol, Role::none, QRectF(iconLeft, centre - 12, 24, 24), fill).symbol = "tablecells";
        y_ = top + height;
    }

    // The divider before a section, then the section's title; the body follows at y().
    void beginSection(const QString& title) {
        // The divider sits sectionSpacing below what came before, and the title sectionSpacing
        // below the 1-pixel divider; titles are upper-cased.
        y_ += sectionSpacing;
        add(Kind::line, Role::sectionDivider, QRectF(left_, y_, right_ - left_, 1),
            ui::separatorColor(appearance_));
        y_ += 1 + sectionSpacing;
        const QFont font = ui::systemFont(11, QFont::DemiBold);
        const double height = QFontMetricsF(font).height();
        text(QRectF(left_, y_, right_ - left_, height), title.toUpper(), font,
             ui::secondaryTextColor(appearance_), Role::sectionTitle);
        y_ += height + titleSpacing;
    }

    // A tinted box with the colour dot on the left and the classification name over a wrapped
    // description. The description's height is measured by wrapping it to the text width inside a
    // very tall rectangle, so the box grows with the text; it is at least 24 high plus 10 above
    // and below.
    void classification(const TableSchema& table) {
        const QColor fill = ui::tableFillColor(table.color, appearance_);
        const QFont nameFont = ui::systemFont(13, QFont::DemiBold);
        const QFont descriptionFont = ui::systemFont(11);
        const double inner = 10;
        const double textLeft = left_ + inner + 24 + 12;
        // Kept at least 1 so the wrap measurement always has a positive width.
        const double textWidth = std::max(1.0, right_ - inner - textLeft);
        const double nameHeight = QFontMetricsF(nameFont).height();
        const QString description = ui::classificationDescription(table.color);
        const double descriptionHeight =
            QFontMetricsF(descriptionFont)
                .boundingRect(QRectF(0, 0, textWidth, 1e6), Qt::AlignLeft | Qt::TextWordWrap, description)
                .height();
        const double textsHeight = nameHeight + 2 + descriptionHeight;
        const double contentHeight = std::max(24.0, textsHeight);
        const QRectF box(left_, y_, right_ - left_, inner + contentHeight + inner);
        add(Kind::roundedRect, Role::none, box, ui::withOpacity(fill, 0.15)).radius = cardRadius;
        const double centre = box.center().y();
        // The dot is filled with the table colour and outlined in the table's header colour.
        add(Kind::circle, Role::none, QRectF(left_ + inner, centre - 12, 24, 24), fill).stroke =
            ui::tableHeaderColor(table.color, appearance_);
        const double textTop = centre - textsHeight / 2;
        text(QRectF(textLeft, textTop, textWidth, nameHeight), ui::classificationName(table.color), nameFont,
             ui::primaryTextColor(appearance_), Role::classificationName);
        SheetItem& wrapped = add(Kind::wrappedText, Role::classificationDescription,
                                 QRectF(textLeft, textTop + nameHeight + 2, textWidth, descriptionHeight),
                                 ui::secondaryTextColor(appearance_));
        wrapped.text = description;
        wrapped.font = descriptionFont;
        y_ = box.bottom();
    }

    // Cards: the background goes in first, its height known once every row is placed.
    void beginCard() {
        // Records the shadow's index; the card rect is added right after it, so endCard finds the
        // card at cardShadow_ + 1. Both start 0 high. A second beginCard before endCard would
        // overwrite the saved index.
        cardShadow_ = sheet_.items.size();
        const QRectF top(left_, y_, right_ - left_, 0);
        add(Kind::shadow, Role::none, top, ui::withOpacity(Qt::black, 0.05)).radius = cardRadius;
        add(Kind::roundedRect, Role::card, top, ui::cardColor(appearance_)).radius = cardRadius;
        cardTop_ = y_;
    }

    void row(const std::string& symbol, const QColor& iconColor, const std::vector<Line>& lines, bool last) {
        double linesHeight = 0;
        for (std::size_t i = 0; i < lines.size(); ++i)
            linesHeight += (i ? rowLinesSpacing : 0) + lineHeight(lines[i]);
        const double contentHeight = std::max(rowIconSize, linesHeight);
        const QRectF area(left_, y_, right_ - left_, rowPaddingY + contentHeight + rowPaddingY);
        // An unpainted area that marks the row's bounds.
        add(Kind::area, Role::row, area);
        const double centre = area.center().y();
        // The icon is centred in its 20-pixel frame: (20 - 12) / 2 = 4 pixels in from the row
        // padding.
        add(Kind::symbol, Role::rowIcon,
            QRectF(left_ + rowPaddingX + (rowIconFrame - rowIconSize) / 2, centre - rowIconSize / 2,
                   rowIconSize, rowIconSize),
            iconColor)
            .symbol = symbol;

        const double textLeft = left_ + rowPaddingX + rowIconFrame + rowSpacing;
        const double textRight = right_ - rowPaddingX;
        double top = centre - linesHeight / 2;
        for (const Line& line : lines) {
            layoutLine(line, textLeft, textRight, top);
            top += lineHeight(line) + rowLinesSpacing;
        }
        y_ = area.bottom();
        if (!last) {
            add(Kind::line, Role::rowDivider,
                QRectF(left_ + rowDividerIndent, y_, right_ - left_ - rowDividerIndent, 1),
                ui::separatorColor(appearance_));
            y_ += 1;
        }
    }

    // Gives the shadow and the card the height from cardTop_ to the cursor; a card with no rows
    // stays 0 high.
    void endCard() {
        const double height = y_ - cardTop_;
        sheet_.items[cardShadow_].rect.setHeight(height);
        sheet_.items[cardShadow_ + 1].rect.setHeight(height);
    }

  private:
    // Appends an item and returns it so callers can set kind-specific fields. The reference is
    // valid only until the next add, since emplace_back may reallocate.
    SheetItem& add(Kind kind, Role role, const QRectF& rect, const QColor& color = {}) {
        SheetItem& item = sheet_.items.emplace_back();
        item.kind = kind;
        item.role = role;
        item.rect = rect;
        item.color = color;
        return item;
    }

    // Single-line text, elided at the right to the rect's width.
    void text(const QRectF& rect, const QString& content, const QFont& font, const QColor& color, Role role) {
        SheetItem& item = add(Kind::text, role, rect, color);
        item.text = QFontMetricsF(font).elidedText(content, Qt::ElideRight, rect.width());
        item.font = font;
    }

    // Lays the pieces out left to right, each centred on the line. When they do not fit, the
    // widest texts give up room first (elided), so that short ones like a column after an arrow
    // stay readable.
    void layoutLine(const Line& line, double left, double right, double top) {
        // Measures each piece's natural width, counting tag padding and the gaps in the total.
        // While the total overflows, the widest text still above 0 gives up as much as is needed,
        // or all it has. For example, texts of 120 and 40 around a 10-wide arrow with spacing 4
        // total 178; in 150 pixels the overflow of 28 comes off the 120, leaving 92. Symbols and
        // padding never shrink, so the loop stops when no text is left to cut.
        const double height = lineHeight(line);
        std::vector<double> widths;
        double total = 0;
        for (const Piece& piece : line.pieces) {
            widths.push_back(piece.symbol.empty() ? QFontMetricsF(piece.font).horizontalAdvance(piece.text)
                                                  : piece.symbolSize);
            total += widths.back() + (piece.symbol.empty() ? 2 * piece.padX : 0);
        }
        // Spacing counts between pieces only: n pieces give n - 1 gaps, and an empty line gets
        // none.
        total += line.spacing * static_cast<double>(std::max<std::size_t>(1, line.pieces.size()) - 1);
        for (double overflow = total - (right - left); overflow > 0.01;) {
            std::size_t widest = line.pieces.size();
            for (std::size_t i = 0; i < line.pieces.size(); ++i)
                if (line.pieces[i].symbol.empty() && widths[i] > 0 &&
                    (widest == line.pieces.size() || widths[i] > widths[widest]))
                    widest = i;
            if (widest == line.pieces.size())
                break;
            const double cut = std::min(overflow, widths[widest]);
            widths[widest] -= cut;
            overflow -= cut;
        }

        // Places the pieces left to right, each vertically centred on the line. A text's box is
        // its elided width, capped at its budget, plus padding.
        double x = left;
        for (std::size_t i = 0; i < line.pieces.size(); ++i) {
            const Piece& piece = line.pieces[i];
            const double pieceH = pieceHeight(piece);
            const double pieceTop = top + (height - pieceH) / 2;
            if (!piece.symbol.empty()) {
                add(Kind::symbol, Role::none, QRectF(x, pieceTop, piece.symbolSize, piece.symbolSize),
                    piece.color)
                    .symbol = piece.symbol;
                x += piece.symbolSize + line.spacing;
                continue;
            }
            const QFontMetricsF metrics(piece.font);
            const QString shown = metrics.elidedText(piece.text, Qt::ElideRight, widths[i]);
            const double textWidth = std::min(metrics.horizontalAdvance(shown), widths[i]);
            const QRectF box(x, pieceTop, textWidth + 2 * piece.padX, pieceH);
            x = box.right() + line.spacing;
            // A badge becomes one Kind::badge item that paints its own fill; any other tag gets a
            // separate rounded rect under an inset text item.
            if (piece.badge) {
                SheetItem& item = add(Kind::badge, piece.role, box, piece.color);
                item.fill = piece.fill;
                item.text = shown;
                item.font = piece.font;
                item.padding = QMarginsF(piece.padX, piece.padY, piece.padX, piece.padY);
                continue;
            }
            if (piece.fill.isValid())
                add(Kind::roundedRect, Role::none, box, piece.fill).radius = piece.radius;
            SheetItem& item =
                add(Kind::text, piece.role, box.adjusted(piece.padX, piece.padY, -piece.padX, -piece.padY),
                    piece.color);
            item.text = shown;
            item.font = piece.font;
        }
    }

    Appearance appearance_;
    double left_;
    double right_;
    // Content starts one padding below the top.
    double y_ = padding;
    DetailSheet sheet_;
    // Index of the open card's shadow item; cardTop_ is where that card began.
    std::size_t cardShadow_ = 0;
    double cardTop_ = 0;
};

// One row per column: the name and a type tag on the first line, then a line of constraint badges
// only if any apply. A primary key takes the orange icon even when it is also a foreign key, and
// NOT NULL is left out for primary keys.
void columnRows(SheetBuilder& builder, const TableSchema& table, Appearance appearance) {
    const QColor secondary = ui::secondaryTextColor(appearance);
    const QColor primary = ui::primaryTextColor(appearance);
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        const ColumnSchema& column = table.columns[i];
        const bool isForeignKey = isForeignKeyColumn(table, column.name);
        const QColor iconColor = column.isPrimaryKey ? ui::namedColor(ui::NamedColor::orange, appearance)
                                 : isForeignKey      ? ui::namedColor(ui::NamedColor::purple, appearance)
                                                     : secondary;
        std::vector<Line> lines(1);
        lines[0].spacing = 6;
        lines[0].pieces = {plain(QString::fromStdString(column.name), rowMono(), primary),
                           tag(QString::fromStdString(column.type), ui::monospacedFont(10, QFont::Medium),
                               primary, ui::withOpacity(secondary, 0.15), 4, 1, Role::typeTag)};
        // The constraints in SQL's own words, the same in every language.
        Line badges{{}, 4};
        if (column.isPrimaryKey)
            badges.pieces.push_back(badge(QStringLiteral("PRIMARY KEY"), ui::NamedColor::orange, appearance));
        if (isForeignKey)
            badges.pieces.push_back(badge(QStringLiteral("FOREIGN KEY"), ui::NamedColor::purple, appearance));
        if (column.isNotNull && !column.isPrimaryKey)
            badges.pieces.push_back(badge(QStringLiteral("NOT NULL"), ui::NamedColor::gray, appearance));
        if (column.defaultValue)
            badges.pieces.push_back(
                badge(QStringLiteral("DEFAULT: ") + QString::fromStdString(*column.defaultValue),
                      ui::NamedColor::blue, appearance));
        if (!badges.pieces.empty())
            lines.push_back(std::move(badges));
        // A row knows it is last by its index, so the card's final column gets no divider.
        builder.row(columnIcon(column), iconColor, lines, i + 1 == table.columns.size());
    }
}

// Each key gets two lines: the from column, an arrow and the target table.column in purple, then
// its ON DELETE and ON UPDATE actions in small type.
void foreignKeyRows(SheetBuilder& builder, const TableSchema& table, Appearance appearance) {
    const QColor purple = ui::namedColor(ui::NamedColor::purple, appearance);
    const QColor secondary = ui::secondaryTextColor(appearance);
    const QFont actionFont = ui::systemFont(9);
    for (std::size_t i = 0; i < table.foreignKeys.size(); ++i) {
        const ForeignKeyInfo& key = table.foreignKeys[i];
        Line target{
            {plain(QString::fromStdString(key.fromColumn), rowMono(), ui::primaryTextColor(appearance)),
             arrow(appearance),
             plain(QString::fromStdString(key.toTable + "." + key.toColumn), rowMono(), purple)},
            4};
        // SQL's own words, as the schema declares them.
        Line actions{{plain(QStringLiteral("ON DELETE: ") + ui::foreignKeyActionText(key.onDelete),
                            actionFont, secondary),
                      plain(QStringLiteral("ON UPDATE: ") + ui::foreignKeyActionText(key.onUpdate),
                            actionFont, secondary)},
                     8};
        builder.row("arrow.right.circle.fill", purple, {target, actions}, i + 1 == table.foreignKeys.size());
    }
}

// Each incoming key shows the referencing table.column in teal, an arrow, and the column of this
// table it points at.
void referencedByRows(SheetBuilder& builder, const std::vector<IncomingRelationship>& incoming,
                      Appearance appearance) {
    const QColor teal = ui::namedColor(ui::NamedColor::teal, appearance);
    for (std::size_t i = 0; i < incoming.size(); ++i) {
        const IncomingRelationship& relationship = incoming[i];
        Line line{{plain(QString::fromStdString(relationship.fromTable + "." + relationship.key.fromColumn),
                         rowMono(), teal),
                   arrow(appearance),
                   plain(QString::fromStdString(relationship.key.toColumn), rowMono(),
                         ui::primaryTextColor(appearance))},
                  4};
        builder.row("arrow.left.circle.fill", teal, {line}, i + 1 == incoming.size());
    }
}

// Each index shows its name, with a UNIQUE badge in the unique style when set, above its columns
// joined by commas.
void indexRows(SheetBuilder& builder, const TableSchema& table, Appearance appearance) {
    const QColor blue = ui::namedColor(ui::NamedColor::blue, appearance);
    for (std::size_t i = 0; i < table.indexes.size(); ++i) {
        const IndexInfo& index = table.indexes[i];
        Line name{{plain(QString::fromStdString(index.name), rowMono(), ui::primaryTextColor(appearance))},
                  6};
        if (index.isUnique)
            name.pieces.push_back(badge(QStringLiteral("UNIQUE"), ui::NamedColor::orange, appearance,
                                        ui::BadgeStyle::unique()));
        QStringList columns;
        for (const std::string& column : index.columns)
            columns << QString::fromStdString(column);
        Line columnsLine{{plain(TableDetailPane::tr("Columns: %1").arg(columns.join(QStringLiteral(", "))),
                                ui::systemFont(10), ui::secondaryTextColor(appearance))},
                         0};
        builder.row("list.bullet.indent", blue, {name, columnsLine}, i + 1 == table.indexes.size());
    }
}

// Draws one item by its kind; area items only mark a row's bounds and draw nothing. A shadow is
// drawn from its rect moved one pixel down.
void paintItem(QPainter& painter, const SheetItem& item) {
    switch (item.kind) {
    case Kind::area:
        return;
    case Kind::text:
        painter.setFont(item.font);
        painter.setPen(item.color);
        painter.drawText(item.rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, item.text);
        return;
    case Kind::wrappedText:
        painter.setFont(item.font);
        painter.setPen(item.color);
        painter.drawText(item.rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, item.text);
        return;
    case Kind::symbol:
        ui::drawSymbol(painter, item.symbol, item.rect, item.color);
        return;
    case Kind::badge:
        ui::paintBadge(painter, item.rect, ui::BadgeStyle{item.font, item.padding}, {item.fill, item.color},
                       item.text);
        return;
    case Kind::roundedRect:
        painter.setPen(Qt::NoPen);
        painter.setBrush(item.color);
        painter.drawRoundedRect(item.rect, item.radius, item.radius);
        return;
    case Kind::circle:
        painter.setPen(QPen(item.stroke, 2));
        painter.setBrush(item.color);
        painter.drawEllipse(item.rect);
        return;
    case Kind::shadow:
        canvas::paintSoftShadow(painter, item.rect.translated(0, 1), item.radius, 2, item.color, item.rect);
        return;
    case Kind::line:
        painter.fillRect(item.rect, item.color);
        return;
    }
}

} // namespace

// Collects every foreign key in any table whose target is this table, matched by name, in schema
// order; a table that references itself appears here too.
std::vector<IncomingRelationship> incomingRelationships(std::string_view name, const DatabaseSchema& schema) {
    std::vector<IncomingRelationship> result;
    for (const TableSchema& table : schema.tables)
        for (const ForeignKeyInfo& key : table.foreignKeys)
            if (key.toTable == name)
                result.push_back({table.name, key});
    return result;
}

// The header and classification always appear, as does the Columns card even when there are no
// columns; foreign keys, incoming references and indexes get a card only when they are non-empty.
DetailSheet layoutDetailSheet(const TableSchema& table, const std::vector<IncomingRelationship>& incoming,
                              Appearance appearance, double width) {
    SheetBuilder builder(appearance, width);
    builder.header(table);
    builder.beginSection(TableDetailPane::tr("Classification"));
    builder.classification(table);

    // A card per list: rows know they are last by their position, so equal ids cannot drop a divider.
    const auto card = [&](const QString& title, auto&& rows) {
        builder.beginSection(title);
        builder.beginCard();
        rows();
        builder.endCard();
    };
    card(TableDetailPane::tr("Columns"), [&] { columnRows(builder, table, appearance); });
    if (!table.foreignKeys.empty())
        card(TableDetailPane::tr("Foreign Keys"), [&] { foreignKeyRows(builder, table, appearance); });
    if (!incoming.empty())
        card(TableDetailPane::tr("Referenced By"), [&] { referencedByRows(builder, incoming, appearance); });
    if (!table.indexes.empty())
        card(TableDetailPane::tr("Indexes"), [&] { indexRows(builder, table, appearance); });
    return builder.finish();
}

// The painted content inside the scroll area: laid out again when the width, the table or the
// appearance changes, as tall as its content.
class DetailSheetView : public QWidget {
  public:
    explicit DetailSheetView(QWidget* parent) : QWidget(parent) {}

    // Stores the content, marks that there is some, and lays it out at once.
    void setContent(TableSchema table, std::vector<IncomingRelationship> incoming) {
        table_ = std::move(table);
        incoming_ = std::move(incoming);
        hasContent_ = true;
        relayout();
    }

    // Whether it shows this content already; the table's place, which the sheet does not show, aside.
    bool shows(const TableSchema& table, const std::vector<IncomingRelationship>& incoming) const {
        // The stored position is copied into a copy of the new table, so the equality check covers
        // every other field: a table that was only moved on the diagram counts as already shown.
        if (!hasContent_ || table.id != table_.id || incoming != incoming_)
            return false;
        TableSchema placed = table;
        placed.position = table_.position;
        return placed == table_;
    }

    void setAppearance(Appearance appearance) {
        appearance_ = appearance;
        relayout();
    }

    // Rebuilds the whole sheet at the current width and makes the widget at least as tall as the
    // sheet, rounded up, so the scroll area can scroll it. It then refreshes the accessible text
    // and repaints, and lets the pane reposition its button.
    void relayout() {
        sheet_ = layoutDetailSheet(table_, incoming_, appearance_, width());
        setMinimumHeight(static_cast<int>(std::ceil(sheet_.height)));
        setAccessibleDescription(describe());
        update();
        if (laidOut)
            laidOut();
    }

    std::function<void()> laidOut; // called after each layout of the content

    const DetailSheet& sheet() const { return sheet_; }

  protected:
    // Only a width change triggers relayout, since the sheet depends on width and not height;
    // lastWidth_ starts at -1, so the first resize always lays out.
    void resizeEvent(QResizeEvent*) override {
        if (std::abs(lastWidth_ - width()) > 0) {
            lastWidth_ = width();
            relayout();
        }
    }

    // Fills with the side pane colour, then paints the items in list order, so earlier items such
    // as a card's shadow and background lie under its rows.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), ui::sidePaneColor(appearance_));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        for (const SheetItem& item : sheet_.items)
            paintItem(painter, item);
    }

  private:
    // The texts in reading order, for screen readers.
    QString describe() const {
        // Items are in layout order, so their non-empty texts read top to bottom; shapes, areas
        // and symbols have no text and are skipped.
        QStringList texts;
        for (const SheetItem& item : sheet_.items)
            if (!item.text.isEmpty())
                texts << item.text;
        return texts.join(QLatin1Char('\n'));
    }

    TableSchema table_;
    std::vector<IncomingRelationship> incoming_;
    bool hasContent_ = false;
    Appearance appearance_ = Appearance::light;
    DetailSheet sheet_;
    int lastWidth_ = -1;
};

// The Focus button is a child of the sheet view, so it moves with the content; placeFocusButton
// positions it after every layout, and the first layout comes from setAppearance.
TableDetailPane::TableDetailPane(QWidget* parent) : ui::SidePane(tr("Table details"), parent) {
    view_ = new DetailSheetView(this);
    setWidget(view_);
    focusButton_ = new QPushButton(tr("Focus"), view_);
    focusButton_->setToolTip(tr("Show Only This Table and Its Neighbours (F)"));
    connect(focusButton_, &QPushButton::clicked, this, &TableDetailPane::focusRequested);
    view_->laidOut = [this] { placeFocusButton(); };
    view_->setAppearance(appearance());
}

// Beside the header's icon, centred on it.
void TableDetailPane::placeFocusButton() {
    // Finds the header's tablecells icon, which is the first such symbol because the header is
    // laid out first. It puts the button 6 pixels left of the icon, caps its width at the room the
    // header keeps free, and centres it on the icon's middle. With no such item the button stays
    // where it was.
    for (const SheetItem& item : view_->sheet().items)
        if (item.kind == Kind::symbol && item.symbol == "tablecells") {
            const QSize size = focusButton_->sizeHint();
            const int width = std::min(size.width(), static_cast<int>(focusButtonRoom));
            focusButton_->setGeometry(static_cast<int>(item.rect.left()) - 6 - width,
                                      static_cast<int>(item.rect.center().y() - size.height() / 2.0), width,
                                      size.height());
            return;
        }
}

void TableDetailPane::setTable(const TableSchema& table, const DatabaseSchema& schema) {
    // Incoming references are recomputed from the whole schema each time, since another table's
    // keys can change what this pane lists.
    std::vector<IncomingRelationship> incoming = incomingRelationships(table.name, schema);
    // The table as described already (a reload that left it as it was): the pane stays as it is,
    // scrolled where it was, instead of laying its texts out again.
    if (view_->shows(table, incoming))
        return;
    // Only new content resets the scroll position.
    view_->setContent(table, std::move(incoming));
    scrollToTop();
}

const DetailSheet& TableDetailPane::sheet() const {
    return view_->sheet();
}

void TableDetailPane::appearanceChanged() {
    // Relays the sheet out, because colours are baked into the items at layout time.
    view_->setAppearance(appearance());
}

} // namespace ketterly
