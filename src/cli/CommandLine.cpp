/*
 * Parses the program's arguments into a CommandLine and carries out the commands that need no
 * window. parseCommandLine reads the options in order, taking each value after '=' or from the
 * next argument, and records which ones appeared. It then refuses combinations that do not go
 * together before it settles the command. runHeadless prints help or the version, or loads
 * documents through AppState, waiting in a local event loop for openFinished, and then writes
 * JSON, a diff or an export. Output and messages are appended to out and err. The code returned is
 * 0 on success, 1 when opening, focusing or writing fails, and 2 for an export format refused at
 * the end.
 */
#include "cli/CommandLine.h"

#include "app/AppState.h"
#include "app/ArrangementStore.h"
#include "cli/JsonWriter.h"
#include "export/DiagramExport.h"
#include "layout/EdgeRouter.h"
#include "layout/SchemaFocus.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <charconv>

namespace ketterly {

namespace {

// Digits only, so "-1", "+5" and " 5" fail before from_chars. A number above 2^64 − 1 fails with
// result_out_of_range.
std::optional<std::uint64_t> parseSeed(const std::string& text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Exactly one digit between minimumFocusDepth and maximumFocusDepth. "12" fails by its length, and
// a missing value by the null check.
std::optional<int> parseDepth(const std::optional<std::string>& text) {
    if (!text || text->size() != 1 || (*text)[0] < '0' + minimumFocusDepth ||
        (*text)[0] > '0' + maximumFocusDepth)
        return std::nullopt;
    return (*text)[0] - '0';
}

// "fit" sets `fit`; else a number greater than 0 and at most largestExportScale, written plainly
// ("1.5", "0.25", "3").
bool parseScale(const std::optional<std::string>& text, double& scale, bool& fit) {
    if (text == "fit") {
        fit = true;
        return true;
    }
    // Only digits and dots pass the character check. from_chars then refuses ".", and stops early
    // on "1..2", which the end check turns into a failure. "0" fails the greater-than-zero test.
    if (!text || text->empty() || text->find_first_not_of("0123456789.") != std::string::npos)
        return false;
    double value = 0;
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size() || !(value > 0) ||
        value > largestExportScale)
        return false;
    scale = value;
    fit = false;
    return true;
}

// Wraps a message as the error side of parseCommandLine's result.
Unexpected<CommandLineError> wrong(std::string message) {
    return Unexpected{CommandLineError{std::move(message)}};
}

} // namespace

std::string usageText() {
    return "Usage: ketterly [PATH]\n"
           "       ketterly --json [--direction top-to-bottom|left-to-right] [--columns all|keys|none]\n"
           "                [--seed N] [--focus TABLE [--depth N]] [--arrangement] PATH\n"
           "       ketterly --export OUT [--appearance light|dark] [--scale S|fit]\n"
           "                [--direction top-to-bottom|left-to-right] [--columns all|keys|none]\n"
           "                [--seed N] [--focus TABLE [--depth N]] [--arrangement] PATH\n"
           "       ketterly --diff OLD NEW\n"
           "       ketterly --help | --version\n";
}

// Built around usageText, so the synopsis is written once and appears in both texts.
std::string helpText() {
    return "Ketterly draws the schema of an SQLite database, an SQL script, a folder of SQL\n"
           "migrations or a folder of Swift model files as an entity-relationship diagram. It never\n"
           "writes to the database.\n\n" +
           usageText() +
           "\n"
           "  PATH                 a database file, an SQL script (.sql), a migrations folder\n"
           "                       (.sql files, run in order of their names) or a folder of\n"
           "                       Swift model files\n"
           "  --json               print the loaded document as JSON on standard output\n"
           "  --export OUT         write the whole diagram to OUT: a picture (.png, .jpg, .jpeg,\n"
           "                       .pdf or .svg) or text (.mmd Mermaid, .dbml DBML, .puml PlantUML\n"
           "                       or .dot Graphviz DOT)\n"
           "  --direction DIR      lay the diagram out top-to-bottom (default) or left-to-right;\n"
           "                       for text, DOT and PlantUML write it\n"
           "  --columns DETAIL     show every column (all, the default), only the primary- and\n"
           "                       foreign-key columns (keys), or only the table names (none);\n"
           "                       the node sizes and the layout follow it\n"
           "  --seed N             seed the layout's shuffles (an unsigned 64-bit integer) for a\n"
           "                       reproducible result\n"
           "  --appearance MODE    light (default) or dark, for --export of a picture\n"
           "  --scale S|fit        pixels per point of a PNG or JPEG: a number greater than 0 and\n"
           "                       at most 4 (default 2), or fit: the largest scale up to 2 at\n"
           "                       which neither side exceeds 16,384 pixels\n"
           "  --focus TABLE        only TABLE and the tables related to it, laid out on their own\n"
           "  --depth N            with --focus, the tables within N steps of TABLE along the\n"
           "                       relationships, either way (1 to 5, default 1)\n"
           "  --arrangement        apply what the window remembered for PATH: the tables dragged\n"
           "                       by hand, and the direction and the columns unless given here\n"
           "  --diff OLD NEW       print how the schema of NEW differs from that of OLD as JSON:\n"
           "                       tables added, removed and changed, and for a changed table its\n"
           "                       columns, primary key, foreign keys and indexes (any two sources)\n"
           "  --help, --version    print this help or the version\n";
}

Expected<CommandLine, CommandLineError> parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine result;
    bool sawJson = false, sawExport = false, sawDiff = false, sawAppearance = false, sawDepth = false,
         sawScale = false, sawSeed = false;
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // A copy, so an inline value can be cut off: "--seed=7" becomes "--seed" with the value
        // "7".
        std::string argument = arguments[i];
        std::optional<std::string> inlineValue;
        // Only long options carry an inline value. A short "-h=x" reaches the unknown-option
        // branch.
        if (argument.starts_with("--")) {
            if (auto equals = argument.find('='); equals != std::string::npos) {
                inlineValue = argument.substr(equals + 1);
                argument.resize(equals);
            }
        }
        // Returns the inline value if there is one. Otherwise it consumes the next argument by
        // advancing i, so "--seed 7" takes "7" and the loop resumes after it. At the end of the
        // arguments it yields nothing, and each option reports its own message.
        const auto value = [&]() -> std::optional<std::string> {
            if (inlineValue)
                return inlineValue;
            if (i + 1 < arguments.size())
                return arguments[++i];
            return std::nullopt;
        };
        const bool takesValue = argument == "--export" || argument == "--direction" ||
                                argument == "--columns" || argument == "--seed" ||
                                argument == "--appearance" || argument == "--focus" ||
                                argument == "--depth" || argument == "--scale";
        // An inline value given to a flag is an error, not ignored: "--json=yes" fails.
        if (inlineValue && !takesValue)
            return wrong("option " + argument + " takes no value");

