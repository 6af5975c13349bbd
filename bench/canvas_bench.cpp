// Painting the canvas of a 1,000-table diagram (1,500 relationships) in a 1600 × 1000 view,
// fitted (zoom 0.1, the overview form) and at zoom 1: a repaint after a pan by one point (a diagram
// this big is put together from tiles kept), after a pan by a fraction of a point (every tile is
// painted: background, grid, edges and nodes are all drawn again; node pictures come from their
// cache) and after a pan of 40 points, a repaint of an unchanged view, the frame after a filter keystroke,
// one step of a table drag (its edges routed again, repaint) and a drop (the frame after a drag ends).
// Offscreen platform; each repaint renders the widget into an image of its size. The window paints a diagram
// this big ahead on a worker; here every frame is painted on the calling thread, so that it is timed whole.

#include "GeneratedDiagram.h"
#include "app/AppState.h"
#include "canvas/ERDCanvasView.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

using namespace ketterly;

namespace {

constexpr int tableCount = 1000;
const QSize viewSize(1600, 1000);

struct Fixture {
    AppState state;
    ERDCanvasView canvas{state};
    QImage image{viewSize, QImage::Format_ARGB32_Premultiplied};

    Fixture() { canvas.setPaintsAhead(false); }

    void fit() { canvas.fitToView(QSizeF(viewSize)); }

    // Zoom 1 with the diagram's middle table in the middle of the view.
    void zoomOne() { bench::centreMiddleTable(state, canvas.displayedTables(), viewSize); }

    void repaint() { canvas.render(&image); }

    // The view point of the table nearest the middle of the view.
    QPointF tableInView() const {
        QPointF best;
        double bestDistance = 1e300;
        const QPointF middle(viewSize.width() / 2.0, viewSize.height() / 2.0);
        for (const auto& table : canvas.displayedTables()) {
            const QPointF point = QPointF(table.position.x, table.position.y) * canvas.effectiveZoom() +
                                  canvas.effectiveOffset();
            const double distance = std::hypot(point.x() - middle.x(), point.y() - middle.y());
            if (distance < bestDistance) {
                bestDistance = distance;
                best = point;
            }
        }
        return best;
    }

