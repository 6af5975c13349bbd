/*
 * Shows one table row as a side-pane form with one field per column, and writes the values of
 * later rows of the same table into the widgets already built. RecordFormView::setRecord chooses
 * between two paths: rebuild makes the whole pane through PaneBuilder and FormBuilder::fieldList,
 * and showRow hands each column's new value to FormBuilder::update. Each field's FieldWidgets sits
 * in Shown in column order. It keeps the value line, the presentation and its shape, the labels
 * and text area that a rewrite sets, and the foreign-key follow button with its target. update
 * first tries rewrite, and swaps in a fresh presentation when the shape or date line differs. It
 * then keeps, replaces or drops the follow button by comparing targets, and a click on that button
 * emits navigateToForeignKey.
 */
#include "data/views/RecordFormView.h"

#include "data/views/SidePaneWidgets.h"
#include "data/views/UserCharacters.h"
#include "data/views/ValueFormatting.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"

namespace ketterly {

using namespace views;

namespace {

// A text longer than this, or with a line feed, gets a box of its own that scrolls.
constexpr qsizetype longestInlineText = 200;

// Declared types are compared in upper case, so "bool" and "Boolean" both match "BOOL".
QString upperType(const ColumnSchema& column) {
    return QString::fromStdString(column.type).toUpper();
}

// True when any needle occurs anywhere in the text, so "BIGINT" matches "INT"; an empty list gives
// false.
bool containsAny(const QString& text, std::initializer_list<const char*> needles) {
    for (const char* needle : needles)
        if (text.contains(QLatin1String(needle)))
            return true;
    return false;
}

// How a value is presented; a value of the same shape as the one before it in a field is written
// into the widgets already there.
enum class ValueShape { integer, boolean, real, text, boxedText, blob, null };

// rewrite compares this shape with the one stored when the widgets were made, so it must split
// values the way the presentation code does: integers by a BOOL type, texts by a line feed or more
// than 200 user characters.
ValueShape shapeOf(const ColumnSchema& column, const DatabaseValue& value) {
    switch (value.kind()) {
    case DatabaseValue::Kind::integer:
        // An integer in a column whose type names BOOL is a boolean whatever its value, so 2 in a
        // "BOOLEAN" column shows as Yes.
        return upperType(column).contains(QLatin1String("BOOL")) ? ValueShape::boolean : ValueShape::integer;
    case DatabaseValue::Kind::real:
        return ValueShape::real;
    case DatabaseValue::Kind::text: {
        const QString text = QString::fromUtf8(*value.asText());
        // A 150-character text with no line feed stays inline; a 201-character text, or "a\nb",
        // goes into a box.
        return text.contains(QLatin1Char('\n')) || userCharacterCount(text) > longestInlineText
                   ? ValueShape::boxedText
                   : ValueShape::text;
    }
    case DatabaseValue::Kind::blob:
        return ValueShape::blob;
    case DatabaseValue::Kind::null:
        break;
    }
    return ValueShape::null;
}

} // namespace

// The widgets of one field's value line that the next value may be written into.
struct RecordFormView::FieldWidgets {
    // The layout that holds the presentation and, after it, any follow button; update swaps the
    // presentation in place within it.
    QHBoxLayout* valueLine = nullptr;
    // The widget that shows the value, replaced when the next value's shape cannot be written into
    // it.
    QWidget* presentation = nullptr;
    // The shape the presentation was made for; rewrite reuses the widgets only for a next value of
    // this shape.
    ValueShape shape = ValueShape::null;
    PaneLabel* number = nullptr;   // an integer's or a real's text
    PaneLabel* dateHint = nullptr; // an integer's time, or a text's date
    // The inline area of a short text; it stays null for boxed text, which is always made anew.
    TextArea* text = nullptr;
    // The follow-key button, or null when the field has none; it is kept across presentation
    // swaps.
    QWidget* follow = nullptr;
    // The integer the follow button leads to; update compares the next value's target with it to
    // keep, replace or drop the button.
    std::optional<std::int64_t> target;
};

// What the pane keeps after a rebuild: the title label, retitled for each row, and one
// FieldWidgets per column in the order of table_.columns, which showRow indexes by.
struct RecordFormView::Shown {
    PaneLabel* title = nullptr;
    std::vector<FieldWidgets> fields;
};

namespace {

// Builds and rewrites field widgets, holding only the form and an appearance, so a throwaway
// builder is made for each rebuild or showRow.
class FormBuilder {
  public:
    using FieldWidgets = RecordFormView::FieldWidgets;