        // Help and version end the parse at once, so options after them go unchecked; an error in
        // an earlier option is still reported first.
        if (argument == "--help" || argument == "-h") {
            result.command = CommandLine::Command::help;
            return result;
        } else if (argument == "--version") {
            result.command = CommandLine::Command::version;
            return result;
        } else if (argument == "--json") {
            sawJson = true;
        } else if (argument == "--diff") {
            sawDiff = true;
        } else if (argument == "--arrangement") {
            result.arrangement = true;
        } else if (argument == "--export") {
            auto out = value();
            // "--export=" gives an empty value, which is refused like a missing one.
            if (!out || out->empty())
                return wrong("--export needs an output file");
            sawExport = true;
            result.exportPath = *out;
        } else if (argument == "--direction") {
            auto text = value();
            // An empty optional compares unequal to both strings, so a missing value lands on the
            // error.
            if (text == "top-to-bottom")
                result.direction = LayoutDirection::topToBottom;
            else if (text == "left-to-right")
                result.direction = LayoutDirection::leftToRight;
            else
                return wrong("--direction takes top-to-bottom or left-to-right");
            // Recorded so that runHeadless lets this direction win over a remembered one.
            result.directionGiven = true;
        } else if (argument == "--columns") {
            auto text = value();
            // A missing value, or text that fromText does not turn into a TableDetail, is refused.
            auto detail = text ? fromText<TableDetail>(*text) : std::nullopt;
            if (!detail)
                return wrong("--columns takes all, keys or none");
            result.tableDetail = *detail;
            result.tableDetailGiven = true;
        } else if (argument == "--seed") {
            auto text = value();
            auto seed = text ? parseSeed(*text) : std::nullopt;
            if (!seed)
                return wrong("--seed takes an unsigned 64-bit integer");
            result.seed = seed;
            sawSeed = true;
        } else if (argument == "--appearance") {
            auto text = value();
            if (text == "light")
                result.appearance = Appearance::light;
            else if (text == "dark")
                result.appearance = Appearance::dark;
            else
                return wrong("--appearance takes light or dark");
            sawAppearance = true;
        } else if (argument == "--focus") {
            auto table = value();
            if (!table || table->empty())
                return wrong("--focus needs a table name");
            // A repeated option overwrites the earlier value: the last --focus counts.
            result.focusTable = *table;
        } else if (argument == "--depth") {
            auto depth = parseDepth(value());
            if (!depth)
                return wrong("--depth takes a whole number from 1 to 5");
            result.focusDepth = *depth;
            sawDepth = true;
        } else if (argument == "--scale") {
            // parseScale writes scale and fitScale only when it succeeds.
            if (!parseScale(value(), result.scale, result.fitScale))
                return wrong("--scale takes a number greater than 0 and at most 4, or fit");
            sawScale = true;
        } else if (argument == "--") {
            paths.insert(paths.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                         arguments.end());
            break;
        } else if (argument.starts_with("-") && argument.size() > 1) {
            return wrong("unknown option " + argument);
        } else {
            paths.push_back(argument);
        }
    }
    // These checks run after the loop, so options may come in any order. Each run reports only the
    // first conflict in this sequence.
    if (sawJson && sawExport)
        return wrong("--json and --export cannot be combined");
    if (sawDiff && (sawJson || sawExport))
        return wrong(std::string("--diff and ") + (sawJson ? "--json" : "--export") + " cannot be combined");
    if (sawAppearance && !sawExport)
        return wrong("--appearance applies to --export only");
    if (sawScale && !sawExport)
        return wrong("--scale applies to --export only");
    if (sawDepth && !result.focusTable)
        return wrong("--depth applies to --focus only");
    // Without --json or --export, focus and arrangement are refused, including with --diff.
    if (result.focusTable && !sawJson && !sawExport)
        return wrong("--focus applies to --json and --export only");
    if (result.arrangement && !sawJson && !sawExport)
        return wrong("--arrangement applies to --json and --export only");
    if (sawDiff) {
        // The two schemas as they are: nothing laid out, so nothing to lay out with.
        if (result.directionGiven || result.tableDetailGiven || sawSeed)
            return wrong("--diff takes no --direction, --columns or --seed");
        // Exactly two paths: OLD then NEW, in the order given.
        if (paths.size() != 2)
            return wrong("--diff needs OLD and NEW");
        result.command = CommandLine::Command::diff;
        result.oldPath = paths[0];
        result.newPath = paths[1];
        return result;
    }
    // Without --diff, one path at most. A missing one is refused only further on, for --json and
    // --export.
    if (paths.size() > 1)
        return wrong("one PATH at most");
    if (!paths.empty())
        result.path = paths.front();
    if (sawJson)
        result.command = CommandLine::Command::json;
    if (sawExport) {
        result.command = CommandLine::Command::exportDiagram;
        const QString target = QString::fromStdString(result.exportPath);
        // The suffix is reported in lower case, as in "unknown export format '.txt'".
        if (!exportFormatForFile(target))
            return wrong("unknown export format '." + QFileInfo(target).suffix().toLower().toStdString() +
                         "': use png, jpg, jpeg, pdf, svg, mmd, dbml, puml or dot");
        const auto format = exportFormatForFile(target);
        // --scale is refused for every format other than PNG and JPEG.
        if (sawScale && format != ExportFormat::png && format != ExportFormat::jpeg)
            return wrong("--scale applies to PNG and JPEG only");
    }
    if ((sawJson || sawExport) && !result.path)
        return wrong("a PATH to read is missing");
    return result;
}

