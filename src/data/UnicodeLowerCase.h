#pragma once

// Lower-casing by Unicode's full mappings, the same for every locale: each code point becomes its
// lower-case form (capital I with dot above becomes two code points; Greek capital sigma always
// becomes the medial small sigma, as no context is looked at).

#include <string>
#include <string_view>

namespace ketterly {

// The lower-case form of one code point; code points without one are returned unchanged.
// U+0130 maps to "i" followed by U+0307, which this single-code-point form cannot carry: it gives "i".
char32_t lowerCaseCodePoint(char32_t codePoint);

// Appends the lower-case form of UTF-8 text to `out`. Bytes that are not valid UTF-8 are copied
// unchanged, so nothing is lost and nothing is read past the end.
void appendLowerCase(std::string& out, std::string_view utf8);

std::string toLowerCase(std::string_view utf8);

} // namespace ketterly
