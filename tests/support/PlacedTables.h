#pragma once

// The canvas suites' document and its tables: opened, found by name, and placed where a case
// needs them.

#include "app/AppState.h"
#include "canvas/ERDCanvasView.h"
#include "support/TestDatabase.h"

#include <QSignalSpy>
#include <QTest>
#include <stdexcept>
#include <string>

namespace ketterly::test {

// Writes a database of three tables into `dir` and opens it in `state` (layout seed 1): orders
// references customers, notes stands alone. Every table has one column, so each node is 180 × 70.
// Returns whether it opened.
// Opens the database at `path` in `state` with layout seed 1; whether it opened.
inline bool openSeeded(AppState& state, const std::string& path) {
    QSignalSpy finished(&state, &AppState::openFinished);
    state.setLayoutSeed(1);
    state.openDatabase(QString::fromStdString(path));
    return finished.wait(10000) && finished.first().first().toBool();
}

inline bool openThreeTables(AppState& state, const TempDir& dir) {
    runSql(dir.file("shop.db"), "CREATE TABLE customers(id INTEGER PRIMARY KEY);"
                                "CREATE TABLE orders(cid INTEGER REFERENCES customers(id));"
                                "CREATE TABLE notes(body TEXT);");
    return openSeeded(state, dir.file("shop.db"));
}

// Shows the canvas and waits until its first fit has run and ended; whether it did.
inline bool showFitted(AppState& state, ERDCanvasView& canvas) {
    QSignalSpy fitted(&state, &AppState::panOffsetChanged);
    canvas.show();
    return QTest::qWaitForWindowExposed(&canvas) &&
           QTest::qWaitFor([&] { return !fitted.isEmpty() && !canvas.isAnimating(); }, 10000);
}

inline const TableSchema& tableNamed(const AppState& state, const std::string& name) {
    for (const auto& table : state.schema()->tables)
        if (table.name == name)
            return table;
    throw std::runtime_error("no table " + name);
}

// Places a table as if dragged there; whether the canvas shows it there within five seconds.
inline bool placeTable(AppState& state, const ERDCanvasView& canvas, const std::string& name, double x,
                       double y) {
    state.updateTablePosition(name, x, y);
    return QTest::qWaitFor(
        [&] {
            for (const auto& shown : canvas.displayedTables())
                if (shown.name == name)
                    return shown.position == Point{x, y};
            return false;
        },
        5000);
}

} // namespace ketterly::test
