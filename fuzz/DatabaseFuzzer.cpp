// The database path end to end, as `ketterly --json` runs it: the input's bytes written to a file,
// copied to a working copy, loaded, prepared, laid out, routed and written as JSON.

#include "cli/CommandLine.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "fuzz_database";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    application();
    static QTemporaryDir directory;
    if (!directory.isValid())
        std::abort();
    const std::string path = directory.filePath("input.db").toStdString();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size)
        std::abort();
    std::fclose(file);

    ketterly::CommandLine commandLine;
    commandLine.command = ketterly::CommandLine::Command::json;
    commandLine.path = path;
    commandLine.seed = 1;
    // The last byte picks the direction, so both layouts are exercised.
    if (size > 0 && (data[size - 1] & 1))
        commandLine.direction = ketterly::LayoutDirection::leftToRight;
    std::string out, err;
    const int status = ketterly::runHeadless(commandLine, out, err);
    // Either a document or the reason it could not be opened, never both, never neither.
    if (status == 0 ? (out.empty() || !err.empty()) : (status != 1 || err.empty()))
        __builtin_trap();
    return 0;
}
