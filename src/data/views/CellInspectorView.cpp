/*
 * Builds the side pane that shows one table cell in detail and copies its value. setCell stores
 * its own copies of the table, row and column name, and rebuild throws away every widget and makes
 * them again through PaneBuilder and the file-local InspectorBuilder; appearanceChanged also calls
 * rebuild. The copy status lives in members rather than in the label, so rebuild can point
 * statusLabel_ at the new label and show the same message again. copyValue puts text or blob bytes
 * on the clipboard; a blob the row holds only the start of is read through the WholeBlobReader on
 * a QFutureWatcher. copyGeneration_ makes sure that only the newest request's result reaches
 * finishBlobRead.
 */
#include "data/views/CellInspectorView.h"

#include "data/views/SidePaneWidgets.h"
#include "data/views/UserCharacters.h"
#include "data/views/ValueFormatting.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

namespace ketterly {

using namespace views;

namespace {

// The single MIME type for blob bytes, whether they come from the row itself or from a whole-blob
// read.
const QString blobMimeType = QStringLiteral("application/octet-stream");

// A linear search by exact name. The pointer points into table.columns, so it is valid only while
// that table lives. nullptr means the schema has no such column, and infoCard then leaves out the
// type and constraint rows.
const ColumnSchema* findColumn(const TableSchema& table, const QString& name) {
    const std::string wanted = name.toStdString();
    for (const ColumnSchema& column : table.columns)
        if (column.name == wanted)
            return &column;
    return nullptr;
}

// Makes the pane's widgets for one appearance and keeps no other state. Each widget is created
// without a parent and is owned by the layout or pane that receives it.
class InspectorBuilder {
  public:
    explicit InspectorBuilder(Appearance appearance) : appearance_(appearance) {}

    // The rows are gathered in a vector before anything is added, so that dividers go only between
    // rows. Field, Row ID, Type and PRIMARY KEY give four rows and three dividers.
    QWidget* infoCard(const TableSchema& table, const TableRow& row, const QString& columnName,
                      CellInspectorView& view) {
        auto* info = card(appearance_, QStringLiteral("infoCard"));
        auto* stack = vbox(info, 0);
        const ColumnSchema* column = findColumn(table, columnName);
        // The foreign key is looked up separately from the column, so it is known even when
        // findColumn returns nullptr.
        const std::optional<ForeignKeyInfo> key = foreignKeyForColumn(table, columnName.toStdString());
        std::vector<QWidget*> rows;
        rows.push_back(infoRow("textformat", CellInspectorView::tr("Field"), columnName, primary()));
        rows.push_back(infoRow("number", CellInspectorView::tr("Row ID"),
                               QLatin1Char('#') + QString::number(static_cast<qlonglong>(row.id)),
                               primary()));
        if (column) {
            rows.push_back(infoRow("chevron.left.forwardslash.chevron.right", CellInspectorView::tr("Type"),
                                   QString::fromStdString(column->type), primary()));
            // The constraints in SQL's own words, the same in every language.
            if (column->isPrimaryKey)
                rows.push_back(infoRow("key.fill", CellInspectorView::tr("Constraint"),
                                       QStringLiteral("PRIMARY KEY"), named(ui::NamedColor::orange)));
            if (column->isNotNull)
                rows.push_back(infoRow("exclamationmark.circle", CellInspectorView::tr("Constraint"),
                                       QStringLiteral("NOT NULL"), named(ui::NamedColor::red)));
            if (key)
                rows.push_back(infoRow("arrow.right.circle", CellInspectorView::tr("Foreign Key"),
                                       QString::fromStdString(key->toTable) + QLatin1Char('.') +
                                           QString::fromStdString(key->toColumn),
                                       named(ui::NamedColor::blue)));
        }
        // A divider comes before every row except the first, never after the last.
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (i > 0)
                stack->addWidget(divider(appearance_, 40));
            stack->addWidget(rows[i]);
        }
        // The follow button needs only the key and a target that referencedValue can read from the
        // cell. Unlike the foreign-key row, it does not need the column to be found in the schema.
        if (key)
            if (const auto target = referencedValue(row.value(columnName.toStdString()))) {
                stack->addWidget(divider(appearance_));
                stack->addWidget(followButton(*key, *target, view));
            }
        return info;
    }

