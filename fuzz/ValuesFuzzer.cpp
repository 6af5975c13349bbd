// The readings of one row value: its display text, its date, the key it refers to, and every way
// the record form and the cell inspector write it.

#include "data/DatabaseValue.h"
#include "data/views/ValueFormatting.h"

#include <QLocale>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

namespace {

using ketterly::DatabaseValue;

template <typename T> T take(const std::uint8_t*& data, std::size_t& size) {
    T value{};
    const std::size_t count = size < sizeof(T) ? size : sizeof(T);
    std::memcpy(&value, data, count);
    data += count;
    size -= count;
    return value;
}

// Locales whose numbers and dates are written differently: other separators and groupings, other
// digits, right-to-left scripts, other date field orders and literals.
const char* const locales[] = {"C",     "en_US", "de_DE", "fr_CH", "hi_IN", "ar_EG", "fa_IR",
                               "he_IL", "ja_JP", "zh_CN", "ko_KR", "my_MM", "bn_BD", "th_TH",
                               "ru_RU", "es_MX", "pt_BR", "fi_FI", "hu_HU", "nb_NO", "sv_SE"};

// The first byte picks the kind (its remainder by 5) and the locale (the rest); the rest is the
// payload.
DatabaseValue makeValue(const std::uint8_t* data, std::size_t size) {
    const std::uint8_t kind = take<std::uint8_t>(data, size);
    static const QLocale systemLocale;
    const std::size_t locale = kind / 5;
    QLocale::setDefault(locale == 0 || locale > std::size(locales)
                            ? systemLocale
                            : QLocale(QString::fromLatin1(locales[locale - 1])));
    switch (kind % 5) {
    case 0:
        return DatabaseValue::integer(take<std::int64_t>(data, size));
    case 1:
        return DatabaseValue::real(take<double>(data, size));
    case 2:
        return DatabaseValue::text(std::string(reinterpret_cast<const char*>(data), size));
    case 3:
        return DatabaseValue::blob(DatabaseValue::Blob::of(data, size));
    default:
        return DatabaseValue::null();
    }
}

void formatReal(double value, std::uint8_t digits) {
    (void)ketterly::formatRecordReal(value);
    (void)ketterly::formatInspectorReal(value);
    if (ketterly::showsScientific(value))
        (void)ketterly::scientificText(value);
    (void)ketterly::realCopyText(value);
    const int minimum = digits % 8;
    const int maximum = minimum + (digits >> 4) % 8;
    (void)ketterly::formatDecimal(value, minimum, maximum);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const DatabaseValue value = makeValue(data, size);
    const std::uint8_t digits = size > 1 ? data[1] : 0;

    const std::string text = ketterly::displayText(value);
    std::string appended = "x";
    ketterly::appendDisplayText(appended, value);
    if (appended != "x" + text)
        __builtin_trap();
    (void)ketterly::hashValue(value);
    if (const auto date = ketterly::dateValue(value))
        (void)ketterly::formatDateTime(*date);
    (void)ketterly::referencedValue(value);
    (void)ketterly::lineCount(QString::fromStdString(text));

    if (const auto* integer = value.asInteger()) {
        (void)ketterly::formatInteger(*integer);
        (void)ketterly::byteCountText(*integer);
        formatReal(static_cast<double>(*integer), digits);
    } else if (const auto* real = value.asReal()) {
        formatReal(*real, digits);
    } else if (const auto* blob = value.asBlob()) {
        (void)ketterly::hexBytes(*blob);
        (void)ketterly::hexDump(*blob);
        (void)ketterly::byteCountText(blob->byteCount);
    }
    return 0;
}
