#include "ui/SchemaTexts.h"

#include <QCoreApplication>

namespace ketterly::ui {

QString columnCountText(const TableSchema& table) {
    return QCoreApplication::translate("ketterly::ui", "%1 columns").arg(table.columns.size());
}

} // namespace ketterly::ui