    // The upper-cased "Value" caption with a small copy button pushed to the right edge by the
    // stretch.
    QWidget* valueTitle(CellInspectorView& view) {
        auto* title = new QWidget;
        auto* line = hbox(title, 8);
        line->addWidget(new PaneLabel(CellInspectorView::tr("Value").toUpper(),
                                      ui::systemFont(11, QFont::DemiBold), secondary()),
                        0, Qt::AlignVCenter);
        line->addStretch(1);
        auto* copy = new RowButton(QColor(), 4);
        copy->setObjectName(QStringLiteral("copyButton"));
        copy->row()->setContentsMargins(2, 2, 2, 2);
        copy->add(new SymbolView("doc.on.doc", 11, ui::accentColor(appearance_)));
        copy->setToolTip(CellInspectorView::tr("Copy value to clipboard"));
        copy->setAccessibleName(copy->toolTip());
        // The view serves as the connection's context, so the connection ends when the view is
        // destroyed. The view can therefore be captured by reference.
        QObject::connect(copy, &QAbstractButton::clicked, &view, [&view] { view.copyValue(); });
        line->addWidget(copy, 0, Qt::AlignVCenter);
        return title;
    }

    // Each case dereferences the accessor that matches the kind it tested. The null kind breaks
    // out of the switch and falls through to the NULL card built below.
    QWidget* presentation(const DatabaseValue& value) {
        switch (value.kind()) {
        case DatabaseValue::Kind::integer:
            return integerPresentation(*value.asInteger());
        case DatabaseValue::Kind::real:
            return realPresentation(*value.asReal());
        case DatabaseValue::Kind::text:
            return textPresentation(QString::fromUtf8(*value.asText()), value);
        case DatabaseValue::Kind::blob:
            return blobPresentation(*value.asBlob());
        case DatabaseValue::Kind::null:
            break;
        }
        auto* nullCard = card(appearance_, QStringLiteral("valueCard"), false);
        auto* stack = vbox(nullCard, 12);
        // The vertical margins give the NULL card height, since it holds only a symbol and a word.
        stack->setContentsMargins(0, 24, 0, 24);
        stack->addWidget(new SymbolView("circle.slash", 32, ui::withOpacity(secondary(), 0.5)), 0,
                         Qt::AlignHCenter);
        QFont font = ui::monospacedFont(14, QFont::Medium);
        font.setItalic(true);
        auto* null = new PaneLabel(QStringLiteral("NULL"), font, // SQL's word, the same in every language
                                   ui::withOpacity(secondary(), 0.6));
        null->setObjectName(QStringLiteral("nullValue"));
        stack->addWidget(null, 0, Qt::AlignHCenter);
        return nullCard;
    }

  private:
    QColor primary() const { return ui::primaryTextColor(appearance_); }
    QColor secondary() const { return ui::secondaryTextColor(appearance_); }
    QColor named(ui::NamedColor color) const { return ui::namedColor(color, appearance_); }

