#include "data/views/ValueFormatting.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QStringList>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace ketterly {

namespace {

QString translated(const char* text) {
    return QCoreApplication::translate("ketterly::ValueFormatting", text);
}

// The user's locale with its thousands separator switched on: the "C" locale (and a program run
// with LANG=C) leaves it off, yet the views always group.
QLocale groupingLocale() {
    QLocale locale = userLocale();
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale;
}

QString plainInteger(std::int64_t value) {
    return QString::number(static_cast<qlonglong>(value));
}

// std::to_chars writes as printf does in the "C" locale, whatever locale the process runs in
// (Qt sets the C library's locale from the environment at start).
QString fixedText(double value, int precision) {
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

// One piece of a Qt date or time format: a field (a run of one pattern letter) or the literal text
// between fields, quotes included.
struct FormatPiece {
    QString text;
    QChar letter; // null for a literal
};

std::vector<FormatPiece> splitFormat(const QString& format) {
    std::vector<FormatPiece> pieces;
    const auto appendLiteral = [&](QChar c) {
        if (pieces.empty() || !pieces.back().letter.isNull())
            pieces.push_back({});
        pieces.back().text += c;
    };
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        if (c == QLatin1Char('\'')) {
            // Quoted text up to the closing quote; '' inside stands for one quote.
            qsizetype end = i + 1;
            while (end < format.size()) {
                if (format[end] == QLatin1Char('\'')) {
                    if (end + 1 < format.size() && format[end + 1] == QLatin1Char('\'')) {
                        end += 2;
                        continue;
                    }
                    break;
                }
                ++end;
            }
            for (qsizetype k = i; k <= std::min(end, format.size() - 1); ++k)
                appendLiteral(format[k]);
            i = end + 1;
            continue;
        }
        if (c.isLetter() && c.unicode() < 128) {
            qsizetype end = i;
            while (end < format.size() && format[end] == c)
                ++end;
            pieces.push_back({format.mid(i, end - i), c});
            i = end;
            continue;
        }
        appendLiteral(c);
        ++i;
    }
    return pieces;
}

// Drops the fields `drop` selects, each with the literal after it (or, at the end, the one before),
// so that "dddd, MMMM d, yyyy" loses "dddd, " and "h:mm:ss AP t" loses " t".
template <typename Drop> QString withoutFields(const QString& format, Drop drop) {
    std::vector<FormatPiece> pieces = splitFormat(format);
    for (std::size_t i = 0; i < pieces.size();) {
        if (pieces[i].letter.isNull() || !drop(pieces[i])) {
            ++i;
            continue;
        }
        std::size_t first = i, last = i;
        if (i + 1 < pieces.size() && pieces[i + 1].letter.isNull())
            last = i + 1;
        else if (i > 0 && pieces[i - 1].letter.isNull())
            first = i - 1;
        pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(first),
                     pieces.begin() + static_cast<std::ptrdiff_t>(last) + 1);
        i = first;
    }
    QString result;
    for (const FormatPiece& piece : pieces)
        result +=
            piece.letter == QLatin1Char('M') && piece.text.size() == 4 ? QStringLiteral("MMM") : piece.text;
    return result.trimmed();
}

// The medium styles, which Qt does not name: the locale's long date without the weekday and with
// the abbreviated month, and its long time (with seconds) without the time zone.
QString mediumDateFormat(const QLocale& locale) {
    return withoutFields(locale.dateFormat(QLocale::LongFormat), [](const FormatPiece& piece) {
        return piece.letter == QLatin1Char('d') && piece.text.size() >= 3;
    });
}

QString mediumTimeFormat(const QLocale& locale) {
    return withoutFields(locale.timeFormat(QLocale::LongFormat),
                         [](const FormatPiece& piece) { return piece.letter == QLatin1Char('t'); });
}

QString hexPair(unsigned char byte) {
    static const char digits[] = "0123456789ABCDEF";
    const char pair[2] = {digits[byte >> 4], digits[byte & 0xF]};
    return QString::fromLatin1(pair, 2);
}

std::size_t shownBytes(const DatabaseValue::Blob& blob, std::size_t limit) {
    return std::min(
        {limit, blob.head.size(), static_cast<std::size_t>(std::max<std::int64_t>(0, blob.byteCount))});
}

} // namespace

QLocale userLocale() {
    return QLocale();
}

QString formatInteger(std::int64_t value) {
    const QLocale locale = groupingLocale();
    QString text = locale.toString(static_cast<qlonglong>(value));
    if (text.isEmpty())
        return plainInteger(value);
    const QString separator = locale.groupSeparator();
    if (!separator.isEmpty() && separator != QStringLiteral(","))
        text.replace(separator, QStringLiteral(","));
    return text;
}

