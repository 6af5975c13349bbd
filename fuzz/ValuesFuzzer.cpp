// The readings of one row value: its display text, its date, the key it refers to, and every way
// the record form and the cell inspector write it.

#include "data/DatabaseValue.h"
#include "data/views/ValueFormatting.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>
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

// The first byte picks the kind; the rest is the payload.
DatabaseValue makeValue(const std::uint8_t* data, std::size_t size) {
    const std::uint8_t kind = take<std::uint8_t>(data, size);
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
