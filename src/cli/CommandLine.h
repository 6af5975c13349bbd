#pragma once

// The command line beside the window: --json, --export and --diff work without a display.

#include "model/Expected.h"
#include "model/LayoutConfiguration.h"
#ifndef Q_MOC_RUN
#include "export/DiagramExport.h"
#endif

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ketterly {

struct CommandLine {
    enum class Command { window, json, exportDiagram, diff, help, version };
    Command command = Command::window;
    std::optional<std::string> path;
    // --diff OLD NEW: the two sources compared.
    std::string oldPath, newPath;
    std::string exportPath;
    LayoutDirection direction = LayoutDirection::topToBottom;
    TableDetail tableDetail = TableDetail::all;
    std::optional<std::uint64_t> seed;
    Appearance appearance = Appearance::light;
    std::optional<std::string> focusTable; // only this table and those near it (--focus)
    int focusDepth = 1;                    // within this many steps (--depth)
    bool arrangement = false;              // apply the remembered arrangement (--arrangement)
    bool directionGiven = false;           // --direction and --columns win over a remembered one
    bool tableDetailGiven = false;
    // Pixels per point of a PNG or JPEG (--scale), or the largest up to 2 that keeps both sides
    // within 16,384 pixels (--scale fit).
    double scale = defaultExportScale;
    bool fitScale = false;
};

struct CommandLineError {
    std::string message; // what was wrong, printed before the usage
};

// Reads the arguments after the program name.
Expected<CommandLine, CommandLineError> parseCommandLine(const std::vector<std::string>& arguments);

std::string usageText();
std::string helpText();

// Runs a headless command (json, export, diff, help, version) and returns the exit status; output goes to the
// given streams. Needs a QCoreApplication.
int runHeadless(const CommandLine& commandLine, std::string& out, std::string& err);

} // namespace ketterly
