#pragma once

// The read-only pane beside the diagram that describes the selected table: its name and column
// count, its colour classification, its columns with their key and constraint badges, its foreign
// keys with their actions, the relationships of other tables that point at it, and its indexes.
//
// The content is laid out once per table, appearance and width into a flat list of drawn items
// (texts, symbols, rounded shapes, dividers); painting walks that list. Tests read the same list.

// moc cannot parse the standard library's concepts; it needs none of these declarations.
#ifndef Q_MOC_RUN
#include "model/DatabaseSchema.h"
#include "ui/SidePane.h"
#endif

#include <QColor>
#include <QFont>
#include <QMarginsF>
#include <QRectF>

class QPushButton;
#include <string>
#include <vector>

namespace ketterly {

// One drawn element of the sheet, in the sheet's coordinates.
struct SheetItem {
    enum class Kind {
        text,        // one line, elided to its rect
        wrappedText, // wrapped over as many lines as the rect holds
        symbol,
        roundedRect, // filled
        badge,       // a constraint badge: its tag in `fill`, its text in `color`
        circle,      // filled, outlined with `stroke`
        shadow,      // the soft shadow under a card
        line,        // a divider
        area,        // not drawn: the extent of a card row
    };
    // What the item shows, for the views' tests and accessibility.
    enum class Role {
        none,
        tableName,
        columnCount,
        sectionDivider,
        sectionTitle,
        classificationName,
        classificationDescription,
        card,
        row, // the whole area of one card row (not drawn)
        rowIcon,
        rowText, // a text of a card row other than a badge or tag
        rowDivider,
        badge,   // a constraint badge; `text` is its text
        typeTag, // the text of a column's type tag
    };

    Kind kind = Kind::text;
    Role role = Role::none;
    QRectF rect;
    QColor color; // text, symbol, fill or line colour
    QColor stroke;
    QColor fill;       // a badge's tag
    QMarginsF padding; // between a badge's tag and its text
    double radius = 0;
    QString text;
    QFont font;
    std::string symbol;
};

// The whole content laid out for one width.
struct DetailSheet {
    std::vector<SheetItem> items;
    double height = 0;
};

// One relationship of another table (or of the table itself) that points at the described table.
struct IncomingRelationship {
    std::string fromTable;
    ForeignKeyInfo key;
    bool operator==(const IncomingRelationship&) const = default;
};

// The foreign keys of `schema.tables` whose toTable is exactly `name`, grouped by table in schema
// order, each table's keys in their order.
std::vector<IncomingRelationship> incomingRelationships(std::string_view name, const DatabaseSchema& schema);

DetailSheet layoutDetailSheet(const TableSchema& table, const std::vector<IncomingRelationship>& incoming,
                              Appearance appearance, double width);

class DetailSheetView;

class TableDetailPane : public ui::SidePane {
    Q_OBJECT
  public:
    explicit TableDetailPane(QWidget* parent = nullptr);

    void setTable(const TableSchema& table, const DatabaseSchema& schema);

    // The content as laid out for the current width and appearance.
    const DetailSheet& sheet() const;
    // The header's Focus button.
    QPushButton* focusButton() const { return focusButton_; }

  signals:
    // The user asked to focus the diagram on the table shown.
    void focusRequested();

  protected:
    void appearanceChanged() override;

  private:
    void placeFocusButton();

    DetailSheetView* view_ = nullptr;
    QPushButton* focusButton_ = nullptr;
};

} // namespace ketterly
