#pragma once

// How long the window takes to show a change, and how long its UI thread goes without turning the
// event loop meanwhile: the window's benchmarks run an action, then the event loop until the
// canvas has painted the result and its animations have ended, ticking every 2 ms.

#include "app/AppState.h"
#include "canvas/ERDCanvasView.h"
#include "shell/MainWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

namespace ketterly::bench {

// With KETTERLY_BENCH_TRACE set, the milliseconds over which an event or a stall is printed (12
// when the variable is no number); 0 when it is not set.
inline double traceThreshold() {
    const char* value = std::getenv("KETTERLY_BENCH_TRACE");
    if (!value)
        return 0;
    const double threshold = std::atof(value);
    return threshold > 0 ? threshold : 12;
}

// The application, which with KETTERLY_BENCH_TRACE set prints every event that kept the UI thread
// longer than that many milliseconds (12 when it is no number): its type, its receiver's class, the
// thread's processor time and the time that went by. Where the two differ, the thread waited or was
// not running.
class TracingApplication : public QApplication {
  public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        if (!tracing_)
            return QApplication::notify(receiver, event);
        const int type = event->type();
        const char* receiverClass = receiver->metaObject()->className();
        const double cpuBefore = threadMilliseconds();
        QElapsedTimer clock;
        clock.start();
        const bool handled = QApplication::notify(receiver, event);
        const double wall = clock.nsecsElapsed() / 1e6;
        if (wall > threshold_)
            std::fprintf(stderr, "  event %d to %s: %.1f ms processor, %.1f ms\n", type, receiverClass,
                         threadMilliseconds() - cpuBefore, wall);
        return handled;
    }

  private:
    static double threadMilliseconds() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
    }
    double threshold_ = traceThreshold();
    bool tracing_ = threshold_ > 0;
};

// Watches the canvas for its first paint once `ready` holds.
class PaintAfter : public QObject {
  public:
    PaintAfter(QObject* canvas, std::function<bool()> ready) : ready_(std::move(ready)) {
        canvas->installEventFilter(this);
    }
    bool painted = false;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !painted && ready_())
            painted = true;
        return false;
    }

  private:
    std::function<bool()> ready_;
};

struct Run {
    double paintMs = 0;
    double longestStallMs = 0;
};

// Runs `action` and turns the event loop until the canvas shows a frame painted with `ready`
// holding, and on until its animations (the fit, gliding nodes) end: the stalls count over all of it.
inline Run measure(MainWindow& window, const std::function<void()>& action, std::function<bool()> ready) {
    while (window.canvas()->isAnimating())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    PaintAfter watcher(window.canvas(), std::move(ready));
    QEventLoop loop;
    QElapsedTimer clock, sinceTick;
    Run run;
    QTimer ticks;
    ticks.setInterval(2);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const double stall = sinceTick.nsecsElapsed() / 1e6;
        if (traceThreshold() > 0 && stall > traceThreshold())
            std::fprintf(stderr, "stall %.1f ms at %.1f ms\n", stall, clock.nsecsElapsed() / 1e6);
        run.longestStallMs = std::max(run.longestStallMs, stall);
        sinceTick.restart();
        // A big diagram's frame is painted ahead: until it is shown, the canvas shows the last one.
        if (watcher.painted && !window.canvas()->isFramePending() && run.paintMs == 0)
            run.paintMs = clock.nsecsElapsed() / 1e6;
        if (watcher.painted && !window.canvas()->isAnimating())
            loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    clock.start();
    sinceTick.start();
    ticks.start();
    action();
    loop.exec();
    return run;
}

// Opens `path` in the shown window and waits for the canvas's first fit to end, so that no
// measurement starts in the middle of it. Returns whether the document opened.
inline bool openAndSettle(AppState& state, MainWindow& window, const QString& path) {
    QSignalSpy opened(&state, &AppState::openFinished);
    QSignalSpy moved(&state, &AppState::panOffsetChanged);
    state.openDatabase(path);
    if (!opened.wait(600000) || !opened.first().first().toBool())
        return false;
    while (moved.isEmpty())
        if (!moved.wait(10000))
            return false;
    while (window.canvas()->isAnimating())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return true;
}

inline void report(const char* what, std::vector<Run> runs) {
    const auto stat = [&](auto field) {
        std::vector<double> values;
        for (const auto& run : runs)
            values.push_back(run.*field);
        std::sort(values.begin(), values.end());
        std::printf("  %-29s median %7.1f ms  (%.1f ... %.1f)\n",
                    field == &Run::paintMs ? "to the painted diagram" : "longest UI stall, until still",
                    values[values.size() / 2], values.front(), values.back());
    };
    std::printf("%s\n", what);
    stat(&Run::paintMs);
    stat(&Run::longestStallMs);
}

} // namespace ketterly::bench
