#pragma once

// Where the canvas draws each table node. When the tables' places change (a re-layout, a change of
// direction) the nodes glide to their new places along a spring instead of jumping there.

// moc cannot parse the standard library's concepts; it needs none of these declarations.
#ifndef Q_MOC_RUN
#include "model/DatabaseSchema.h"
#endif

#include <QObject>
#include <map>
#include <string>

namespace ketterly {

namespace ui {
class SpringAnimation;
}

namespace canvas {

class NodeMotion : public QObject {
    Q_OBJECT
  public:
    explicit NodeMotion(QObject* parent = nullptr);

    // The centre each table is drawn at, by table id.
    const std::map<std::string, Point>& positions() const { return shown_; }

    // Every table at its place at once, any glide stopped: another document.
    void jumpTo(std::map<std::string, Point> places);
    // The tables drawn elsewhere glide to their places, unless `glide` is off; tables not drawn yet
    // appear at theirs. A glide under way goes on while no table has a new place.
    void moveTo(const std::map<std::string, Point>& places, bool glide);
    // Draws the table at `place` from now on, ending its glide (where a drag left it).
    void settle(const std::string& id, Point place);
    // Whether a glide is under way.
    bool isGliding() const;

  signals:
    // A glide moved the nodes.
    void moved();

  private:
    std::map<std::string, Point> shown_;
    std::map<std::string, Point> from_, to_;
    ui::SpringAnimation* animation_ = nullptr;
};

} // namespace canvas
} // namespace ketterly