    FormBuilder(RecordFormView& form, Appearance appearance) : form_(form), appearance_(appearance) {}

    QWidget* fieldList(const TableSchema& table, const TableRow& row, std::vector<FieldWidgets>& fields) {
        auto* list = card(appearance_, QStringLiteral("fieldList"));
        auto* stack = vbox(list, 0);
        // assign resets every entry, dropping pointers from an earlier list, and sizes fields so
        // that field fills fields[i] for column i; a table with no columns gives an empty card.
        fields.assign(table.columns.size(), FieldWidgets{});
        for (std::size_t i = 0; i < table.columns.size(); ++i) {
            stack->addWidget(field(table, table.columns[i], row.value(table.columns[i].name), fields[i]));
            // Rows know they are last by their position: equal ids cannot drop a divider.
            if (i + 1 < table.columns.size())
                stack->addWidget(divider(appearance_, 12));
        }
        return list;
    }

    // Shows `value` in a field made for the same column: in the widgets it has when the value is
    // of the same shape, else in a new presentation; the follow button follows the value.
    void update(const TableSchema& table, const ColumnSchema& column, const DatabaseValue& value,
                FieldWidgets& widgets) {
        // When rewrite fails only the presentation is replaced; the follow button and its target
        // carry into the fresh record, so the check below compares against the button on screen.
        if (!rewrite(column, value, widgets)) {
            FieldWidgets fresh;
            fresh.valueLine = widgets.valueLine;
            fresh.follow = widgets.follow;
            fresh.target = widgets.target;
            fresh.presentation = presentation(column, value, fresh);
            // replaceWidget hands back the layout item that held the old widget; deleting that
            // item does not delete the widget, so the old presentation is deleted separately.
            delete widgets.valueLine->replaceWidget(widgets.presentation, fresh.presentation);
            delete widgets.presentation;
            widgets = fresh;
        }
        // A target exists only for a foreign-key column whose value referencedValue reads as an
        // integer; a NULL in a key column gives none and so removes the button.
        const std::optional<ForeignKeyInfo> key = foreignKeyForColumn(table, column.name);
        const std::optional<std::int64_t> target = key ? referencedValue(value) : std::nullopt;
        // An equal target, including both empty, keeps the present button, whose tooltip and click
        // already name it.
        if (target == widgets.target)
            return;
        // The button captures its target when made, so a changed target needs a new button rather
        // than an edit.
        delete widgets.follow;
        widgets.follow = nullptr;
        widgets.target = target;
        if (target) {
            // Appended to the value line, it lands after the presentation, as field places it.
            widgets.follow = followButton(*key, *target);
            widgets.valueLine->addWidget(widgets.follow, 0, Qt::AlignVCenter);
        }
    }

  private:
    // These colours follow the appearance given at construction, so a change of appearance needs a
    // new builder.
    QColor primary() const { return ui::primaryTextColor(appearance_); }
    QColor secondary() const { return ui::secondaryTextColor(appearance_); }
    QColor named(ui::NamedColor color) const { return ui::namedColor(color, appearance_); }

