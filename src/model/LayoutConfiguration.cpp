#include "model/LayoutConfiguration.h"

#include "model/EnumText.h"

namespace ketterly {

std::string_view toText(LayoutDirection direction) {
    return direction == LayoutDirection::topToBottom ? "Top to Bottom" : "Left to Right";
}

template <> std::optional<LayoutDirection> fromText<LayoutDirection>(std::string_view text) {
    return caseForText(allLayoutDirections, text);
}

} // namespace ketterly
