// Renders the window with a document open into a PNG, in the light or the dark appearance, under
// the offscreen platform: the README's pictures come from here, so they follow the program.
// PATH `welcome` renders the welcome screen on its own instead of opening a document; a sixth
// argument TABLE shows the data browser on that table with its first row chosen, focus:TABLE
// the diagram focused on that table (one step), with the status bar's notice of a reload, and
// compare:OLD the diagram compared with the older version OLD (File › Compare With...).
//
//   screenshot OUT.png PATH|welcome [light|dark] [WIDTHxHEIGHT] [TABLE|focus:TABLE|compare:OLD]

#include "app/AppState.h"
#include "data/views/DataViewerView.h"
#include "shell/MainWindow.h"
#include "shell/WelcomeView.h"

#include <QApplication>
#include <QFile>
#include <QPalette>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

QPalette darkPalette() {
    QPalette palette;
    const QColor window(40, 40, 43), base(30, 30, 32), text(235, 235, 240);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Highlight, QColor(10, 132, 255));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::PlaceholderText, QColor(150, 150, 155));
    palette.setColor(QPalette::Mid, QColor(70, 70, 74));
    return palette;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: screenshot OUT.png PATH|welcome [light|dark] [WIDTHxHEIGHT] "
                             "[TABLE|focus:TABLE|compare:OLD]\n");
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    const bool dark = argc > 3 && std::string(argv[3]) == "dark";
    QApplication::setPalette(dark ? darkPalette() : QApplication::style()->standardPalette());
    int width = 1700, height = 1500;
    if (argc > 4)
        std::sscanf(argv[4], "%dx%d", &width, &height);

    if (std::string(argv[2]) == "welcome") {
        ketterly::WelcomeView welcome;
        welcome.resize(width, height);
        welcome.show();
        QTimer::singleShot(300, &app, &QApplication::quit);
        app.exec();
        if (!welcome.grab().save(QString::fromLocal8Bit(argv[1]))) {
            std::fprintf(stderr, "screenshot: could not write %s\n", argv[1]);
            return 1;
        }
        return 0;
    }

    ketterly::AppState state;
    state.setLayoutSeed(1);
    ketterly::MainWindow window(state);
    window.resize(width, height);
    window.show();
    QSignalSpy finished(&state, &ketterly::AppState::openFinished);
    state.openPath(QFile::decodeName(argv[2]));
    if (!finished.wait(60000) || !finished.first().first().toBool()) {
        std::fprintf(stderr, "screenshot: could not open %s\n", argv[2]);
        return 1;
    }
    const std::string focusPrefix = "focus:", comparePrefix = "compare:";
    if (argc > 5 && std::string(argv[5]).starts_with(comparePrefix)) {
        QSignalSpy compared(&state, &ketterly::AppState::comparisonFinished);
        state.compareWith(QFile::decodeName(argv[5] + comparePrefix.size()));
        if (!compared.wait(30000) || !compared.first().first().toBool()) {
            std::fprintf(stderr, "screenshot: could not compare with %s\n", argv[5] + comparePrefix.size());
            return 1;
        }
    } else if (argc > 5 && std::string(argv[5]).starts_with(focusPrefix)) {
        QSignalSpy reloaded(&state, &ketterly::AppState::reloadFinished);
        state.reload();
        QSignalSpy relaid(&state, &ketterly::AppState::relayoutFinished);
        if (!reloaded.wait(30000) || !state.focusOn(std::string(argv[5]).substr(focusPrefix.size()), 1) ||
            !relaid.wait(30000)) {
            std::fprintf(stderr, "screenshot: could not focus on %s\n", argv[5]);
            return 1;
        }
    } else if (argc > 5) {
        for (const auto& table : state.schema()->tables)
            if (table.name == argv[5])
                state.setSelectedTable(table);
        state.setViewMode(ketterly::ViewMode::data);
        auto& viewer = window.dataViewer()->viewer();
        if (!QTest::qWaitFor([&] { return !viewer.isLoading(); }, 30000)) {
            std::fprintf(stderr, "screenshot: the rows of %s did not load\n", argv[5]);
            return 1;
        }
        if (!viewer.rows()->empty())
            viewer.setSelection(ketterly::DataGridSelection::row(viewer.rows()->front().id));
    }
    // The canvas fits itself shortly after it shows a document; let that and its animations end.
    QTimer::singleShot(1500, &app, &QApplication::quit);
    app.exec();
    if (!window.grab().save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "screenshot: could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