    // Fills `widgets` with the parts of the value line that update will later write into or swap.
    QWidget* field(const TableSchema& table, const ColumnSchema& column, const DatabaseValue& value,
                   FieldWidgets& widgets) {
        auto* field = new QWidget;
        field->setObjectName(QStringLiteral("field"));
        field->setProperty("column", QString::fromStdString(column.name));
        auto* stack = vbox(field, 6);
        stack->setContentsMargins(12, 10, 12, 10);
        // Looked up once, so the FK badge and the follow button below rest on the same lookup.
        const std::optional<ForeignKeyInfo> key = foreignKeyForColumn(table, column.name);

        auto* nameLine = hbox(nullptr, 6);
        nameLine->addWidget(new SymbolView(columnIcon(column), 11, typeColor(column, appearance_)), 0,
                            Qt::AlignVCenter);
        auto* name = new PaneLabel(QString::fromStdString(column.name),
                                   ui::monospacedFont(12, QFont::DemiBold), primary());
        name->setObjectName(QStringLiteral("fieldName"));
        name->setElided();
        nameLine->addWidget(name, 1, Qt::AlignVCenter);
        auto* type =
            new BadgeLabel(QString::fromStdString(column.type), ui::BadgeStyle::record(QFont::Medium),
                           {ui::withOpacity(secondary(), 0.15), primary()});
        type->setObjectName(QStringLiteral("typeBadge"));
        type->setElided();
        nameLine->addWidget(type, 0, Qt::AlignVCenter);
        // SQL's own abbreviations, the same in every language.
        if (column.isPrimaryKey)
            nameLine->addWidget(
                badge(QStringLiteral("primaryKeyBadge"), QStringLiteral("PK"), ui::NamedColor::orange), 0,
                Qt::AlignVCenter);
        if (key)
            nameLine->addWidget(
                badge(QStringLiteral("foreignKeyBadge"), QStringLiteral("FK"), ui::NamedColor::blue), 0,
                Qt::AlignVCenter);
        stack->addLayout(nameLine);

        // The value line has no owner until stack->addLayout adopts it.
        auto* valueLine = hbox(nullptr, 8);
        widgets.valueLine = valueLine;
        // valueLine is stored first, since update later finds the presentation within it.
        widgets.presentation = presentation(column, value, widgets);
        valueLine->addWidget(widgets.presentation, 1, Qt::AlignVCenter);
        // Without an integer target no button is made and follow stays null, which update reads as
        // no button.
        if (key)
            if (const auto target = referencedValue(value)) {
                widgets.target = target;
                widgets.follow = followButton(*key, *target);
                valueLine->addWidget(widgets.follow, 0, Qt::AlignVCenter);
            }
        stack->addLayout(valueLine);
        return field;
    }

    // Badges use the bold record style, with colours derived from the named colour; used for PK
    // and FK.
    BadgeLabel* badge(const QString& role, const QString& text, ui::NamedColor color) {
        const ui::BadgeStyle style = ui::BadgeStyle::record(QFont::Bold);
        auto* label = new BadgeLabel(text, style, ui::badgeColors(style, named(color), appearance_));
        label->setObjectName(role);
        return label;
    }

    // Every value frame shares the object name valueBox and a 6-point radius without shadow.
    RoundedBox* box(const QColor& fill) {
        auto* box = new RoundedBox(fill, 6, false);
        box->setObjectName(QStringLiteral("valueBox"));
        return box;
    }

    // Writes `value` into the widgets of a presentation of its shape; false when there are none,
    // or they lack (or have) a date line the value has not (or has).
    static bool rewrite(const ColumnSchema& column, const DatabaseValue& value, FieldWidgets& widgets) {
        // A 201-character text after a 150-character one is boxedText against text, so this gives
        // false and the field is remade.
        const ValueShape shape = shapeOf(column, value);
        if (shape != widgets.shape)
            return false;
        switch (shape) {
        case ValueShape::integer: {
            const auto moment = dateValue(value);
            // An integer read as a date after one that was not finds no hint label, so the frame
            // is remade rather than left without its date.
            if (moment.has_value() != (widgets.dateHint != nullptr))
                return false;
            // number is set for every integer of this shape, because booleans form their own shape
            // and never get here.
            widgets.number->setText(formatInteger(*value.asInteger()));
            if (moment)
                widgets.dateHint->setText(formatDateTime(*moment));
            return true;
        }
        case ValueShape::real:
            widgets.number->setText(formatRecordReal(*value.asReal()));
            return true;
        case ValueShape::text: {
            const auto moment = dateValue(value);
            if (moment.has_value() != (widgets.dateHint != nullptr))
                return false;
            widgets.text->setText(QString::fromUtf8(*value.asText()));
            if (moment)
                widgets.dateHint->setText(formatDateTime(*moment));
            return true;
        }
        // A NULL after a NULL leaves the fixed "NULL" label as it is.
        case ValueShape::null:
            return true;
        // These presentations keep no pointers to write into, so they are always made anew.
        case ValueShape::boolean:
        case ValueShape::boxedText:
        case ValueShape::blob:
            break;
        }
        return false;
    }

