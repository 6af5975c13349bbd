#pragma once

// The canvas benchmarks' document: the generated database of `GeneratedDatabase.h` written into a
// temporary directory and opened through AppState as the window opens it (layout seed 7).

#include "GeneratedDatabase.h"
#include "app/AppState.h"

#include <QSignalSpy>
#include <QSize>
#include <QTemporaryDir>
#include <string>

namespace ketterly::bench {

// Opens the database at `path` in `state` (layout seed 7), waiting up to `timeoutMs` for the load
// and layout. Returns whether it opened.
inline bool openDiagram(AppState& state, const std::string& path, int timeoutMs) {
    QSignalSpy finished(&state, &AppState::openFinished);
    state.setLayoutSeed(7);
    state.openDatabase(QString::fromStdString(path));
    return finished.wait(timeoutMs) && finished.first().first().toBool();
}

// Writes a database of `tables` tables into `dir` and opens it in `state`.
inline bool openGeneratedDiagram(AppState& state, const QTemporaryDir& dir, int tables, int timeoutMs) {
    const std::string path = (dir.path() + "/diagram.db").toStdString();
    writeGeneratedDatabase(path, tables);
    return openDiagram(state, path, timeoutMs);
}

// Zoom 1 with the diagram's middle table in the middle of a view of `size`.
inline void centreMiddleTable(AppState& state, const std::vector<TableSchema>& tables, QSize size) {
    const Point middle = tables[tables.size() / 2].position;
    state.setZoomLevel(1);
    state.setPanOffset({size.width() / 2.0 - middle.x, size.height() / 2.0 - middle.y});
}

} // namespace ketterly::bench
