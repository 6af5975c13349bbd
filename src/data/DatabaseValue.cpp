/*
 * Implements the readings of DatabaseValue declared alongside. A blob keeps a bounded head plus a
 * digest of all its bytes. Hashing folds each kind's payload together with the kind index, and the
 * display, date and referenced-key readings each switch on the kind. A date text is matched
 * against a fixed list of layouts by a small field parser, then turned into an Instant either from
 * its explicit offset or through the C library's local time. ValueMap is a vector of pairs
 * searched linearly, so a lookup costs up to the number of columns.
 */
#include "data/DatabaseValue.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>

namespace ketterly {

namespace {

// A fast 64-bit hash of a blob's bytes, four words at a time; not meant to resist an adversary,
// only to tell two large blobs apart.
std::uint64_t digestOf(const unsigned char* bytes, std::size_t count) {
    constexpr std::uint64_t multiplier = 0x9E3779B97F4A7C15ull;
    std::uint64_t lanes[4] = {multiplier, multiplier + 1, multiplier + 2, multiplier + 3};
    std::size_t i = 0;
    // Each full 32-byte block feeds one 8-byte word into each of the four lanes; i stops at the
    // first byte that does not start a full block, e.g. at 64 for 70 bytes, leaving 6 bytes for
    // the byte loop below.
    for (; i + 32 <= count; i += 32) {
        for (int lane = 0; lane < 4; ++lane) {
            std::uint64_t word;
            // memcpy reads the word without assuming alignment, in the machine's byte order, so
            // the digest depends on that order.
            std::memcpy(&word, bytes + i + 8 * lane, 8);
            lanes[lane] = (lanes[lane] ^ word) * multiplier;
            lanes[lane] ^= lanes[lane] >> 29;
        }
    }
    // The count is part of the seed, so inputs of different lengths start apart even when their
    // lanes end equal, as for every blob under 32 bytes, whose lanes never change.
    std::uint64_t hash = static_cast<std::uint64_t>(count) * multiplier;
    for (std::uint64_t lane : lanes) {
        hash = (hash ^ lane) * multiplier;
        hash ^= hash >> 32;
    }
    // The leftover bytes, fewer than 32, are mixed in one at a time after the lanes.
    for (; i < count; ++i)
        hash = (hash ^ bytes[i]) * 0x100000001B3ull;
    // A final round of shifts and a multiply lets every bit of the state reach both halves of the
    // result.
    hash ^= hash >> 33;
    hash *= 0xFF51AFD7ED558CCDull;
    hash ^= hash >> 33;
    return hash;
}

// Folds value into seed; hashValue starts each seed from the kind index, so payloads of different
// kinds with the same hash still tend to hash apart.
std::size_t mix(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2));
}

void appendInteger(std::string& out, std::int64_t value) {
    // 24 characters hold any int64: the longest, the minimum, is a sign and 19 digits, so to_chars
    // cannot run out of room.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void appendReal(std::string& out, double value) {
    // std::to_chars formats as printf does in the "C" locale, whatever locale the program runs in.
    // The largest whole double takes 309 digits.
    char buffer[400];
    // A whole value such as 3.0 is written fixed with one decimal, "3.0", and 1e20 as all its
    // digits plus ".0"; anything else, e.g. 0.1, gets six significant digits, "0.1". NaN and the
    // infinities fall to general and come out as "nan", "inf" or "-inf".
    const bool whole = value - std::trunc(value) == 0; // false for NaN and the infinities
    const auto result =
        whole ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1)
              : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    out.append(buffer, result.ptr);
}

// The six layouts a text date may have, tried in this order. Letters are fields of fixed width
// (Z is a sign and four digits of hours and minutes), quoted text and other characters stand for
// themselves.
constexpr std::string_view dateLayouts[] = {
    "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd'T'HH:mm:ss", "yyyy-MM-dd'T'HH:mm:ssZ", "yyyy-MM-dd", "MM/dd/yyyy",
    "dd/MM/yyyy"};
