// Focusing on the busiest hub of a generated application-shaped database (lookups, hubs, chains
// and cycles; 10,000 tables by default) in the window at depth 2, as a user
// does with F: the time from the key's action to the first canvas paint of the focused diagram,
// and the longest the UI thread went without turning its event loop meanwhile. Then Show All, the
// way back. Offscreen platform, a 1600 × 1000 window.
//
//   focus_bench [RUNS] [TABLES]    (default 7 runs over 10,000 tables; the median and range printed)
//
// KETTERLY_BENCH_DATABASE names another database to focus in instead of the generated one.

#include "GeneratedDatabase.h"
#include "UiStalls.h"
#include "app/AppState.h"
#include "canvas/ERDCanvasView.h"
#include "layout/SchemaFocus.h"
#include "shell/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <vector>

using namespace ketterly;
using namespace ketterly::bench;

namespace {

// The table with the most relationships, either way.
std::string hubOf(const DatabaseSchema& schema) {
    std::map<std::string, int> degree;
    for (const auto& relationship : schema.relationships) {
        ++degree[relationship.fromTable];
        ++degree[relationship.toTable];
    }
    return std::max_element(degree.begin(), degree.end(),
                            [](const auto& a, const auto& b) { return a.second < b.second; })
        ->first;
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    TracingApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const int tableCount = argc > 2 ? std::max(10, std::atoi(argv[2])) : 10000;

    QTemporaryDir dir;
    QString path = dir.path() + "/generated.db";
    if (const char* other = std::getenv("KETTERLY_BENCH_DATABASE"))
        path = QString::fromLocal8Bit(other);
    else
        bench::writeShapedDatabase(path.toStdString(), tableCount);
    AppState state;
    state.setLayoutSeed(7);
    MainWindow window(state);
    window.resize(1600, 1000);
    window.show();
    if (!openAndSettle(state, window, path)) {
        std::fprintf(stderr, "focus_bench: the generated database did not open\n");
        return 1;
    }
    const std::string hub = hubOf(*state.schema());
    const auto& whole = state.schema()->tables;
    const int centre = findFocusTable(whole, hub);
    state.setSelectedTable(whole[static_cast<std::size_t>(centre)]);
    window.canvas()->repaint(); // the selection shown before anything is measured
    QApplication::processEvents();
    const auto sizes = focusSizes(*state.schema(), centre);
    std::printf("focus_bench: %zu tables, hub %s: %d tables at depth 1, %d at depth 2\n", whole.size(),
                hub.c_str(), sizes[0], sizes[1]);

    std::vector<Run> focusing, showingAll;
    const std::size_t all = whole.size();
    for (int i = 0; i < runs; ++i) {
        // F on the canvas triggers the focus action; the depth is the focus bar's.
        focusing.push_back(measure(
            window, [&] { state.focusOn(hub, 2); },
            [&] { return state.schema() && state.schema()->tables.size() < all; }));
        showingAll.push_back(measure(
            window, [&] { state.showAll(); },
            [&] { return state.schema() && state.schema()->tables.size() == all; }));
    }
    report("focus at depth 2 (request to painted diagram)", focusing);
    report("Show All (request to painted diagram)", showingAll);
    return 0;
}
