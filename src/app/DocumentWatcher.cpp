#include "app/DocumentWatcher.h"

#include <QDir>
#include <QFileInfo>

namespace ketterly {

DocumentWatcher::DocumentWatcher(QObject* parent) : QObject(parent) {
    quiet_.setSingleShot(true);
    quiet_.setInterval(quietMs);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &DocumentWatcher::noticed);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &DocumentWatcher::noticed);
    connect(&quiet_, &QTimer::timeout, this, [this] {
        const auto now = stamps();
        if (now == last_)
            return;
        last_ = now;
        emit changed();
    });
}

void DocumentWatcher::watch(const QString& path, SourceType type) {
    quiet_.stop();
    if (const QStringList watched = watcher_.files() + watcher_.directories(); !watched.isEmpty())
        watcher_.removePaths(watched);
    path_ = path;
    isFolder_ =
        type == SourceType::modelsFolder || (type == SourceType::sqlScript && QFileInfo(path).isDir());
    type_ = type;
    rewatch();
    last_ = stamps();
}

// The document's own files: the database and its -wal, the SQL file, or the folder and its Swift or
// SQL files (name filters ignore letter case).
QStringList DocumentWatcher::documentFiles() const {
    QStringList files;
    if (path_.isEmpty())
        return files;
    files << path_;
    if (isFolder_) {
        for (const QString& name : QDir(path_).entryList(
                 {type_ == SourceType::modelsFolder ? QStringLiteral("*.swift") : QStringLiteral("*.sql")},
                 QDir::Files, QDir::Name))
            files << QDir(path_).filePath(name);
    } else if (type_ == SourceType::database) {
        files << path_ + QStringLiteral("-wal");
    }
    return files;
}

std::vector<DocumentWatcher::Stamp> DocumentWatcher::stamps() const {
    std::vector<Stamp> result;
    for (const QString& file : documentFiles()) {
        const QFileInfo info(file);
        Stamp stamp{file, info.exists(), 0, 0};
        if (stamp.exists && !info.isDir()) {
            stamp.size = info.size();
            stamp.modified = info.fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch();
        }
        result.push_back(stamp);
    }
    return result;
}

// A file replaced or removed drops out of the watch: what exists is watched again.
void DocumentWatcher::rewatch() {
    if (path_.isEmpty())
        return;
    QStringList wanted = documentFiles();
    if (!isFolder_)
        wanted << QFileInfo(path_).absolutePath(); // where a -wal appears, or the file comes back
    const QStringList watched = watcher_.files() + watcher_.directories();
    for (const QString& path : wanted)
        if (!watched.contains(path) && QFileInfo::exists(path))
            watcher_.addPath(path);
}

void DocumentWatcher::noticed() {
    rewatch();
    if (stamps() != last_)
        quiet_.start(); // again from now: the file must stay unchanged for the whole interval
}

} // namespace ketterly
