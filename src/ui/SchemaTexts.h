#pragma once

// Texts about the schema that more than one view shows, written once.

#include "model/DatabaseSchema.h"

#include <QString>

namespace ketterly::ui {

// "12 columns", also "1 columns": the sidebar's rows and the detail pane's header.
QString columnCountText(const TableSchema& table);

} // namespace ketterly::ui
