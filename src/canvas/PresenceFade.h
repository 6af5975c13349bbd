#pragma once

// When a focus or Show All changes which tables of the document are shown, the tables that come
// fade in and the ones that go fade out where they stood, along the same spring as the nodes that
// stay and glide. Above a limit of tables in motion they appear and go at once: fading thousands
// of nodes would cost more than a frame has.

// moc cannot parse the standard library's concepts; it needs none of these declarations.
#ifndef Q_MOC_RUN
#include "model/DatabaseSchema.h"
#endif
#include "ui/Animation.h"

#include <QObject>
#include <QRectF>
#include <set>
#include <string>
#include <vector>

namespace ketterly::canvas {

class PresenceFade : public QObject {
    Q_OBJECT
  public:
    static constexpr std::size_t mostFadingTables = 2000;

    explicit PresenceFade(QObject* parent = nullptr);

    // A table leaving the view, drawn where it stood until it has faded out.
    struct Leaving {
        TableSchema table;
        QRectF node;
    };
    // Fades in the tables of `shown` that `before` did not hold, and out those of `before` that
    // `shown` does not hold (tables by id, `beforeNodes` their rectangles). Nothing fades when more
    // than mostFadingTables would.
    void start(const std::vector<TableSchema>& before, const std::vector<QRectF>& beforeNodes,
               const std::vector<TableSchema>& shown);
    void stop();
    bool isRunning() const;
    // How much of the table with this id shows: below 1 while it fades in.
    double presence(const std::string& id) const;
    // The tables fading out, and how much of them still shows.
    const std::vector<Leaving>& leaving() const { return leaving_; }
    double leavingPresence() const;

  signals:
    void changed();

  private:
    std::set<std::string> appearing_;
    std::vector<Leaving> leaving_;
    double progress_ = 1;
    ui::SpringAnimation* animation_ = nullptr;
};

} // namespace ketterly::canvas
