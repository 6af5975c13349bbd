#pragma once

// Runs a command-line tool that reads our files back (poppler's, pngcheck, Python) and returns its
// standard output; a tool that fails, or does not finish within 30 s, fails the test.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace ketterly::test {

inline QString toolOutput(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString()
                      << process.readAllStandardOutput().toStdString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace ketterly::test
