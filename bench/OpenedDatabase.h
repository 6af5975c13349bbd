#pragma once

// The benchmarks that need a document in AppState: the generated database written into a
// temporary directory and opened as the window opens it, layout seed 7.

#include "GeneratedDatabase.h"
#include "app/AppState.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <cstdio>

namespace ketterly::bench {

// Writes the generated database of `tables` tables into `dir`, opens it through `state` and waits
// up to `seconds` for the open to end. Says why on standard error and returns false when it did
// not open.
inline bool openGeneratedDatabase(AppState& state, const QTemporaryDir& dir, int tables, int seconds,
                                  const char* program) {
    const std::string path = (dir.path() + "/diagram.db").toStdString();
    writeGeneratedDatabase(path, tables);
    QSignalSpy finished(&state, &AppState::openFinished);
    state.setLayoutSeed(7);
    state.openDatabase(QString::fromStdString(path));
    if (!finished.wait(seconds * 1000) || !finished.first().first().toBool()) {
        std::fprintf(stderr, "%s: the generated database did not open\n", program);
        return false;
    }
    return true;
}

} // namespace ketterly::bench
