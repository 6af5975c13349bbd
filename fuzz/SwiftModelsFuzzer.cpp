// The model-file parser on one file's text: the models it finds and the tables made of them.

#include "model/Utf8.h"
#include "schema/SwiftModelParser.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const ketterly::SwiftModelParser parser;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    // The folder reader refuses anything but UTF-8 before parsing, and drops a byte order mark.
    if (ketterly::validUtf8Length(text) != text.size())
        return -1;
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);

    const auto models = parser.parseModels(text);
    for (const auto& model : models) {
        const auto table = parser.makeTable(model, models);
        if (table.name != model.name)
            __builtin_trap();
    }
    const auto lines = ketterly::splitLines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        (void)parser.hasModelMarkers(lines, i);
        (void)parser.parseProperty(ketterly::trimHorizontalSpace(lines[i]));
    }
    return 0;
}
