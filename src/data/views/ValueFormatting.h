#pragma once

// How the record form and the cell inspector write values: numbers in the user's locale, dates in
// the medium styles, blobs as hexadecimal, byte counts, and the text a copied value leaves.
//
// The locale is QLocale(), the system's unless the application has chosen another, and the time
// zone is the process's local one.

// moc cannot parse the standard library's concepts; it needs none of these declarations.
#ifndef Q_MOC_RUN
#include "data/DatabaseValue.h"
#endif

#include <QLocale>
#include <QString>
#include <cstdint>

namespace ketterly {

// The locale the views write numbers and dates in.
QLocale userLocale();

// The integer in the user's locale with its thousands grouped by ","; the plain decimal text when
// the locale gives nothing.
QString formatInteger(std::int64_t value);

// The number in the user's locale as a grouped decimal with at least `minimumFractionDigits` and at
// most `maximumFractionDigits` digits after the separator.
QString formatDecimal(double value, int minimumFractionDigits, int maximumFractionDigits);

// A real in the record form: "%.1f" when it is whole and below a million in size, otherwise the
// locale's decimal with 2 to 6 fraction digits.
QString formatRecordReal(double value);

// A real in the inspector: the locale's decimal with 2 to 10 fraction digits.
QString formatInspectorReal(double value);

// Whether the inspector adds the scientific form: from a million up or below a thousandth (not 0,
// not NaN), and "%.6e" itself, always with a ".".
bool showsScientific(double value);
QString scientificText(double value);

// The moment in the medium date and time styles of the user's locale, in the local time zone:
// "Mar 1, 2024, 10:00:00 AM" in American English.
QString formatDateTime(const Instant& instant);

// The first 64 bytes as upper-case hexadecimal pairs joined by single spaces, then "..." when the
// blob has more.
QString hexBytes(const DatabaseValue::Blob& blob);

// Offset, sixteen bytes in hexadecimal (two groups of eight) and their printable characters per
// line, for at most the first 256 bytes; a remark names the bytes left out.
QString hexDump(const DatabaseValue::Blob& blob);

// "1023 bytes", "1.0 KB", "1024.0 KB", "1.0 MB".
QString byteCountText(std::int64_t count);

// A real as copied text: the shortest decimal that reads back as the same double ("0.1", "3.0",
// "1e+20", "inf", "nan").
QString realCopyText(double value);

// The pieces the text splits into at line feeds: one more than its line feeds.
qsizetype lineCount(const QString& text);

} // namespace ketterly