    void send(QEvent::Type type, QPointF point, Qt::MouseButtons buttons) {
        QMouseEvent event(type, point, canvas.mapToGlobal(point), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(&canvas, &event);
    }
};

Fixture* fixture = nullptr;

// How each iteration of a repaint pans: back and forth by a point (a big diagram's frame is then put
// together from the tiles kept); by a fraction of a point not panned by before, a look no tile is
// kept for, so that the frame is painted whole (as the frame after a zoom is); or on by 40 points in
// one direction, the steps of a pan by hand, which bring a column of tiles not shown before into
// view every few steps.
enum class Pan { point, fraction, across };

void repaintBenchmark(benchmark::State& state, bool fitted, Pan pan) {
    fitted ? fixture->fit() : fixture->zoomOne();
    fixture->repaint(); // fills the node cache at this scale
    int step = 0;
    double slowest = 0; // the slowest frame's milliseconds
    for (auto _ : state) {
        const Size at = fixture->state.panOffset();
        ++step;
        const double by = pan == Pan::point      ? (step % 2 == 0 ? 1 : -1)
                          : pan == Pan::fraction ? (step % 2 == 0 ? 1 : -1) * (0.5 + step * 1e-6)
                                                 : -40.0;
        fixture->state.setPanOffset({at.width + by, at.height});
        const auto start = std::chrono::steady_clock::now();
        fixture->repaint();
        slowest = std::max(
            slowest,
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["slowest_ms"] = slowest;
}

void unchangedBenchmark(benchmark::State& state, bool fitted) {
    fitted ? fixture->fit() : fixture->zoomOne();
    fixture->repaint();
    for (auto _ : state)
        fixture->repaint();
}

void dragBenchmark(benchmark::State& state, bool fitted) {
    fitted ? fixture->fit() : fixture->zoomOne();
    const QPointF start = fixture->tableInView();
    fixture->send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    fixture->send(QEvent::MouseMove, start + QPointF(20, 0), Qt::LeftButton);
    fixture->repaint();
    if (!fixture->canvas.draggingTableId()) {
        state.SkipWithError("no table under the pointer");
        return;
    }
    int step = 0;
    for (auto _ : state) {
        ++step;
        fixture->send(QEvent::MouseMove, start + QPointF(20 + step % 40, step % 17), Qt::LeftButton);
        fixture->repaint();
    }
    fixture->send(QEvent::MouseButtonRelease, start + QPointF(20, 0), Qt::NoButton);
}

// A drop: a table pressed and moved 30 points (not timed), then released and the frame after it
// painted (timed). The table goes back and forth, so it stays under the pointer.
void dropBenchmark(benchmark::State& state, bool fitted) {
    fitted ? fixture->fit() : fixture->zoomOne();
    QPointF at = fixture->tableInView();
    double way = 30;
    for (auto _ : state) {
        state.PauseTiming();
        fixture->send(QEvent::MouseButtonPress, at, Qt::LeftButton);
        fixture->send(QEvent::MouseMove, at + QPointF(way, 0), Qt::LeftButton);
        fixture->repaint();
        const bool dragging = fixture->canvas.draggingTableId().has_value();
        state.ResumeTiming();
        fixture->send(QEvent::MouseButtonRelease, at + QPointF(way, 0), Qt::NoButton);
        fixture->repaint();
        if (!dragging) {
            state.SkipWithError("no table under the pointer");
            return;
        }
        at += QPointF(way, 0);
        way = -way;
    }
}

// The frame after a keystroke in the sidebar's filter: "name" (a column of every table, so every
// node is drawn again with that row marked) and back to no filter, in turn. The marked pictures
// are made on the first keystroke and kept; the first repaint is printed apart.
void filterBenchmark(benchmark::State& state, bool fitted) {
    fitted ? fixture->fit() : fixture->zoomOne();
    fixture->state.setTableFilter("");
    fixture->repaint();
    bool filtering = false;
    for (auto _ : state) {
        filtering = !filtering;
        fixture->state.setTableFilter(filtering ? "name" : "");
        fixture->repaint();
    }
    fixture->state.setTableFilter("");
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QTemporaryDir dir;
    Fixture local;
    fixture = &local;
    // KETTERLY_BENCH_DATABASE names another database to paint instead of the generated one.
    const char* other = std::getenv("KETTERLY_BENCH_DATABASE");
    const bool opened = other ? bench::openDiagram(local.state, other, 600000)
                              : bench::openGeneratedDiagram(local.state, dir, tableCount, 120000);
    if (!opened) {
        std::fprintf(stderr, "canvas_bench: the database did not open\n");
        return 1;
    }
    local.canvas.resize(viewSize);
    local.canvas.show();
    QApplication::processEvents();

    // The first repaint after opening, with nothing cached yet.
    local.fit();
    const auto before = std::chrono::steady_clock::now();
    local.repaint();
    const double firstMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count();
    std::printf("first repaint, fitted, nothing cached: %.1f ms (zoom %.3f, %zu tables, %zu relationships)\n",
                firstMs, local.state.zoomLevel(), local.state.schema()->tables.size(),
                local.state.schema()->relationships.size());

    for (const auto& [name, pan] :
         {std::pair{"Repaint", Pan::point}, std::pair{"RepaintNewTiles", Pan::fraction},
          std::pair{"PanAcross", Pan::across}})
        for (const bool fitted : {true, false})
            benchmark::RegisterBenchmark((std::string(name) + (fitted ? "/fitted" : "/zoom1")).c_str(),
                                         repaintBenchmark, fitted, pan)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
    benchmark::RegisterBenchmark("RepaintUnchanged/fitted", unchangedBenchmark, true)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("RepaintUnchanged/zoom1", unchangedBenchmark, false)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    {
        // The first frame with the filter: every marked picture is made.
        local.fit();
        local.repaint();
        local.state.setTableFilter("name");
        const auto start = std::chrono::steady_clock::now();
        local.repaint();
        std::printf(
            "first repaint, fitted, after the filter's first keystroke: %.1f ms\n",
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        local.state.setTableFilter("");
    }
    benchmark::RegisterBenchmark("FilterKeystroke/fitted", filterBenchmark, true)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("FilterKeystroke/zoom1", filterBenchmark, false)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("DragStep/fitted", dragBenchmark, true)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("DragStep/zoom1", dragBenchmark, false)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("Drop/fitted", dropBenchmark, true)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("Drop/zoom1", dropBenchmark, false)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixture = nullptr;
    return 0;
}