    // One line of the info card: a 20-pixel icon column so labels line up from row to row, the
    // label, and a selectable value at the right edge. The Ignored horizontal policy lets a long
    // value shrink and end in an ellipsis instead of widening the pane.
    QWidget* infoRow(const std::string& icon, const QString& label, const QString& value,
                     const QColor& color) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("infoRow"));
        row->setProperty("label", label);
        auto* line = hbox(row, 10);
        line->setContentsMargins(12, 10, 12, 10);
        auto* frame = new QWidget;
        frame->setFixedWidth(20);
        auto* centred = hbox(frame, 0);
        centred->addWidget(new SymbolView(icon, 12, secondary()), 0, Qt::AlignCenter);
        line->addWidget(frame, 0, Qt::AlignVCenter);
        line->addWidget(new PaneLabel(label, ui::systemFont(12), secondary()), 0, Qt::AlignVCenter);
        line->addStretch(1);
        auto* text = new PaneLabel(value, ui::monospacedFont(12, QFont::Medium), color);
        text->setObjectName(QStringLiteral("infoValue"));
        text->setSelectable();
        text->setElided();
        text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        line->addWidget(text, 1, Qt::AlignVCenter);
        return row;
    }

    // The clicked handler copies the table, column and target by value. The key and the row may be
    // gone by the time it runs, but the signal still carries them.
    QWidget* followButton(const ForeignKeyInfo& key, std::int64_t target, CellInspectorView& view) {
        const QColor blue = named(ui::NamedColor::blue);
        auto* button = new RowButton(QColor(), 0);
        button->setObjectName(QStringLiteral("followKeyButton"));
        button->row()->setContentsMargins(12, 10, 12, 10);
        button->row()->setSpacing(8);
        button->add(new SymbolView("arrow.right.circle.fill", 16, blue));
        auto* texts = new QWidget;
        auto* stack = vbox(texts, 2);
        auto* title = new PaneLabel(CellInspectorView::tr("Go to referenced record"),
                                    ui::systemFont(12, QFont::Medium), blue);
        title->setObjectName(QStringLiteral("followTitle"));
        title->setElided();
        stack->addWidget(title);
        const QString table = QString::fromStdString(key.toTable);
        const QString column = QString::fromStdString(key.toColumn);
        // With the texts passed together in one arg call, a %2 or %3 inside the table name is not
        // replaced a second time.
        const QString detail = CellInspectorView::tr("%1 where %2 = %3")
                                   .arg(table, column, QString::number(static_cast<qlonglong>(target)));
        auto* detailLabel = new PaneLabel(detail, ui::systemFont(10), secondary());
        detailLabel->setObjectName(QStringLiteral("followDetail"));
        detailLabel->setElided();
        stack->addWidget(detailLabel);
        button->add(texts);
        button->row()->addStretch(1);
        button->add(new SymbolView("chevron.right", 12, secondary()));
        button->setAccessibleName(CellInspectorView::tr("Go to referenced record, %1").arg(detail));
        QObject::connect(button, &QAbstractButton::clicked, &view, [&view, table, column, target] {
            emit view.navigateToForeignKey(table, column, target);
        });
        return button;
    }

    // Every number and text presentation relies on this card's layout being the QVBoxLayout made
    // here, and static_casts back to it.
    RoundedBox* valueCard(int spacing, int padding) {
        auto* value = card(appearance_, QStringLiteral("valueCard"));
        auto* stack = vbox(value, spacing);
        stack->setContentsMargins(padding, padding, padding, padding);
        return value;
    }

    // The layout is returned without a parent; the caller adds it with addLayout.
    QHBoxLayout* captionRow(const QString& caption, const QString& value, const QString& role,
                            QColor valueColor, const QFont& valueFont) {
        auto* line = hbox(nullptr, 6);
        line->addWidget(new PaneLabel(caption, ui::systemFont(11), secondary()), 0, Qt::AlignVCenter);
        auto* text = new PaneLabel(value, valueFont, valueColor);
        text->setObjectName(role);
        text->setSelectable();
        text->setElided();
        line->addWidget(text, 0, Qt::AlignVCenter);
        line->addStretch(1);
        return line;
    }

    // The calendar, the label and the moment, in green.
    QHBoxLayout* dateRow(const QString& label, const Instant& moment, const QString& role) {
        auto* line = hbox(nullptr, 6);
        const QColor green = named(ui::NamedColor::green);
        line->addWidget(new SymbolView("calendar", 11, green), 0, Qt::AlignVCenter);
        line->addWidget(new PaneLabel(label, ui::systemFont(11), secondary()), 0, Qt::AlignVCenter);
        auto* date = new PaneLabel(formatDateTime(moment), ui::systemFont(11), green);
        date->setObjectName(role);
        date->setSelectable();
        date->setElided();
        line->addWidget(date, 0, Qt::AlignVCenter);
        line->addStretch(1);
        return line;
    }

    // The big, coloured form of a number. The caption rows below it carry the raw or scientific
    // form.
    PaneLabel* largeNumber(const QString& text, const QString& role) {
        auto* label = new PaneLabel(text, ui::monospacedFont(24, QFont::DemiBold), numberColor(appearance_));
        label->setObjectName(role);
        label->setSelectable();
        // A number has nowhere to wrap: a long one ends in an ellipsis, and the rows below it
        // write it whole.
        label->setElided();
        return label;
    }

    QWidget* integerPresentation(std::int64_t integer) {
        auto* card = valueCard(12, 16);
        auto* stack = static_cast<QVBoxLayout*>(card->layout());
        // The large number is the formatted text; the raw row next to it is QString::number with
        // no grouping.
        stack->addWidget(largeNumber(formatInteger(integer), QStringLiteral("integerValue")));
        stack->addLayout(captionRow(CellInspectorView::tr("Raw:"),
                                    QString::number(static_cast<qlonglong>(integer)),
                                    QStringLiteral("rawValue"), secondary(), ui::monospacedFont(11)));
        // The integer is wrapped in a DatabaseValue again so dateValue can judge it. The timestamp
        // reading and its divider appear only when dateValue yields a moment.
        if (const auto moment = dateValue(DatabaseValue::integer(integer))) {
            stack->addWidget(divider(appearance_));
            stack->addLayout(
                dateRow(CellInspectorView::tr("As timestamp:"), *moment, QStringLiteral("timestampDate")));
        }
        return card;
    }

    QWidget* realPresentation(double real) {
        auto* card = valueCard(12, 16);
        auto* stack = static_cast<QVBoxLayout*>(card->layout());
        stack->addWidget(largeNumber(formatInspectorReal(real), QStringLiteral("realValue")));
        // The scientific caption appears only when showsScientific is true for this real;
        // otherwise the card holds the large number alone.
        if (showsScientific(real))
            stack->addLayout(captionRow(CellInspectorView::tr("Scientific:"), scientificText(real),
                                        QStringLiteral("scientificValue"), secondary(),
                                        ui::monospacedFont(11)));
        return card;
    }

    QWidget* textPresentation(const QString& text, const DatabaseValue& value) {
        auto* card = valueCard(8, 12);
        auto* stack = static_cast<QVBoxLayout*>(card->layout());
        auto* counts = hbox(nullptr, 4);
        // The count is of user characters, as userCharacterCount reckons them, not QString's
        // UTF-16 units.
        auto* characters = new PaneLabel(
            CellInspectorView::tr("%1 characters").arg(static_cast<qlonglong>(userCharacterCount(text))),
            ui::systemFont(10), secondary());
        characters->setObjectName(QStringLiteral("characterCount"));
        counts->addWidget(characters);
        // The line count and its bullet separator appear only for text that has at least one
        // newline.
        if (text.contains(QLatin1Char('\n'))) {
            counts->addWidget(new PaneLabel(QString(QChar(0x2022)), ui::systemFont(10), secondary()));
            auto* lines =
                new PaneLabel(CellInspectorView::tr("%1 lines").arg(static_cast<qlonglong>(lineCount(text))),
                              ui::systemFont(10), secondary());
            lines->setObjectName(QStringLiteral("lineCount"));
            counts->addWidget(lines);
        }
        counts->addStretch(1);
        stack->addLayout(counts);
        auto* well = new RoundedBox(wellBackground(appearance_), 6, false);
        auto* inner = vbox(well, 0);
        inner->setContentsMargins(12, 12, 12, 12);
        auto* area = new TextArea(text, ui::systemFont(13), primary(), 100, 300, true);
        area->setObjectName(QStringLiteral("textValue"));
        inner->addWidget(area);
        stack->addWidget(well);
        // The note is there because the area shows at most longestShownText characters, while
        // copyValue copies the full text from the row, not what is on screen.
        if (area->isCut()) {
            auto* note = new PaneLabel(
                CellInspectorView::tr("Showing the first %1 characters; copying takes the whole text.")
                    .arg(formatInteger(longestShownText)),
                ui::systemFont(10), secondary());
            note->setObjectName(QStringLiteral("cutNote"));
            note->setWordWrap(true);
            stack->addWidget(note);
        }
        // This date reading is taken from the DatabaseValue itself, not from the QString shown
        // above.
        if (const auto moment = dateValue(value))
            stack->addLayout(
                dateRow(CellInspectorView::tr("Parsed as date:"), *moment, QStringLiteral("parsedDate")));
        return card;
    }

    QWidget* blobPresentation(const DatabaseValue::Blob& blob) {
        const QColor purple = named(ui::NamedColor::purple);
        // The blob card draws its own faint purple background instead of calling card(), yet uses
        // the same "valueCard" object name as the other presentations.
        auto* blobCard = new RoundedBox(ui::withOpacity(purple, 0.05), ui::SidePane::cardRadius, true);
        blobCard->setObjectName(QStringLiteral("valueCard"));
        auto* stack = vbox(blobCard, 12);
        stack->setContentsMargins(12, 12, 12, 12);
        auto* title = hbox(nullptr, 6);
        title->addWidget(new SymbolView("doc.fill", 14, purple), 0, Qt::AlignVCenter);
        title->addWidget(new PaneLabel(CellInspectorView::tr("Binary Data"),
                                       ui::systemFont(14, QFont::DemiBold), primary()),
                         0, Qt::AlignVCenter);
        title->addStretch(1);
        auto* count = new PaneLabel(byteCountText(blob.byteCount), ui::systemFont(12, QFont::Medium), purple);
        count->setObjectName(QStringLiteral("byteCount"));
        title->addWidget(count, 0, Qt::AlignVCenter);
        stack->addLayout(title);
        stack->addWidget(divider(appearance_));
        auto* preview = vbox(nullptr, 4);
        preview->addWidget(new PaneLabel(CellInspectorView::tr("Hex Preview"),
                                         ui::systemFont(10, QFont::DemiBold), secondary()));
        auto* well = new RoundedBox(wellBackground(appearance_), 6, false);
        auto* inner = vbox(well, 0);
        inner->setContentsMargins(8, 8, 8, 8);
        QString dump = hexDump(blob);
        // Only one trailing newline is removed; a dump without one is left as it is.
        if (dump.endsWith(QLatin1Char('\n')))
            dump.chop(1); // no empty line below the last one
        // Its lines keep their columns: the dump scrolls sideways rather than wrapping.
        auto* area = new TextArea(dump, ui::monospacedFont(10), primary(), 1, 200, false);
        area->setObjectName(QStringLiteral("hexDump"));
        inner->addWidget(area);
        preview->addWidget(well);
        stack->addLayout(preview);
        return blobCard;
    }

    Appearance appearance_;
};

} // namespace

