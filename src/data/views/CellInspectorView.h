#pragma once

// One cell in detail: what it is (column, row, type, constraints, foreign key), its value shown by
// kind (large grouped numbers with their raw and date readings, text with its character and line
// counts, a hexadecimal dump of a blob), a button that copies the value, and for a foreign-key cell
// a button that asks the owner to follow the key.

// moc cannot parse the standard library's concepts; it needs none of these declarations.
#ifndef Q_MOC_RUN
#include "data/DatabaseValue.h"
#include "data/views/DataViewer.h"
#include "model/DatabaseSchema.h"
#include "ui/SidePane.h"
#endif

#include <QByteArray>
#include <QFutureWatcher>
#include <QString>
#include <optional>
#include <string>

class QLabel;

namespace ketterly {

class CellInspectorView : public ui::SidePane {
    Q_OBJECT
  public:
    explicit CellInspectorView(QWidget* parent = nullptr);

    // Where a blob that the row keeps only the first bytes of is read whole when it is copied;
    // none means it cannot be.
    void setWholeBlobReader(WholeBlobReader reader);
    void setCell(const TableSchema& table, const TableRow& row, const QString& columnName);

    // Puts the value on the clipboard: plain text, or the raw bytes of a blob as
    // application/octet-stream. A blob the row keeps only the start of is read whole first; the
    // clipboard changes when its bytes have arrived, and keeps what it held if they cannot be read.
    void copyValue();

    // What went wrong with the last copy, or that a long one is under way; empty otherwise.
    QString copyStatus() const { return copyStatus_; }

  signals:
    void navigateToForeignKey(const QString& tableName, const QString& columnName, qint64 value);
    // A copy has put the value on the clipboard, or has failed (copyStatus() says why).
    void copyFinished(bool copied);

  protected:
    void appearanceChanged() override { rebuild(); }

  private:
    void rebuild();
    void setCopyStatus(const QString& status, bool failed);
    void finishBlobRead(const WholeBlob& read);

    TableSchema table_;
    TableRow row_;
    QString columnName_;
    WholeBlobReader readWholeBlob_;
    QString copyStatus_;
    bool copyFailed_ = false;
    QLabel* statusLabel_ = nullptr;
    // Each copy request counts up, so that only the newest one's bytes reach the clipboard.
    quint64 copyGeneration_ = 0;
};

} // namespace ketterly