// Texts longer than this fit no layout, so dateValue rejects them before trying any.
constexpr std::size_t longestDateText = 24; // 2024-03-01T10:00:00+0100

// Fields as read, before range checks; offsetSeconds is set only by a Z field, and its presence
// decides in toInstant between UTC arithmetic and local time.
struct DateFields {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    std::optional<int> offsetSeconds;
};

// Reads exactly count digits starting at `at` into value and moves `at` past them, e.g. count 4 on
// "2024-03" gives 2024 and moves `at` to 4; a short text or a non-digit fails and leaves `at`
// where it was.
bool readDigits(std::string_view text, std::size_t& at, std::size_t count, int& value) {
    if (at + count > text.size())
        return false;
    value = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const char c = text[at + k];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    at += count;
    return true;
}

// Walks the layout once, consuming the text in step: a quoted run must appear literally, a run of
// one letter is a digit field as wide as the run, and any other character must match itself.
std::optional<DateFields> parseDate(std::string_view text, std::string_view layout) {
    DateFields fields;
    std::size_t at = 0;
    for (std::size_t p = 0; p < layout.size();) {
        const char c = layout[p];
        if (c == '\'') {
            // Every layout in dateLayouts closes its quotes, so close is found.
            const std::size_t close = layout.find('\'', p + 1);
            const std::string_view literal = layout.substr(p + 1, close - p - 1);
            if (text.substr(at, literal.size()) != literal)
                return std::nullopt;
            at += literal.size();
            p = close + 1;
            continue;
        }
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            // A field's width is the length of its letter run, so "yyyy" reads four digits and
            // "MM" two; a month written "3" instead of "03" does not fit.
            std::size_t width = 1;
            while (p + width < layout.size() && layout[p + width] == c)
                ++width;
            p += width;
            // Z accepts only a sign and four digits, e.g. "+0100" gives 3600 seconds, whatever the
            // length of the Z run.
            if (c == 'Z') {
                if (at >= text.size() || (text[at] != '+' && text[at] != '-'))
                    return std::nullopt;
                const int sign = text[at++] == '-' ? -1 : 1;
                int hours = 0, minutes = 0;
                if (!readDigits(text, at, 2, hours) || !readDigits(text, at, 2, minutes) || hours > 23 ||
                    minutes > 59)
                    return std::nullopt;
                fields.offsetSeconds = sign * (hours * 3600 + minutes * 60);
                continue;
            }
            // Any letter not listed reads into second; the layouts above use only y, M, d, H, m, s
            // and Z.
            int* field = c == 'y'   ? &fields.year
                         : c == 'M' ? &fields.month
                         : c == 'd' ? &fields.day
                         : c == 'H' ? &fields.hour
                         : c == 'm' ? &fields.minute
                                    : &fields.second;
            if (!readDigits(text, at, width, *field))
                return std::nullopt;
            continue;
        }
        if (at >= text.size() || text[at] != c)
            return std::nullopt;
        ++at;
        ++p;
    }
    // Unread text rejects the layout, so "yyyy-MM-dd'T'HH:mm:ss" refuses a text that also carries
    // an offset, which the next layout, with Z, accepts.
    if (at != text.size())
        return std::nullopt;
    using namespace std::chrono;
    // year_month_day::ok checks the day against the month and leap years, e.g. 2023-02-29 fails
    // while 2024-02-29 passes; year 0 is refused separately, and seconds stop at 59.
    const year_month_day date{year(fields.year), month(static_cast<unsigned>(fields.month)),
                              day(static_cast<unsigned>(fields.day))};
    if (fields.year < 1 || !date.ok() || fields.hour > 23 || fields.minute > 59 || fields.second > 59)
        return std::nullopt;
    return fields;
}

