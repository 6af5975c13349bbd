// The minimap over a generated 10,000-table diagram (15,000 relationships) beside a 1600 × 1000
// canvas: its repaint on each step of a pan (the kept picture and the frame over it), a whole pan
// frame (canvas and minimap), and the picture made again (as after a drag or a re-layout).
// Offscreen platform; each repaint renders the widget into an image of its size.

#include "GeneratedDiagram.h"
#include "app/AppState.h"
#include "canvas/ERDCanvasView.h"
#include "canvas/MinimapView.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace ketterly;

namespace {

constexpr int tableCount = 10000;
const QSize viewSize(1600, 1000);
constexpr int inset = 16;

struct Fixture {
    AppState state;
    QWidget area;
    ERDCanvasView canvas{state, &area};
    MinimapView minimap{state, canvas, &area};
    QImage canvasImage{viewSize, QImage::Format_ARGB32_Premultiplied};
    QImage minimapImage;

    void place() {
        area.resize(viewSize);
        canvas.setGeometry(area.rect());
        const QSize size = minimap.sizeHint();
        minimap.setGeometry(inset, viewSize.height() - size.height() - inset, size.width(), size.height());
        minimapImage = QImage(size, QImage::Format_ARGB32_Premultiplied);
    }

    void fit() { canvas.fitToView(QSizeF(viewSize)); }

    // Zoom 1 with the diagram's middle table in the middle of the view.
    void zoomOne() { bench::centreMiddleTable(state, canvas.displayedTables(), viewSize); }

    void panByOnePoint(int step) {
        const Size pan = state.panOffset();
        state.setPanOffset({pan.width + (step % 2 == 0 ? 1 : -1), pan.height});
    }

    void repaintMinimap() { minimap.render(&minimapImage); }
    void repaintCanvas() { canvas.render(&canvasImage); }
};

Fixture* fixture = nullptr;

void setView(bool fitted) {
    fitted ? fixture->fit() : fixture->zoomOne();
}

// Fails the benchmark when the minimap is hidden or its picture was made again during the pan.
bool checkPicture(benchmark::State& state, qint64 before) {
    if (!fixture->minimap.isVisible()) {
        state.SkipWithError("the minimap is hidden");
        return false;
    }
    if (fixture->minimap.picture().cacheKey() != before) {
        state.SkipWithError("the minimap drew its picture again during the pan");
        return false;
    }
    return true;
}

void minimapPanBenchmark(benchmark::State& state, bool fitted) {
    setView(fitted);
    fixture->repaintMinimap(); // makes the picture, once
    const qint64 picture = fixture->minimap.picture().cacheKey();
    int step = 0;
    for (auto _ : state) {
        fixture->panByOnePoint(++step);
        fixture->repaintMinimap();
    }
    checkPicture(state, picture);
}

void panFrameBenchmark(benchmark::State& state, bool fitted) {
    setView(fitted);
    fixture->repaintCanvas();
    fixture->repaintMinimap();
    const qint64 picture = fixture->minimap.picture().cacheKey();
    int step = 0;
    for (auto _ : state) {
        fixture->panByOnePoint(++step);
        fixture->repaintCanvas();
        fixture->repaintMinimap();
    }
    checkPicture(state, picture);
}

// The picture made again: each iteration changes the minimap's width by a point, as a new size
// does, and repaints it.
void minimapPictureBenchmark(benchmark::State& state) {
    fixture->zoomOne();
    MinimapView& minimap = fixture->minimap;
    const QSize size = minimap.size();
    int step = 0;
    for (auto _ : state) {
        minimap.resize(size.width() - (++step % 2), size.height());
        fixture->repaintMinimap();
    }
    minimap.resize(size);
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QTemporaryDir dir;
    Fixture local;
    fixture = &local;
    const auto opening = std::chrono::steady_clock::now();
    if (!bench::openGeneratedDiagram(local.state, dir, tableCount, 900000)) {
        std::fprintf(stderr, "minimap_bench: the generated database did not open\n");
        return 1;
    }
    const double openSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - opening).count();
    local.place();
    local.area.show();
    QApplication::processEvents();
    std::printf("opened and laid out in %.1f s: %zu tables, %zu relationships; minimap %d x %d\n",
                openSeconds, local.state.schema()->tables.size(), local.state.schema()->relationships.size(),
                local.minimap.width(), local.minimap.height());

    std::vector<benchmark::internal::Benchmark*> registered;
    for (const bool fitted : {true, false}) {
        const std::string view = fitted ? "fitted" : "zoom1";
        registered.push_back(
            benchmark::RegisterBenchmark(("MinimapPan/" + view).c_str(), minimapPanBenchmark, fitted));
        registered.push_back(
            benchmark::RegisterBenchmark(("PanFrame/" + view).c_str(), panFrameBenchmark, fitted));
    }
    registered.push_back(benchmark::RegisterBenchmark("MinimapPicture", minimapPictureBenchmark));
    for (benchmark::internal::Benchmark* entry : registered)
        entry->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixture = nullptr;
    return 0;
}