// The pane is built once at construction, so it has its widgets before any setCell.
CellInspectorView::CellInspectorView(QWidget* parent) : ui::SidePane(tr("Cell Inspector"), parent) {
    rebuild();
}

void CellInspectorView::setWholeBlobReader(WholeBlobReader reader) {
    // An empty reader makes copyValue refuse any blob the row holds only the start of.
    readWholeBlob_ = std::move(reader);
}

// The old copy status is cleared before rebuild, so a message about the previous cell does not
// appear on the new one.
void CellInspectorView::setCell(const TableSchema& table, const TableRow& row, const QString& columnName) {
    table_ = table;
    row_ = row;
    columnName_ = columnName;
    copyStatus_.clear();
    rebuild();
    scrollToTop();
}

// Every widget is replaced, including the label that statusLabel_ held. statusLabel_ is assigned
// before setCopyStatus runs, so the stored message and colour go to the new label. A "Reading…"
// status therefore survives an appearance change during a blob read.
void CellInspectorView::rebuild() {
    PaneBuilder pane(appearance());
    pane.header("square.and.pencil", tr("Cell Inspector"), QStringLiteral("inspectorTitle"),
                QString::fromStdString(table_.name) + QLatin1Char('.') + columnName_,
                QStringLiteral("cellName"));
    pane.addDivider();
    InspectorBuilder builder(pane.appearance());
    pane.add(builder.infoCard(table_, row_, columnName_, *this));
    pane.addDivider();
    auto* section = new QWidget;
    auto* sectionStack = vbox(section, 8);
    sectionStack->addWidget(builder.valueTitle(*this));
    auto* status = new PaneLabel(QString(), ui::systemFont(11), ui::secondaryTextColor(pane.appearance()));
    status->setObjectName(QStringLiteral("copyStatus"));
    status->setWordWrap(true);
    statusLabel_ = status;
    setCopyStatus(copyStatus_, copyFailed_);
    sectionStack->addWidget(status);
    // row_.value is asked for the column name again here, so the value shown and the value
    // copyValue reads come from the same row_ member.
    sectionStack->addWidget(builder.presentation(row_.value(columnName_.toStdString())));
    pane.add(section);
    setWidget(pane.finish());
}

