#include "data/RowSearch.h"

#include "data/UnicodeLowerCase.h"

#include <charconv>

namespace ketterly {

namespace {

bool onlyCharactersOf(std::string_view text, std::string_view alphabet) {
    return text.find_first_not_of(alphabet) == std::string_view::npos;
}

} // namespace

RowSearch::RowSearch(std::string_view searchText) : searchText_(searchText), query_(toLowerCase(searchText)) {
    // Lower-cased display texts of numbers, blobs and null use only these characters. A query with
    // any other one matches no value of that kind, so those values are not formatted for it.
    mayMatchInteger_ = onlyCharactersOf(query_, "-0123456789");
    mayMatchReal_ = onlyCharactersOf(query_, "-+.0123456789einaf");
    mayMatchBlob_ = onlyCharactersOf(query_, "<> 0123456789bytes");
    mayMatchNull_ = query_.size() <= 4 && std::string_view("null").find(query_) != std::string_view::npos;
}

bool RowSearch::valueMatches(const DatabaseValue& value, std::string& scratch) const {
    switch (value.kind()) {
    case DatabaseValue::Kind::integer:
        if (!mayMatchInteger_)
            return false;
        break;
    case DatabaseValue::Kind::real:
        if (!mayMatchReal_)
            return false;
        break;
    case DatabaseValue::Kind::blob:
        if (!mayMatchBlob_)
            return false;
        break;
    case DatabaseValue::Kind::null:
        return mayMatchNull_;
    case DatabaseValue::Kind::text:
        scratch.clear();
        appendLowerCase(scratch, *value.asText());
        return scratch.find(query_) != std::string::npos;
    }
    // Numbers and blob sizes are written in digits, signs, "." and lower-case letters: lower-casing
    // leaves them as they are.
    scratch.clear();
    appendDisplayText(scratch, value);
    return scratch.find(query_) != std::string::npos;
}

bool RowSearch::matches(const TableRow& row, std::string& scratch) const {
    for (const auto& [name, value] : row.values)
        if (valueMatches(value, scratch))
            return true;
    char id[24];
    const auto written = std::to_chars(id, id + sizeof id, row.id);
    return std::string_view(id, static_cast<std::size_t>(written.ptr - id)).find(searchText_) !=
           std::string_view::npos;
}

bool RowSearch::matches(const TableRow& row) const {
    std::string scratch;
    return matches(row, scratch);
}

std::vector<std::size_t> RowSearch::filter(const std::vector<TableRow>& rows) const {
    std::vector<std::size_t> matching;
    std::string scratch;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (matches(rows[i], scratch))
            matching.push_back(i);
    return matching;
}

bool rowMatchesSearch(const TableRow& row, std::string_view searchText) {
    return RowSearch(searchText).matches(row);
}

} // namespace ketterly
