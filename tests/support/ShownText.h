#pragma once

// What Qt shows for a text it guesses the format of (a tooltip, a label in Qt::AutoText): the
// characters that reach the screen, markup taken away.

#include <QString>
#include <QTextDocument>

namespace ketterly::test {

inline QString shownText(const QString& text) {
    if (!Qt::mightBeRichText(text))
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

} // namespace ketterly::test