    // The pointers are cleared before building so those the new presentation does not set stay
    // null; rewrite takes a null dateHint to mean no date line.
    QWidget* presentation(const ColumnSchema& column, const DatabaseValue& value, FieldWidgets& widgets) {
        widgets.shape = shapeOf(column, value);
        widgets.number = widgets.dateHint = nullptr;
        widgets.text = nullptr;
        // The faint fill shared by integer, real, text and NULL frames; blobs get a purple tint
        // instead.
        const QColor quiet = ui::withOpacity(secondary(), 0.05);
        // Switches on the value's kind rather than on shapeOf: booleans go with integers and boxed
        // texts with texts, and the helpers split them again.
        switch (value.kind()) {
        case DatabaseValue::Kind::integer:
            return integerPresentation(column, *value.asInteger(), quiet, widgets);
        case DatabaseValue::Kind::real: {
            auto* frame = box(quiet);
            auto* line = hbox(frame, 8);
            line->setContentsMargins(8, 8, 8, 8);
            auto* number = new PaneLabel(formatRecordReal(*value.asReal()), ui::monospacedFont(13),
                                         numberColor(appearance_));
            number->setObjectName(QStringLiteral("realValue"));
            number->setSelectable();
            number->setElided();
            widgets.number = number;
            line->addWidget(number);
            line->addStretch(1);
            return frame;
        }
        case DatabaseValue::Kind::text:
            return textPresentation(QString::fromUtf8(*value.asText()), value, quiet, widgets);
        case DatabaseValue::Kind::blob:
            return blobPresentation(*value.asBlob());
        case DatabaseValue::Kind::null:
            break;
        }
        // Reached only for NULL, whose label never changes and so needs no pointer in widgets.
        auto* frame = box(quiet);
        auto* line = hbox(frame, 8);
        line->setContentsMargins(8, 8, 8, 8);
        QFont font = ui::monospacedFont(12);
        font.setItalic(true);
        auto* null = new PaneLabel(QStringLiteral("NULL"), // SQL's word, the same in every language
                                   font, ui::withOpacity(secondary(), 0.6));
        null->setObjectName(QStringLiteral("nullValue"));
        line->addWidget(null);
        line->addStretch(1);
        return frame;
    }

    // A boolean gets an icon and Yes or No with no number pointer; any other integer gets a
    // selectable number. Either adds a date hint when dateValue reads the integer as a moment.
    QWidget* integerPresentation(const ColumnSchema& column, std::int64_t integer, const QColor& fill,
                                 FieldWidgets& widgets) {
        auto* frame = box(fill);
        auto* line = hbox(frame, 8);
        line->setContentsMargins(8, 8, 8, 8);
        if (upperType(column).contains(QLatin1String("BOOL"))) {
            const bool yes = integer != 0;
            auto* icon = new SymbolView(yes ? "checkmark.circle.fill" : "circle", 12,
                                        yes ? named(ui::NamedColor::green) : secondary());
            icon->setObjectName(QStringLiteral("booleanIcon"));
            line->addWidget(icon, 0, Qt::AlignVCenter);
            auto* text = new PaneLabel(yes ? RecordFormView::tr("Yes") : RecordFormView::tr("No"),
                                       ui::systemFont(12, QFont::Medium), primary());
            text->setObjectName(QStringLiteral("booleanValue"));
            line->addWidget(text, 0, Qt::AlignVCenter);
        } else {
            auto* number =
                new PaneLabel(formatInteger(integer), ui::monospacedFont(13), numberColor(appearance_));
            number->setObjectName(QStringLiteral("integerValue"));
            number->setSelectable();
            number->setElided();
            widgets.number = number;
            line->addWidget(number, 0, Qt::AlignVCenter);
        }
        line->addStretch(1);
        // The integer is wrapped back into a DatabaseValue for dateValue; rewrite makes the same
        // call on the next value to know whether the hint is still needed.
        if (const auto moment = dateValue(DatabaseValue::integer(integer))) {
            auto* hint = new PaneLabel(formatDateTime(*moment), ui::systemFont(10), secondary());
            hint->setObjectName(QStringLiteral("dateHint"));
            hint->setElided();
            widgets.dateHint = hint;
            line->addWidget(hint, 0, Qt::AlignVCenter);
        }
        return frame;
    }

