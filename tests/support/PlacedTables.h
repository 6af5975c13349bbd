#pragma once

// The canvas suites' tables: found by name, and placed where a case needs them.

#include "app/AppState.h"
#include "canvas/ERDCanvasView.h"

#include <QTest>
#include <stdexcept>
#include <string>

namespace ketterly::test {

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
