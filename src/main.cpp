#include "app/AppState.h"
#include "cli/CommandLine.h"
#include "shell/MainWindow.h"

#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <iostream>

int main(int argc, char* argv[]) {
    using namespace ketterly;
    std::vector<std::string> arguments(argv + 1, argv + argc);
    auto commandLine = parseCommandLine(arguments);
    if (!commandLine) {
        std::cerr << "ketterly: " << commandLine.error().message << "\n" << usageText();
        return 2;
    }

    const auto runCommand = [&] {
        std::string out, err;
        const int status = runHeadless(*commandLine, out, err);
        std::cout << out << std::flush;
        std::cerr << err << std::flush;
        return status;
    };
    if (commandLine->command == CommandLine::Command::exportDiagram) {
        // Drawing needs fonts, not a screen: export works with no display at all.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // Scripts read standard error for the one line of our own reason; the toolkit's remarks
        // about the environment (a missing runtime directory, say) would only be noise there.
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
            if (type == QtCriticalMsg || type == QtFatalMsg)
                std::cerr << message.toStdString() << "\n";
        });
        QGuiApplication app(argc, argv);
        return runCommand();
    }
    if (commandLine->command != CommandLine::Command::window) {
        QCoreApplication app(argc, argv);
        return runCommand();
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName("Ketterly");
    QApplication::setApplicationVersion(KETTERLY_VERSION);
    QApplication::setDesktopFileName("ketterly");
    QApplication::setWindowIcon(QIcon(":/ketterly.svg"));
    AppState state;
    state.setLayoutDirection(commandLine->direction);
    state.setLayoutSeed(commandLine->seed);
    MainWindow window(state);
    window.show();
    if (commandLine->path)
        openPath(state, *commandLine->path);
    return app.exec();
}
