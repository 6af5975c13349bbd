#pragma once

// One row of a table as a form: a header naming the record and its table, then a field per column
// with its name, type and key badges and its value shown by kind. A foreign-key field whose value
// reads as an integer offers a button that asks the owner to follow the key.

// moc cannot parse the standard library's concepts; it needs none of these declarations.
#ifndef Q_MOC_RUN
#include "data/DatabaseValue.h"
#include "model/DatabaseSchema.h"
#include "ui/SidePane.h"
#endif

#include <QColor>
#include <QString>
#include <memory>

namespace ketterly {

// The colour of a column's icon in the form: orange for a primary key, then by its declared type
// (numbers blue, or cyan in the dark appearance; blobs purple; dates green; booleans teal),
// otherwise the secondary text colour.
QColor typeColor(const ColumnSchema& column, Appearance appearance);

class RecordFormView : public ui::SidePane {
    Q_OBJECT
  public:
    explicit RecordFormView(QWidget* parent = nullptr);
    ~RecordFormView() override;

    void setRecord(const TableSchema& table, const TableRow& row);

    // What the form keeps of a field to show the next row of the same table (RecordFormView.cpp).
    struct FieldWidgets;

  signals:
    void navigateToForeignKey(const QString& tableName, const QString& columnName, qint64 value);

  protected:
    void appearanceChanged() override { rebuild(); }

  private:
    struct Shown;

    // Makes the whole content anew.
    void rebuild();
    // Writes the row into the content made for the same table.
    void showRow();
    QString recordTitle() const;

    TableSchema table_;
    TableRow row_;
    std::unique_ptr<Shown> shown_;
};

} // namespace ketterly
