// One keystroke in the sidebar's filter over a 10,000-table schema (ten columns a table): the
// text goes into AppState's table filter, every table and column name is searched, and the list
// shows the tables found with the columns that matched, laid out before the next event. Three
// kinds of keystroke: one letter that every table name holds (10,000 rows shown), a column name
// part that every table holds through its columns (10,000 rows a line taller), and a text found
// nowhere. Each iteration types the text's last character or erases it, in turn. Offscreen.

#include "GeneratedDiagram.h"
#include "app/AppState.h"
#include "shell/SidebarView.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>

using namespace ketterly;

namespace {

constexpr int tableCount = 10000;

SidebarView* sidebar = nullptr;

void keystrokeBenchmark(benchmark::State& state, const char* text) {
    QLineEdit* field = sidebar->filterField();
    const QString full = QString::fromLatin1(text);
    field->setText(full.chopped(1));
    QApplication::processEvents();
    bool typed = false;
    for (auto _ : state) {
        if (typed)
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::keyClicks(field, full.right(1));
        typed = !typed;
        QApplication::processEvents(); // the list lays its rows out
    }
    state.counters["rows"] = sidebar->list()->model()->rowCount();
    field->clear();
    QApplication::processEvents();
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QTemporaryDir dir;
    AppState state;
    if (!bench::openGeneratedDiagram(state, dir, tableCount, 600000)) {
        std::fprintf(stderr, "filter_bench: the generated database did not open\n");
        return 1;
    }
    SidebarView view(state);
    sidebar = &view;
    view.resize(240, 900);
    view.show();
    QApplication::processEvents();
    std::printf("%zu tables\n", state.schema()->tables.size());

    // "t": every generated name starts with it; "name": a column of every table, not a table name.
    benchmark::RegisterBenchmark("Keystroke/everyTableByName", keystrokeBenchmark, "t")
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("Keystroke/everyTableByColumn", keystrokeBenchmark, "name")
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("Keystroke/nothingFound", keystrokeBenchmark, "zqx")
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
