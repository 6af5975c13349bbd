#pragma once

// Counting and cutting texts by user-perceived characters (grapheme clusters): an accented letter
// written as a letter and a combining mark, a flag or a family emoji each count once, as a reader
// sees them, and a cut never splits one.

#include <QString>

namespace ketterly {

qsizetype userCharacterCount(const QString& text);

// The first `count` user-perceived characters of `text`, or all of it when it has no more.
QString firstUserCharacters(const QString& text, qsizetype count);

} // namespace ketterly