    // A date line, when dateValue reads the text as one, sits above the text; a short text goes
    // into an inline area kept in widgets.text, a long or multi-line one into a scrolling box that
    // is not kept.
    QWidget* textPresentation(const QString& text, const DatabaseValue& value, const QColor& fill,
                              FieldWidgets& widgets) {
        auto* frame = box(fill);
        auto* stack = vbox(frame, 4);
        stack->setContentsMargins(8, 8, 8, 8);
        if (const auto moment = dateValue(value)) {
            auto* dateLine = hbox(nullptr, 6);
            dateLine->setContentsMargins(0, 0, 0, 4);
            dateLine->addWidget(new SymbolView("calendar", 11, secondary()), 0, Qt::AlignVCenter);
            auto* date = new PaneLabel(formatDateTime(*moment), ui::systemFont(12), primary());
            date->setObjectName(QStringLiteral("textDate"));
            date->setElided();
            widgets.dateHint = date;
            dateLine->addWidget(date, 0, Qt::AlignVCenter);
            dateLine->addStretch(1);
            stack->addLayout(dateLine);
        }
        // The same test as shapeOf, so the stored shape and the widgets made agree.
        const bool boxed = text.contains(QLatin1Char('\n')) || userCharacterCount(text) > longestInlineText;
        if (!boxed) {
            auto* area = new TextArea(text, ui::systemFont(12), primary(), 0, QWIDGETSIZE_MAX, true);
            area->setObjectName(QStringLiteral("textValue"));
            stack->addWidget(area);
            widgets.text = area;
            return frame;
        }
        // The box's own padding counts toward its height of 80 to 200.
        auto* well = new RoundedBox(wellBackground(appearance_), 6, false);
        well->setObjectName(QStringLiteral("textBox"));
        auto* inner = vbox(well, 0);
        inner->setContentsMargins(8, 8, 8, 8);
        // With 8 points of margin above and below, the area's limits are 80 - 16 = 64 and 200 - 16
        // = 184.
        auto* area = new TextArea(text, ui::systemFont(12), primary(), 80 - 16, 200 - 16, true);
        area->setObjectName(QStringLiteral("textValue"));
        inner->addWidget(area);
        stack->addWidget(well);
        // When the area shows only the start of the text, a note says how much of it is shown.
        if (area->isCut())
            stack->addWidget(cutNote(text));
        return frame;
    }

    // The total counts the user characters of the whole text given, not of the part the area
    // shows.
    PaneLabel* cutNote(const QString& text) {
        auto* note =
            new PaneLabel(RecordFormView::tr("Showing the first %1 of %2 characters.")
                              .arg(formatInteger(longestShownText), formatInteger(userCharacterCount(text))),
                          ui::systemFont(10), secondary());
        note->setObjectName(QStringLiteral("cutNote"));
        note->setWordWrap(true);
        return note;
    }

    // Shows a header with the byte count, then the bytes as hexBytes writes them in a wrapping,
    // selectable label.
    QWidget* blobPresentation(const DatabaseValue::Blob& blob) {
        const QColor purple = named(ui::NamedColor::purple);
        auto* frame = box(ui::withOpacity(purple, 0.05));
        auto* stack = vbox(frame, 6);
        stack->setContentsMargins(8, 8, 8, 8);
        auto* title = hbox(nullptr, 6);
        title->addWidget(new SymbolView("doc.fill", 12, purple), 0, Qt::AlignVCenter);
        title->addWidget(
            new PaneLabel(RecordFormView::tr("Binary Data"), ui::systemFont(12, QFont::Medium), primary()), 0,
            Qt::AlignVCenter);
        title->addStretch(1);
        // The cast to qlonglong selects arg's integer overload for the byte count.
        auto* count =
            new PaneLabel(RecordFormView::tr("%1 bytes").arg(static_cast<qlonglong>(blob.byteCount)),
                          ui::systemFont(11), secondary());
        count->setObjectName(QStringLiteral("byteCount"));
        title->addWidget(count, 0, Qt::AlignVCenter);
        stack->addLayout(title);
        auto* bytes = new PaneLabel(hexBytes(blob), ui::monospacedFont(10), secondary());
        bytes->setObjectName(QStringLiteral("hexBytes"));
        bytes->setWordWrap(true);
        bytes->setSelectable();
        stack->addWidget(bytes);
        return frame;
    }

