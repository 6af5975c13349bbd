#pragma once

// Reading an enumeration back from its text: the case whose toText equals it.

#include <cstddef>
#include <optional>
#include <string_view>

namespace ketterly {

template <typename Enum, std::size_t N>
std::optional<Enum> caseForText(const Enum (&cases)[N], std::string_view text) {
    for (Enum value : cases)
        if (toText(value) == text)
            return value;
    return std::nullopt;
}

} // namespace ketterly