QString formatDecimal(double value, int minimumFractionDigits, int maximumFractionDigits) {
    const QLocale locale = groupingLocale();
    QString text = locale.toString(value, 'f', maximumFractionDigits);
    if (text.isEmpty())
        return realCopyText(value);
    // Trailing zeros beyond the minimum go, as a number formatter with a range of fraction digits
    // writes them.
    const QString point = locale.decimalPoint();
    const qsizetype pointAt = point.isEmpty() ? -1 : text.lastIndexOf(point);
    if (pointAt < 0)
        return text;
    const QString zero = locale.zeroDigit();
    qsizetype fraction = text.size() - pointAt - point.size();
    while (fraction > minimumFractionDigits && text.endsWith(zero)) {
        text.chop(zero.size());
        --fraction;
    }
    if (fraction == 0)
        text.chop(point.size());
    return text;
}

QString formatRecordReal(double value) {
    if (value - std::trunc(value) == 0 && std::abs(value) < 1'000'000)
        return fixedText(value, 1);
    return formatDecimal(value, 2, 6);
}

QString formatInspectorReal(double value) {
    return formatDecimal(value, 2, 10);
}

bool showsScientific(double value) {
    const double size = std::abs(value);
    return size >= 1'000'000 || (size < 0.001 && value != 0);
}

QString scientificText(double value) {
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 6);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString formatDateTime(const Instant& instant) {
    // Whole milliseconds toward the past, so that a moment is never shown in the next second.
    const double milliseconds = std::floor(instant.time_since_epoch().count() * 1000);
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(milliseconds), Qt::LocalTime);
    const QLocale locale = userLocale();
    return locale.toString(moment.date(), mediumDateFormat(locale)) + QStringLiteral(", ") +
           locale.toString(moment.time(), mediumTimeFormat(locale));
}

QString hexBytes(const DatabaseValue::Blob& blob) {
    constexpr std::size_t shown = 64;
    const std::size_t count = shownBytes(blob, shown);
    QStringList pairs;
    pairs.reserve(static_cast<qsizetype>(count));
    for (std::size_t i = 0; i < count; ++i)
        pairs << hexPair(blob.head[i]);
    QString text = pairs.join(QLatin1Char(' '));
    if (blob.byteCount > static_cast<std::int64_t>(shown))
        text += QStringLiteral("...");
    return text;
}

QString hexDump(const DatabaseValue::Blob& blob) {
    constexpr std::size_t shown = 256;
    constexpr std::size_t perLine = 16;
    const std::size_t count = shownBytes(blob, shown);
    QString text;
    for (std::size_t offset = 0; offset < count; offset += perLine) {
        const std::size_t length = std::min(perLine, count - offset);
        text +=
            QStringLiteral("%1  ").arg(static_cast<qulonglong>(offset), 8, 16, QLatin1Char('0')).toUpper();
        for (std::size_t i = 0; i < length; ++i) {
            text += hexPair(blob.head[offset + i]) + QLatin1Char(' ');
            if (i == 7)
                text += QLatin1Char(' ');
        }
        // A short last line is padded so that its character column lines up with the others.
        if (length < perLine) {
            for (std::size_t j = 0; j <= perLine - 1 - length; ++j) {
                text += QStringLiteral("   ");
                if (j + length == 7)
                    text += QLatin1Char(' ');
            }
        }
        text += QStringLiteral(" |");
        for (std::size_t i = 0; i < length; ++i) {
            const unsigned char byte = blob.head[offset + i];
            text += byte >= 32 && byte <= 126 ? QLatin1Char(static_cast<char>(byte)) : QLatin1Char('.');
        }
        text += QStringLiteral("|\n");
    }
    if (blob.byteCount > static_cast<std::int64_t>(shown))
        text += translated("... (%1 more bytes)").arg(static_cast<qlonglong>(blob.byteCount) - 256);
    return text;
}

QString byteCountText(std::int64_t count) {
    if (count <= 1023)
        return translated("%1 bytes").arg(static_cast<qlonglong>(count));
    if (count <= 1'048'575)
        return translated("%1 KB").arg(fixedText(static_cast<double>(count) / 1024, 1));
    return translated("%1 MB").arg(fixedText(static_cast<double>(count) / 1'048'576, 1));
}

QString realCopyText(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    // A whole number keeps a fraction, so that the text still reads as a real.
    if (std::isfinite(value) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

qsizetype lineCount(const QString& text) {
    return text.count(QLatin1Char('\n')) + 1;
}

} // namespace ketterly