    // A filled row button naming the referenced table; its tooltip and accessible name give table,
    // column and value, such as "Go to users.id = 42".
    QWidget* followButton(const ForeignKeyInfo& key, std::int64_t target) {
        const QColor blue = named(ui::NamedColor::blue);
        auto* button = new RowButton(ui::withOpacity(blue, 0.1), 6);
        button->setObjectName(QStringLiteral("followKeyButton"));
        button->row()->setContentsMargins(8, 6, 8, 6);
        button->row()->setSpacing(4);
        button->add(new SymbolView("arrow.right.circle.fill", 14, blue));
        auto* name = button->add(
            new PaneLabel(QString::fromStdString(key.toTable), ui::systemFont(10, QFont::Medium), blue));
        name->setObjectName(QStringLiteral("followTable"));
        name->setElided();
        const QString table = QString::fromStdString(key.toTable);
        const QString column = QString::fromStdString(key.toColumn);
        const QString tip = RecordFormView::tr("Go to %1.%2 = %3")
                                .arg(table, column, QString::number(static_cast<qlonglong>(target)));
        // A tooltip that looks like markup is shown as rich text: the names are escaped inside
        // one that always is, so that they read as written.
        button->setToolTip(QStringLiteral("<p style=\"white-space:pre\">%1</p>").arg(tip.toHtmlEscaped()));
        // The accessible name takes the unescaped text, since it is not read as markup.
        button->setAccessibleName(tip);
        // The lambda copies the form pointer and the names rather than referring to the builder, a
        // temporary that is gone before any click.
        RecordFormView* form = &form_;
        // With form as the context object, the connection ends when the form is destroyed.
        QObject::connect(button, &QAbstractButton::clicked, form, [form, table, column, target] {
            emit form->navigateToForeignKey(table, column, target);
        });
        return button;
    }

    RecordFormView& form_;
    Appearance appearance_;
};

} // namespace

// Checks run in order and the first match wins. A primary key is orange whatever its type, and
// "BIGINT" is a number. "DATETIME" holds no INT, so it reaches the date test.
QColor typeColor(const ColumnSchema& column, Appearance appearance) {
    const QString type = upperType(column);
    if (column.isPrimaryKey)
        return ui::namedColor(ui::NamedColor::orange, appearance);
    if (containsAny(type, {"INT", "REAL", "FLOAT", "DOUBLE"}))
        return numberColor(appearance);
    if (type.contains(QLatin1String("BLOB")))
        return ui::namedColor(ui::NamedColor::purple, appearance);
    if (containsAny(type, {"DATE", "TIME"}))
        return ui::namedColor(ui::NamedColor::green, appearance);
    if (type.contains(QLatin1String("BOOL")))
        return ui::namedColor(ui::NamedColor::teal, appearance);
    return ui::secondaryTextColor(appearance);
}

// Builds a form from the default table and row straight away, so the pane has content and shown_
// is set before the first record.
RecordFormView::RecordFormView(QWidget* parent) : ui::SidePane(tr("Record"), parent) {
    rebuild();
}

RecordFormView::~RecordFormView() = default;

// row_ is stored first, because both showRow and rebuild read it.
void RecordFormView::setRecord(const TableSchema& table, const TableRow& row) {
    row_ = row;
    // Moving from row to row of one table writes the new values into the fields already there.
    if (shown_ && table == table_) {
        // This relies on shown_ having been built from table_, so that its fields line up with
        // table_.columns by index.
        showRow();
    } else {
        table_ = table;
        // A different table, or nothing shown yet, rebuilds everything for the new table's
        // columns.
        rebuild();
    }
    // Each new record, whether rewritten or rebuilt, starts at the top of the pane.
    scrollToTop();
}

// The title label gets the object name recordTitle so that it can be found once the content is
// set; the field list fills the new Shown's fields.
void RecordFormView::rebuild() {
    PaneBuilder pane(appearance());
    pane.header("doc.text", recordTitle(), QStringLiteral("recordTitle"), QString::fromStdString(table_.name),
                QStringLiteral("tableName"));
    pane.addDivider();
    auto shown = std::make_unique<Shown>();
    pane.add(FormBuilder(*this, pane.appearance()).fieldList(table_, row_, shown->fields));
    setWidget(pane.finish());
    // Found through widget() after setWidget, by the object name given in header.
    shown->title = widget()->findChild<PaneLabel*>(QStringLiteral("recordTitle"));
    // shown_ is replaced only after the new content is set, so the pointers it holds belong to the
    // widgets now shown.
    shown_ = std::move(shown);
}

// Retitles the pane, then updates each field in column order through a builder using the form's
// current appearance.
void RecordFormView::showRow() {
    shown_->title->setText(recordTitle());
    FormBuilder builder(*this, appearance());
    for (std::size_t i = 0; i < table_.columns.size(); ++i)
        builder.update(table_, table_.columns[i], row_.value(table_.columns[i].name), shown_->fields[i]);
}

// Numbered by the row's id, so id 42 gives "Record #42"; the cast selects arg's integer overload.
QString RecordFormView::recordTitle() const {
    return tr("Record #%1").arg(static_cast<qlonglong>(row_.id));
}

} // namespace ketterly
