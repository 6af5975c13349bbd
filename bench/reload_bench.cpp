// Reloading a generated application-shaped database (1,000 tables by default) shown in the window,
// as after another program changed it: each run adds a table to the file, then reloads (what the
// file watcher does once the file has been quiet for half a second). Measured: the time from the
// reload to the canvas painting the new version, and the longest the UI thread went without
// turning its event loop until the canvas is still. Offscreen platform, a 1600 × 1000 window.
//
//   reload_bench [RUNS] [TABLES]    (default 7 runs over 1,000 tables; the median and range printed)

#include "GeneratedDatabase.h"
#include "UiStalls.h"
#include "app/AppState.h"
#include "shell/MainWindow.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace ketterly;
using namespace ketterly::bench;

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    TracingApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const int tableCount = argc > 2 ? std::max(10, std::atoi(argv[2])) : 1000;

    QTemporaryDir dir;
    const std::string path = (dir.path() + "/generated.db").toStdString();
    writeShapedDatabase(path, tableCount);
    AppState state;
    state.setLayoutSeed(7);
    MainWindow window(state);
    window.resize(1600, 1000);
    window.show();
    state.setFollowsFile(false); // the bench reloads itself, once per change
    if (!openAndSettle(state, window, QString::fromStdString(path))) {
        std::fprintf(stderr, "reload_bench: the generated database did not open\n");
        return 1;
    }
    state.setSelectedTable(state.schema()->tables.front());
    window.canvas()->repaint();
    QApplication::processEvents();

    std::vector<Run> reloads;
    for (int i = 0; i < runs; ++i) {
        {
            detail::Database db(path, SQLITE_OPEN_READWRITE);
            detail::run(db.get(), "CREATE TABLE added_" + std::to_string(i) + "(id INTEGER PRIMARY KEY)");
        }
        const std::size_t expected = state.schema()->tables.size() + 1;
        reloads.push_back(measure(
            window, [&] { state.reload(); },
            [&] { return state.schema() && state.schema()->tables.size() == expected; }));
    }
    std::printf("reload_bench: %d tables\n", tableCount);
    report("reload after a change (request to painted diagram)", reloads);
    return 0;
}
