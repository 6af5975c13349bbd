/*
 * Turns the model's English texts for its enumerations into QStrings. Words in the user's language
 * go through QCoreApplication::translate, with one context per enumeration, and the English text
 * is the key a translation is looked up by. SQL's action keywords skip translation.
 */
#include "ui/SchemaTexts.h"

#include <QCoreApplication>
#include <string>

namespace ketterly::ui {

namespace {

// The model's English text is the source text a translation is looked up by.
QString translated(const char* context, std::string_view text) {
    // translate needs a null-terminated char pointer, which a string_view may not give. The
    // temporary std::string lasts to the end of this full expression, so the pointer stays valid
    // for the whole call.
    return QCoreApplication::translate(context, std::string(text).c_str());
}

} // namespace

QString columnCountText(const TableSchema& table) {
    return QCoreApplication::translate("ketterly::ui", "%1 columns").arg(table.columns.size());
}

QString classificationName(TableColor color) {
    return translated("ketterly::TableColor", ketterly::classificationName(color));
}

QString classificationDescription(TableColor color) {
    return translated("ketterly::TableColor", ketterly::classificationDescription(color));
}

QString layoutDirectionText(LayoutDirection direction) {
    return translated("ketterly::LayoutDirection", toText(direction));
}

QString foreignKeyActionText(ForeignKeyAction action) {
    return QString::fromUtf8(toText(action));
}

} // namespace ketterly::ui