// The message and the failure flag are stored even while there is no label, and rebuild shows them
// later. An empty message hides the label. A failure is drawn red; any other message uses the
// secondary text colour.
void CellInspectorView::setCopyStatus(const QString& status, bool failed) {
    copyStatus_ = status;
    copyFailed_ = failed;
    if (statusLabel_) {
        statusLabel_->setText(status);
        statusLabel_->setVisible(!status.isEmpty());
        QPalette colours = statusLabel_->palette();
        const Appearance appearance = this->appearance();
        colours.setColor(QPalette::WindowText, failed ? ui::namedColor(ui::NamedColor::red, appearance)
                                                      : ui::secondaryTextColor(appearance));
        statusLabel_->setPalette(colours);
    }
}

void CellInspectorView::copyValue() {
    // Counting up first means a blob read that is still running finds the generation changed when
    // it finishes, and its bytes are dropped.
    ++copyGeneration_;
    const DatabaseValue& value = row_.value(columnName_.toStdString());
    QClipboard* clipboard = QApplication::clipboard();
    // Each text copy clears the clipboard, sets the text, clears any earlier status and reports
    // success. A null value copies the word NULL.
    const auto putText = [&](const QString& text) {
        clipboard->clear();
        clipboard->setText(text);
        setCopyStatus({}, false);
        emit copyFinished(true);
    };
    switch (value.kind()) {
    case DatabaseValue::Kind::integer:
        return putText(QString::number(static_cast<qlonglong>(*value.asInteger())));
    case DatabaseValue::Kind::real:
        return putText(realCopyText(*value.asReal()));
    case DatabaseValue::Kind::text:
        return putText(QString::fromUtf8(*value.asText()));
    case DatabaseValue::Kind::null:
        return putText(QStringLiteral("NULL"));
    case DatabaseValue::Kind::blob:
        break;
    }
    const DatabaseValue::Blob& blob = *value.asBlob();
    // A blob the row holds whole is copied straight from its head bytes, without going through the
    // reader.
    if (blob.isComplete()) {
        auto* data = new QMimeData;
        data->setData(blobMimeType, QByteArray(reinterpret_cast<const char*>(blob.head.data()),
                                               static_cast<qsizetype>(blob.head.size())));
        clipboard->clear();
        clipboard->setMimeData(data);
        setCopyStatus({}, false);
        emit copyFinished(true);
        return;
    }
    // Only the start of the value is at hand: copying that alone would lose the rest unnoticed.
    if (!readWholeBlob_) {
        // A failed copy leaves the clipboard as it was and reports through both the status label
        // and copyFinished(false).
        setCopyStatus(tr("The whole value cannot be read without its database file; nothing was copied."),
                      true);
        emit copyFinished(false);
        return;
    }
    // Reading is shown as progress, not as a failure, so the label keeps the secondary colour.
    setCopyStatus(tr("Reading %1...").arg(byteCountText(blob.byteCount)), false);
    const quint64 generation = copyGeneration_;
    // The watcher is parented to the view and deletes itself after it finishes, whether or not its
    // result is still wanted.
    auto* watcher = new QFutureWatcher<WholeBlob>(this);
    connect(watcher, &QFutureWatcher<WholeBlob>::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        if (generation == copyGeneration_) // else a newer copy was asked for
            finishBlobRead(watcher->result());
    });
    // The finished handler is connected before setFuture, so a read that has already ended still
    // reaches it.
    watcher->setFuture(readWholeBlob_(table_, row_.id, columnName_.toStdString(), blob));
}

// A non-empty error means the read failed: the clipboard keeps what it held, and the error text
// becomes the status. Otherwise the bytes go on the clipboard as application/octet-stream.
void CellInspectorView::finishBlobRead(const WholeBlob& read) {
    if (!read.error.isEmpty()) {
        setCopyStatus(read.error, true);
        emit copyFinished(false);
        return;
    }
    auto* data = new QMimeData;
    data->setData(blobMimeType, read.bytes);
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setMimeData(data);
    setCopyStatus({}, false);
    emit copyFinished(true);
}

} // namespace ketterly
