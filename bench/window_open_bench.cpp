// Opening the generated 1,000-table database in the window, as a user does: the time from the
// open request to the first diagram painted on the canvas, and the longest the UI thread went
// without turning its event loop meanwhile (the loading veil's indicator turns on that loop).
// Offscreen platform, a 1600 × 1000 window. Then the time from the Export button to its sheet, and
// to its preview drawn.
//
//   window_open_bench [RUNS]    (default 7; the median and the range are printed)
//
// KETTERLY_BENCH_DATABASE names another database to open instead of the generated one.
//
// The runs alternate between two copies of the database under different names, so that every
// open replaces the document and the canvas paints it anew.

#include "GeneratedDatabase.h"
#include "UiStalls.h"
#include "app/AppState.h"
#include "canvas/ERDCanvasView.h"
#include "shell/ExportSheetView.h"
#include "shell/LoadingOverlay.h"
#include "shell/MainWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace ketterly;

namespace {

constexpr int tableCount = 1000;

// Watches the canvas for its first paint after the document named `fileName` has arrived.
class FirstPaint : public QObject {
  public:
    FirstPaint(AppState& state, QObject* canvas, QString fileName)
        : state_(state), fileName_(std::move(fileName)) {
        canvas->installEventFilter(this);
    }
    bool painted = false;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !painted && state_.schema() &&
            QString::fromStdString(state_.schema()->fileName) == fileName_)
            painted = true; // the paint itself follows; the caller's next loop turn comes after it
        return false;
    }

  private:
    AppState& state_;
    QString fileName_;
};

struct Run {
    double readyMs = 0; // the document arrived on the UI thread
    double firstPaintMs = 0;
    double longestStallMs = 0;
    int turns = 0;
};

Run openOnce(AppState& state, MainWindow& window, const QString& path) {
    const QString fileName = path.section('/', -1);
    FirstPaint watcher(state, window.canvas(), fileName);
    QEventLoop loop;
    QElapsedTimer clock, sinceTick;
    Run run;
    QTimer ticks; // a loop turn every few milliseconds, unless the UI thread is busy
    ticks.setInterval(2);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        run.longestStallMs = std::max(run.longestStallMs, sinceTick.nsecsElapsed() / 1e6);
        sinceTick.restart();
        run.turns = std::max(run.turns, window.loadingOverlay()->turns());
        // A big diagram's frame is painted ahead: until it is shown, the canvas shows the last one.
        if (watcher.painted && !window.canvas()->isFramePending()) {
            run.firstPaintMs = clock.nsecsElapsed() / 1e6;
            loop.quit();
        }
    });
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    const auto ready =
        QObject::connect(&state, &AppState::openFinished, [&] { run.readyMs = clock.nsecsElapsed() / 1e6; });
    clock.start();
    sinceTick.start();
    ticks.start();
    state.openDatabase(path);
    loop.exec();
    ticks.stop();
    QObject::disconnect(ready);
    return run;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    bench::TracingApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;

    QTemporaryDir dir;
    const QString first = dir.path() + "/generated.db", second = dir.path() + "/generated_copy.db";
    const char* other = std::getenv("KETTERLY_BENCH_DATABASE");
    if (other ? !QFile::copy(QString::fromLocal8Bit(other), first)
              : (bench::writeGeneratedDatabase(first.toStdString(), tableCount), false)) {
        std::fprintf(stderr, "window_open_bench: could not copy %s\n", other);
        return 1;
    }
    if (!QFile::copy(first, second)) {
        std::fprintf(stderr, "window_open_bench: could not copy the database\n");
        return 1;
    }

    AppState state;
    state.setLayoutSeed(7);
    MainWindow window(state);
    window.resize(1600, 1000);
    window.show();
    QApplication::processEvents();

    std::vector<double> paints, stalls;
    std::size_t tables = other ? 0 : tableCount;
    for (int i = 0; i < runs; ++i) {
        const Run run = openOnce(state, window, i % 2 == 0 ? first : second);
        if (tables == 0 && state.schema())
            tables = state.schema()->tables.size();
        if (run.firstPaintMs <= 0 || !state.schema() || state.schema()->tables.size() != tables) {
            std::fprintf(stderr, "window_open_bench: run %d did not paint the document\n", i + 1);
            return 1;
        }
        std::printf("run %d: document ready %.1f ms, first paint %.1f ms, longest UI stall %.1f ms, veil "
                    "turned %d times\n",
                    i + 1, run.readyMs, run.firstPaintMs, run.longestStallMs, run.turns);
        paints.push_back(run.firstPaintMs);
        stalls.push_back(run.longestStallMs);
    }
    std::printf("open request to first painted diagram, %zu tables: median %.1f ms (%.1f to %.1f)\n", tables,
                median(paints), *std::min_element(paints.begin(), paints.end()),
                *std::max_element(paints.begin(), paints.end()));
    std::printf("longest UI-thread stall during an open: median %.1f ms (%.1f to %.1f)\n", median(stalls),
                *std::min_element(stalls.begin(), stalls.end()),
                *std::max_element(stalls.begin(), stalls.end()));

    // The Export button: the drawing is made on the UI thread before the sheet shows, and its
    // preview too unless the diagram is big, when a worker draws it while the sheet shows.
    std::vector<double> sheets, previews;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        window.exportDiagram();
        sheets.push_back(clock.nsecsElapsed() / 1e6);
        ExportSheetView* sheet = window.exportSheet();
        if (!sheet) {
            std::fprintf(stderr, "window_open_bench: no export sheet\n");
            return 1;
        }
        if (sheet->previewImage().isNull()) {
            QEventLoop drawn;
            QObject::connect(sheet, &ExportSheetView::previewDrawn, &drawn, &QEventLoop::quit);
            drawn.exec();
        }
        previews.push_back(clock.nsecsElapsed() / 1e6);
        sheet->close();
        QApplication::processEvents();
    }
    std::printf("Export button to the sheet shown: median %.1f ms (%.1f to %.1f)\n", median(sheets),
                *std::min_element(sheets.begin(), sheets.end()),
                *std::max_element(sheets.begin(), sheets.end()));
    std::printf("Export button to its preview drawn: median %.1f ms (%.1f to %.1f)\n", median(previews),
                *std::min_element(previews.begin(), previews.end()),
                *std::max_element(previews.begin(), previews.end()));
    return 0;
}
