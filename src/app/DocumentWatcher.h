#pragma once

// Watches the file a document was opened from and tells when it changed and then stayed unchanged
// for a while: a database file with its `-wal` beside it, an SQL script file, a models folder with
// its `.swift` files, or a migrations folder with its `.sql` files. The folder holding a database or
// an SQL file is watched too, so that a `-wal` appearing, or the file being replaced, removed or put
// back, is noticed; a change counts only when the watched files'
// sizes or modification times differ, so other files coming and going in that folder do not.

// moc cannot parse the standard library's concepts; it needs none of these declarations.
#ifndef Q_MOC_RUN
#include "model/DatabaseSchema.h"
#endif

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <vector>

namespace ketterly {

class DocumentWatcher : public QObject {
    Q_OBJECT
  public:
    static constexpr int quietMs = 500;

    explicit DocumentWatcher(QObject* parent = nullptr);

    // Watches the document of `type` at `path`; an empty path watches nothing.
    void watch(const QString& path, SourceType type);
    const QString& path() const { return path_; }

  signals:
    // The watched files changed and have not changed again for quietMs.
    void changed();

  private:
    // Existence, size and modification time of each watched file.
    struct Stamp {
        QString path;
        bool exists = false;
        qint64 size = 0;
        qint64 modified = 0;
        bool operator==(const Stamp&) const = default;
    };
    QStringList documentFiles() const;
    std::vector<Stamp> stamps() const;
    void rewatch();
    void noticed();

    QFileSystemWatcher watcher_;
    QTimer quiet_;
    QString path_;
    bool isFolder_ = false;
    SourceType type_ = SourceType::database;
    std::vector<Stamp> last_; // as last reported
};

} // namespace ketterly