Instant toInstant(const DateFields& fields) {
    using namespace std::chrono;
    // With an offset the fields are local to it, and subtracting the offset gives UTC, e.g.
    // 10:00:00+0100 becomes 09:00:00 UTC.
    if (fields.offsetSeconds) {
        const sys_days date = year_month_day{year(fields.year), month(static_cast<unsigned>(fields.month)),
                                             day(static_cast<unsigned>(fields.day))};
        const auto sinceEpoch = date.time_since_epoch() + hours(fields.hour) + minutes(fields.minute) +
                                std::chrono::seconds(fields.second - *fields.offsetSeconds);
        return Instant(duration<double>(sinceEpoch));
    }
    // The local time zone, with its daylight saving time as it was on that day.
    std::tm local{};
    local.tm_year = fields.year - 1900;
    local.tm_mon = fields.month - 1;
    local.tm_mday = fields.day;
    local.tm_hour = fields.hour;
    local.tm_min = fields.minute;
    local.tm_sec = fields.second;
    // -1 lets mktime decide whether daylight saving time was in effect on that date.
    local.tm_isdst = -1;
    return Instant(duration<double>(static_cast<double>(std::mktime(&local))));
}

} // namespace

// Keeps at most blobHeadLimit bytes but counts and digests all of them, so a 10000-byte blob keeps
// 4096 bytes with byteCount 10000, and isComplete is false. An empty blob gets an empty head and
// digest 0 without bytes being read.
DatabaseValue::Blob DatabaseValue::Blob::of(const void* bytes, std::size_t count) {
    const auto* first = static_cast<const unsigned char*>(bytes);
    Blob blob;
    blob.byteCount = static_cast<std::int64_t>(count);
    if (count > 0)
        blob.head.assign(first, first + std::min(count, blobHeadLimit));
    blob.digest = count > 0 ? digestOf(first, count) : 0;
    return blob;
}

// Each case mixes the kind index in first, so equal payloads of different kinds, which never
// compare equal, mostly hash apart.
std::size_t hashValue(const DatabaseValue& value) {
    const std::size_t kind = static_cast<std::size_t>(value.kind());
    switch (value.kind()) {
    case DatabaseValue::Kind::integer:
        return mix(kind, std::hash<std::int64_t>{}(*value.asInteger()));
    case DatabaseValue::Kind::real: {
        const double real = *value.asReal();
        // 0.0 == -0.0 holds but their bit patterns differ, so -0.0 is hashed as 0.0 to keep equal
        // values hashing alike.
        return mix(kind, std::hash<double>{}(real == 0 ? 0.0 : real));
    }
    case DatabaseValue::Kind::text:
        return mix(kind, std::hash<std::string>{}(*value.asText()));
    case DatabaseValue::Kind::blob: {
        const auto& blob = *value.asBlob();
        // The digest and size stand in for the head; equality compares head, size and digest, so
        // values equal by it hash alike.
        return mix(mix(kind, static_cast<std::size_t>(blob.digest)),
                   static_cast<std::size_t>(blob.byteCount));
    }
    case DatabaseValue::Kind::null:
        break;
    }
    // Null hashes as its kind mixed with 0.
    return mix(kind, 0);
}

// Goes through set, so a repeated name keeps its first position and the last value given for it.
ValueMap::ValueMap(std::initializer_list<Entry> entries) {
    for (const auto& entry : entries)
        set(entry.first, entry.second);
}

const DatabaseValue* ValueMap::find(std::string_view name) const {
    for (const auto& entry : entries_)
        if (entry.first == name)
            return &entry.second;
    return nullptr;
}

// A new name goes to the end, which keeps column order for rows built in column order.
void ValueMap::set(std::string name, DatabaseValue value) {
    for (auto& entry : entries_) {
        if (entry.first == name) {
            entry.second = std::move(value);
            return;
        }
    }
    entries_.emplace_back(std::move(name), std::move(value));
}

// Sizes are compared first, then each of our entries must be found among theirs with an equal
// value.
bool ValueMap::operator==(const ValueMap& other) const {
    if (entries_.size() != other.entries_.size())
        return false;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const auto& entry = entries_[i];
        // Rows of one table list their columns in the same order: look further only when not.
        const DatabaseValue* theirs =
            other.entries_[i].first == entry.first ? &other.entries_[i].second : other.find(entry.first);
        if (!theirs || !(*theirs == entry.second))
            return false;
    }
    return true;
}

