#pragma once

// The diagram canvas: grid, edges and table nodes on a plane that pans, zooms, fits, zooms into
// a marquee rectangle, and lets tables be selected and dragged. The widget turns pointer, wheel,
// pinch and key events into gestures and paints the frames; how the plane is shown lives in the
// Viewport, where the nodes are drawn in NodeMotion, marquee zoom in the MarqueeOverlay, and what
// a drag leaves unchanged in the StillLayer.

// moc cannot parse the standard library's concepts; it needs none of these declarations.
#ifndef Q_MOC_RUN
#include "canvas/DiagramFrame.h"
#include "canvas/FrameTiles.h"
#include "canvas/MarqueeOverlay.h"
#include "canvas/NodeMotion.h"
#include "canvas/NodePictures.h"
#include "canvas/PresenceFade.h"
#include "canvas/SelectionFade.h"
#include "canvas/StillLayer.h"
#include "canvas/Viewport.h"
#include "canvas/ZoomLimits.h"
#include "model/DatabaseSchema.h"
#endif

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSemaphore>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ketterly {

class AppState;

namespace ui {
class SpringAnimation;
}

class ERDCanvasView : public QWidget {
    Q_OBJECT
  public:
    static constexpr double nodeDragThreshold = 10; // view points before a press on a node drags it
    static constexpr double panThreshold = 10;
    static constexpr double marqueeThreshold = 5;
    static constexpr double minimumZoom = zoom::minimum;
    static constexpr double maximumZoom = zoom::maximum;
    static constexpr double zoomStep = zoom::step;

    explicit ERDCanvasView(AppState& state, QWidget* parent = nullptr);
    ~ERDCanvasView() override;

    double effectiveZoom() const { return viewport_.zoom(); }
    QPointF effectiveOffset() const { return viewport_.offset(); }
    QPointF toDiagram(QPointF viewPoint) const { return viewport_.toDiagram(viewPoint); }

    // The tables as shown: each at its dragged position if it has one, else its laid-out one,
    // the table being dragged moved by the drag in progress.
    std::vector<TableSchema> displayedTables() const;
    // Their edges as routed now.
    std::vector<RoutedEdge> displayedEdges() const { return shown().edges; }

    bool isMarqueeZoomActive() const { return marquee_.isActive(); }
    void setMarqueeZoomActive(bool active);
    bool isDrawingMarquee() const { return marquee_.isDrawing(); }
    std::optional<QRectF> marqueeRect() const { return marquee_.rect(); }

    QSizeF dragOffset() const { return viewport_.panDrag(); }
    // Where the view is heading, zoom and pan: the running spring's end, else the view itself.
    double targetZoom() const { return viewport_.target().zoom; }
    Size targetPan() const { return viewport_.target().pan; }
    // Whether the view is travelling along its spring, tables are gliding to new places, or the
    // canvas still shows an earlier frame while the current one is being painted.
    bool isAnimating() const {
        return viewport_.isMoving() || motion_.isGliding() || selectionFade_.isRunning() ||
               presence_.isRunning() || isFramePending();
    }
    // Whether the canvas shows an earlier frame moved into place while it paints the current one.
    // A diagram with this much to paint (nodes in view and edges) is painted ahead of the UI thread.
    static constexpr std::size_t paintAheadWork = 300;
    bool isFramePending() const { return framePending_; }
    // On by default; off, every frame is painted on the UI thread (the benchmarks time it so).
    void setPaintsAhead(bool on) { paintsAhead_ = on; }
    // The spring carrying zoom and pan, while one does.
    std::optional<ui::Spring> viewSpring() const { return viewport_.runningSpring(); }
    // The tables coming into and leaving the view while a focus changes what is shown.
    const canvas::PresenceFade& presence() const { return presence_; }
    double magnifyBy() const { return viewport_.magnification(); }
    const std::optional<std::string>& draggingTableId() const { return draggingTableId_; }

    // Fits the displayed diagram into a view of `size`: zoom within 0.1…1.5, centred. Nothing
    // happens for an empty diagram or an empty size.
    void fitToView(QSizeF size);
    // Asks for a fit of the canvas as it is now (the fit button), animated.
    void requestFitToView();
    // The same fit along the slower spring that follows a change of layout direction.
    void fitAfterRelayout();
    // Brings the table with this id into view with a short pan, centring it, when any part of it
    // lies outside the canvas; the zoom stays. Returns whether it panned.
    bool revealTable(const std::string& id);
    // Zooms so that `rect` (view points) fills a view of `size`, animated.
    void zoomToRect(QRectF rect, QSizeF size) { viewport_.zoomToRect(rect, size); }
    void exitMarqueeMode();

    // Moves zoom and pan to the given values along a spring; without one, at once.
    void animateView(double zoom, Size pan, double response, double dampingFraction) {
        viewport_.animateTo(zoom, pan, response, dampingFraction);
    }
    // Zooms by `factor` about a view point, within the buttons' limits.
    void zoomAbout(QPointF viewPoint, double factor) { viewport_.zoomAbout(viewPoint, factor); }
    // The zoom buttons' step, about the top-left corner as the buttons do.
    void stepZoom(int steps) { viewport_.stepZoom(steps); }

  signals:
    void marqueeZoomActiveChanged(bool active);
    // The view moved by a gesture in progress (a pan drag, a pinch), which AppState learns of only
    // at its end.
    void liveViewChanged();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    enum class Gesture { none, node, pan, marquee };
    // The tables as shown (see displayedTables) and their routed edges.
    using Shown = canvas::ShownDiagram;

    void schemaChanged();
    void positionsChanged();
    // The tables moved, were laid out again or drawn at other sizes: what is kept of them is old.
    void tablesMoved();
    const Shown& shown() const;
    // The edges of the table being dragged, routed again for a drag step.
    void rerouteDragged() const;
    struct DragRoutes {
        std::uint64_t generation = 0;
        std::string table;
        std::vector<std::size_t> edges;            // in the diagram's edges
        std::vector<ForeignKeyInfo> relationships; // theirs
        std::vector<std::size_t> tables;           // the tables they may join, in the diagram
    };
    mutable std::optional<DragRoutes> dragRoutes_;
    // The whole diagram as shown, kept while a focus is: Show All puts the same tables back at the
    // same places, and working ten thousand of them out again would stall the window.
    mutable std::shared_ptr<Shown> wholeShown_;
    // The diagram a drag ended on, by serial: the next one shown, unless something else moved.
    mutable std::optional<std::uint64_t> settledSerial_;
    bool settlingDrag_ = false; // the dropped table's place is being stored
    // The whole document the kept node pictures show.
    std::shared_ptr<const DatabaseSchema> picturedSchema_;
    void forgetChangedPictures(const TableChanges& changes);
    std::map<std::string, Point> targetPositions() const;
    Rect targetBounds() const;
    QSizeF currentViewSize() const;
    std::optional<std::size_t> tableAt(QPointF viewPoint) const;
    // What the canvas shows now, as a frame's scene.
    std::shared_ptr<const canvas::FrameScene> sceneNow() const;
    static void runOnPoolThread(const std::function<void()>& job);
    // The last frame painted, put into place for the scene shown now.
    void paintMovedFrame(QPainter& painter, const canvas::FrameScene& scene) const;
    // Paints the scene on a worker; the frame is shown when it is done.
    void paintAhead(std::shared_ptr<const canvas::FrameScene> scene);
    void queueFrameAhead(std::shared_ptr<const canvas::FrameScene> scene);
    void aheadPainted(std::uint64_t job, std::shared_ptr<const canvas::FrameScene> scene, QImage image);
    // Waits for a frame being painted ahead, and drops it: the UI thread paints the next one itself.
    void dropFrameAhead() const;
    void endNodeDrag(QPointF translation);
    void selectOnCanvas(const TableSchema& table);
    void setLift(const std::optional<std::string>& id, double target);
    void marqueeModeChanged(bool active);

    AppState& state_;
    Appearance appearance_ = Appearance::light;
    canvas::Viewport viewport_{state_};
    canvas::NodeMotion motion_;
    canvas::SelectionFade selectionFade_;
    canvas::PresenceFade presence_;
    canvas::MarqueeOverlay marquee_;
    canvas::StillLayer stillLayer_;
    QSizeF viewSize_{0, 0};

    // The pointer gesture in progress.
    Gesture gesture_ = Gesture::none;
    bool gestureStarted_ = false; // moved past its threshold
    QPointF pressPoint_;
    std::optional<std::size_t> pressedTable_;
    std::optional<std::string> draggingTableId_;
    QSizeF liveDragOffset_{0, 0};

    std::string tableKey_; // the ids of the tables in order, joined with ","
    bool everShown_ = false;

    // The lift of the node being dragged (and settling after it).
    std::optional<std::string> liftedId_;
    double lift_ = 0;
    ui::SpringAnimation* liftAnimation_ = nullptr;

    // Node bodies drawn once per table, look, appearance and scale, shared with the workers that
    // paint frames ahead.
    std::shared_ptr<canvas::NodePictures> pictures_ = std::make_shared<canvas::NodePictures>();
    // A big diagram's frames are put together from tiles, by the UI thread or the worker in turn.
    std::shared_ptr<canvas::FrameTiles> tiles_ = std::make_shared<canvas::FrameTiles>();
    std::uint64_t shownGeneration_ = 0;
    mutable std::shared_ptr<Shown> shown_ = std::make_shared<Shown>();

    // The last frame painted and what it shows; a frame being painted ahead, if one is.
    struct Painted {
        std::shared_ptr<const canvas::FrameScene> scene;
        QImage image;
    };
    std::optional<Painted> latest_;
    bool paintsAhead_ = true;
    bool framePending_ = false;
    mutable std::uint64_t aheadJob_ = 0;                            // the job painting ahead, 0 when none is
    mutable std::shared_ptr<const canvas::FrameScene> queuedScene_; // painted ahead on the next turn
    std::uint64_t lastJob_ = 0;
    std::shared_ptr<QSemaphore> aheadDone_;
};

} // namespace ketterly
