#include "app/AppState.h"
#include "cli/CommandLine.h"
#include "shell/MainWindow.h"
#include "ui/Icons.h"

#include <QApplication>
#include <QFile>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace {

int quitPipe[2] = {-1, -1};

void requestQuit(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(quitPipe[1], &byte, 1);
}

// A session that ends, or Ctrl+C in a terminal, quits the window the way closing it does, so the
// working copies in the temporary directory are removed; the signal's default would leave them.
// The handler only writes to a pipe; the event loop does the rest.
void quitOnTerminationSignals(QCoreApplication& app) {
    if (::pipe2(quitPipe, O_CLOEXEC) != 0)
        return;
    auto* notifier = new QSocketNotifier(quitPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
    struct sigaction action {};
    action.sa_handler = requestQuit;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}

// The settings go to ~/.config/Ketterly/Ketterly.conf, the remembered arrangements to
// ~/.local/share/Ketterly/Ketterly/arrangements; the command line reads the same ones.
void nameApplication() {
    QCoreApplication::setOrganizationName("Ketterly");
    QCoreApplication::setApplicationName("Ketterly");
    QCoreApplication::setApplicationVersion(KETTERLY_VERSION);
}

} // namespace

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
        nameApplication();
        return runCommand();
    }
    if (commandLine->command != CommandLine::Command::window) {
        QCoreApplication app(argc, argv);
        nameApplication();
        return runCommand();
    }

    QApplication app(argc, argv);
    nameApplication();
    QApplication::setDesktopFileName("ketterly");
    QApplication::setWindowIcon(ui::applicationIcon());
    quitOnTerminationSignals(app);
    AppState state;
    state.setLayoutDirection(commandLine->direction);
    state.setTableDetail(commandLine->tableDetail);
    state.setLayoutSeed(commandLine->seed);
    state.setRemembersArrangements(true); // in the data folder: ~/.local/share/Ketterly/Ketterly
    MainWindow window(state);
    window.show();
    if (commandLine->path)
        state.openPath(QFile::decodeName(QByteArray::fromStdString(*commandLine->path)));
    return app.exec();
}