const DatabaseValue& TableRow::value(std::string_view column) const {
    // The static null lets a missing column return a reference that stays valid after the call.
    static const DatabaseValue null;
    const DatabaseValue* found = values.find(column);
    return found ? *found : null;
}

// Appends rather than returns so that RowSearch can reuse one scratch string for every value; a
// blob shows its full byteCount, e.g. "<10000 bytes>", not the size of its kept head.
void appendDisplayText(std::string& out, const DatabaseValue& value) {
    switch (value.kind()) {
    case DatabaseValue::Kind::integer:
        appendInteger(out, *value.asInteger());
        return;
    case DatabaseValue::Kind::real:
        appendReal(out, *value.asReal());
        return;
    case DatabaseValue::Kind::text:
        out += *value.asText();
        return;
    case DatabaseValue::Kind::blob:
        out += '<';
        appendInteger(out, value.asBlob()->byteCount);
        out += " bytes>";
        return;
    case DatabaseValue::Kind::null:
        out += "NULL";
        return;
    }
}

std::string displayText(const DatabaseValue& value) {
    std::string text;
    appendDisplayText(text, value);
    return text;
}

std::optional<Instant> dateValue(const DatabaseValue& value) {
    using Seconds = std::chrono::duration<double>;
    constexpr std::int64_t lastSecond = 4102444799; // 2099-12-31 23:59:59 UTC
    if (const auto* integer = value.asInteger()) {
        // 0 and negative integers are refused, so 0 is not read as the epoch.
        if (*integer >= 1 && *integer <= lastSecond)
            return Instant(Seconds(static_cast<double>(*integer)));
        return std::nullopt;
    }
    if (const auto* real = value.asReal()) {
        // The range is open at both ends: 0.5 is accepted, 0 and 4102444800 are not, and NaN fails
        // both comparisons.
        if (*real > 0 && *real < static_cast<double>(lastSecond + 1))
            return Instant(Seconds(*real));
        return std::nullopt;
    }
    if (const auto* text = value.asText()) {
        if (text->size() > longestDateText)
            return std::nullopt;
        // The first layout that fits wins: "01/02/2024" fits MM/dd/yyyy and reads as January 2,
        // while "13/02/2024" fails the month check there and is read by dd/MM/yyyy as February 13.
        for (std::string_view layout : dateLayouts)
            if (auto fields = parseDate(*text, layout))
                return toInstant(*fields);
    }
    return std::nullopt;
}

std::optional<std::int64_t> referencedValue(const DatabaseValue& value) {
    if (const auto* integer = value.asInteger())
        return *integer;
    if (const auto* real = value.asReal()) {
        // -2^63 is a double exactly; 2^63 is the first double past the largest integer.
        constexpr double limit = 9223372036854775808.0;
        // 3.9 gives 3 and -3.9 gives -3; limit itself is refused, lying past the largest int64,
        // while -limit is accepted as the smallest.
        if (std::isfinite(*real) && *real >= -limit && *real < limit)
            return static_cast<std::int64_t>(std::trunc(*real));
        return std::nullopt;
    }
    if (const auto* text = value.asText()) {
        std::string_view digits = *text;
        if (!digits.empty() && (digits.front() == '+' || digits.front() == '-'))
            digits.remove_prefix(1);
        // An empty text, a sign alone, spaces or a decimal point rule the text out.
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
            return std::nullopt;
        // from_chars reads a "-" but not a "+".
        const std::string_view number = text->front() == '-' ? std::string_view(*text) : digits;
        std::int64_t result = 0;
        const auto parsed = std::from_chars(number.data(), number.data() + number.size(), result);
        // Too many digits, such as "99999999999999999999", make from_chars report
        // result_out_of_range, so the text is refused.
        if (parsed.ec != std::errc() || parsed.ptr != number.data() + number.size())
            return std::nullopt;
        return result;
    }
    return std::nullopt;
}

} // namespace ketterly