namespace {

// QFile::decodeName turns the bytes into a QString using the platform's file name encoding.
QString decodedPath(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// --diff: both sources loaded at once, each as --json loads it (AppState::openPath), and compared.
int runDiff(const CommandLine& commandLine, std::string& out, std::string& err) {
    // Both loads start before the loop runs. The loop quits only after the second openFinished,
    // whichever side sends it.
    AppState oldSide, newSide;
    QEventLoop loop;
    int pending = 2;
    for (AppState* side : {&oldSide, &newSide})
        QObject::connect(side, &AppState::openFinished, &loop, [&] {
            if (--pending == 0)
                loop.quit();
        });
    oldSide.openPath(decodedPath(commandLine.oldPath));
    newSide.openPath(decodedPath(commandLine.newPath));
    loop.exec();
    // A failure on either side stops the diff with that side's message and code 1; the old side is
    // checked first.
    for (const AppState* side : {&oldSide, &newSide})
        if (!side->schema()) {
            err += side->errorMessage().value_or("The document could not be opened.") + "\n";
            return 1;
        }
    // Each side's wholeSchema() is compared once both sides have a schema.
    const DatabaseSchema& before = *oldSide.wholeSchema();
    const DatabaseSchema& after = *newSide.wholeSchema();
    out += differenceJson(diffSchemas(before, after), before.fileName, after.fileName).serialize();
    return 0;
}

} // namespace

int runHeadless(const CommandLine& commandLine, std::string& out, std::string& err) {
    // Help, version and diff finish inside the switch. The window command does nothing here and
    // returns 0.
    switch (commandLine.command) {
    case CommandLine::Command::help:
        out += helpText();
        return 0;
    case CommandLine::Command::version:
        out += std::string("ketterly ") + KETTERLY_VERSION + "\n";
        return 0;
    case CommandLine::Command::window:
        return 0;
    case CommandLine::Command::diff:
        return runDiff(commandLine, out, err);
    case CommandLine::Command::json:
    case CommandLine::Command::exportDiagram:
        break;
    }

    // Only json and export get here, and parseCommandLine refuses both without a path, so path
    // holds a value.
    const QString path = QFile::decodeName(QByteArray::fromStdString(*commandLine.path));
    // What the window remembered for PATH, only when asked for: scripts stay reproducible.
    std::optional<RememberedArrangement> remembered;
    if (commandLine.arrangement) {
        // An unreadable arrangement is reported as a warning, and the run goes on without it.
        const auto reading = ArrangementStore::read(path);
        if (reading.unreadable)
            err += "ketterly: the remembered arrangement of " + *commandLine.path +
                   " cannot be read; it is ignored\n";
        remembered = reading.arrangement;
    }
    AppState state;
    // A remembered value applies only when the option was not given. A remembered left-to-right
    // with no --direction lays out left to right; --direction top-to-bottom wins over it.
    state.setLayoutDirection(remembered && !commandLine.directionGiven ? remembered->direction
                                                                       : commandLine.direction);
    state.setTableDetail(remembered && !commandLine.tableDetailGiven ? remembered->detail
                                                                     : commandLine.tableDetail);
    // Direction, detail and seed are all set before openPath starts the load.
    state.setLayoutSeed(commandLine.seed);
    QEventLoop loop;
    bool succeeded = false;
    // The flag passed with openFinished decides success; the loop returns after it.
    QObject::connect(&state, &AppState::openFinished, &loop, [&](bool ok) {
        succeeded = ok;
        loop.quit();
    });
    state.openPath(path);
    loop.exec();
    if (!succeeded) {
        err += state.errorMessage().value_or("The document could not be opened.") + "\n";
        return 1;
    }
    // An SQL script's failing row statements were skipped: said in one line, and the run goes on.
    if (state.skippedStatements().count)
        err += state.skippedStatements().description() + "\n";
    // The document as loaded; a copy of it only where the remembered arrangement or a focus changes
    // it (a schema of many thousand tables takes a quarter of a second to copy).
    const DatabaseSchema* shown = state.schema().get();
    const std::vector<RoutedEdge>* edges = &state.routedEdges();
    std::optional<DatabaseSchema> changed;
    std::vector<RoutedEdge> changedEdges;
    // An arrangement with no dragged tables keeps the loaded schema and edges, without a copy.
    if (remembered && !remembered->positions.empty()) {
        // The tables dragged by hand where they were left, and the edges routed from there.
        changed = *shown;
        // Tables with no remembered position keep their laid-out place. Remembered ids that match
        // no table are ignored.
        for (auto& table : changed->tables)
            if (const auto found = remembered->positions.find(table.id); found != remembered->positions.end())
                table.position = found->second;
        changedEdges = routeEdges(changed->relationships, changed->tables, state.layoutDirection(),
                                  state.tableDetail(), AppState::edgeCornerRadius);
        shown = &*changed;
        edges = &changedEdges;
    }
    if (commandLine.focusTable) {
        // A negative index means no table matched the name.
        const int centre = findFocusTable(shown->tables, *commandLine.focusTable);
        if (centre < 0) {
            err += "No table named '" + *commandLine.focusTable + "'.\n";
            return 1;
        }
        const LayoutConfiguration configuration{state.layoutDirection(), AppState::layerSeparation,
                                                AppState::nodeSeparation, AppState::edgeCornerRadius,
                                                state.tableDetail()};
        // A given seed makes the focused layout reproducible; without one, the layout draws from
        // entropy.
        LayoutRandom random =
            commandLine.seed ? LayoutRandom(*commandLine.seed) : LayoutRandom::fromEntropy();
        // The focus works on the arranged copy when there is one, and its result replaces changed
        // and changedEdges.
        FocusedDiagram focused = focusDiagram(*shown, centre, commandLine.focusDepth, configuration, random);
        changed = std::move(focused.schema);
        changedEdges = std::move(focused.edges);
        shown = &*changed;
        edges = &changedEdges;
    }
    if (commandLine.command == CommandLine::Command::json) {
        writeDocumentJson(out, *shown, *edges, state.sourceType(), state.layoutDirection(),
                          state.tableDetail());
        return 0;
    }
    const QString target = QString::fromStdString(commandLine.exportPath);
    const auto format = exportFormatForFile(target);
    if (!format) { // refused while parsing already
        err += "ketterly: unknown export format\n";
        return 2;
    }
    // Text formats are written from the schema alone; pictures are drawn from an ExportDrawing.
    const auto text = textFormatOf(*format);
    Expected<std::monostate, ExportError> written = std::monostate{};
    if (text) {
        written = writeTextExportFile(*shown, state.tableDetail(), state.layoutDirection(), *text, target);
    } else {
        // When a changed copy exists, it is moved into the drawing rather than copied again.
        const ExportDrawing drawing(changed ? std::move(*changed) : *shown, state.tableDetail(),
                                    commandLine.appearance);
        // "fit" asks the drawing for its own scale; otherwise the --scale value given, or
        // CommandLine's default, is used.
        written = writeExportFile(drawing, *format, target,
                                  commandLine.fitScale ? drawing.fitScale() : commandLine.scale);
    }
    // The export error's message goes to err, with code 1.
    if (!written) {
        err += written.error().message.toStdString() + "\n";
        return 1;
    }
    return 0;
}

} // namespace ketterly
