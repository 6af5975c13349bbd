#pragma once

// Texts about the schema that more than one view shows, written once. The model's own words for
// its enumerations are shown through here, translated where they are words of the user's language.

#include "model/DatabaseSchema.h"
#include "model/LayoutConfiguration.h"

#include <QString>

namespace ketterly::ui {

// "12 columns", also "1 columns": the sidebar's rows and the detail pane's header.
QString columnCountText(const TableSchema& table);

// The model's classification of a table colour ("Moment/Interval" and its description), translated
// in the context "ketterly::TableColor".
QString classificationName(TableColor color);
QString classificationDescription(TableColor color);

// "Top to Bottom" or "Left to Right", translated in the context "ketterly::LayoutDirection".
QString layoutDirectionText(LayoutDirection direction);

// "NO ACTION", "CASCADE", ...: SQL's own words, shown as they are in every language.
QString foreignKeyActionText(ForeignKeyAction action);

} // namespace ketterly::ui
