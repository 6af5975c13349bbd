#pragma once

// How the canvas shows the diagram plane: the zoom and pan kept in AppState, with a pan drag or a
// pinch in progress on top; the conversions between view and diagram points; fitting, revealing
// and zooming into a rectangle; and the spring that carries zoom and pan to new values. A diagram
// point p is shown at p × Z + O, Z being the zoom (times a pinch in progress) and O the pan (plus
// a pan drag in progress).

// moc cannot parse the standard library's concepts; it needs none of these declarations.
#ifndef Q_MOC_RUN
#include "canvas/ZoomLimits.h"
#include "model/DatabaseSchema.h"
#endif

#include "ui/Animation.h"

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>

namespace ketterly {

class AppState;

namespace canvas {

class Viewport : public QObject {
    Q_OBJECT
  public:
    static constexpr double pinchMinimumZoom = 0.25;
    static constexpr double pinchMaximumZoom = 3.0;
    static constexpr double fitMinimumZoom = 0.1;
    static constexpr double fitMaximumZoom = 1.5;
    static constexpr double fitMargin = 160;    // view points left around a fitted diagram, in all
    static constexpr double marqueeMargin = 80; // and around a marquee's area

    explicit Viewport(AppState& state, QObject* parent = nullptr);

    // The zoom and pan shown, gestures in progress included.
    double zoom() const;
    QPointF offset() const;
    QPointF toDiagram(QPointF viewPoint) const;
    // The part of the diagram plane a view of `size` shows.
    QRectF visibleArea(QSizeF size) const;

    // A pan by dragging moves the view live and is stored once, at its end.
    QSizeF panDrag() const { return panDrag_; }
    void startPanDrag();
    void setPanDrag(QSizeF translation);
    void endPanDrag(QSizeF translation);
    // Pans by `delta` view points at once (the wheel).
    void panBy(QPointF delta);

    // A pinch scales everything live about the top-left corner, then commits its zoom within
    // 0.25…3 when it changed it by a hundredth or more.
    double magnification() const { return magnification_; }
    void startPinch();
    void pinch(double delta);
    void endPinch();

    // Zooms by `factor` about a view point, within the buttons' limits, keeping the diagram point
    // under it in place.
    void zoomAbout(QPointF viewPoint, double factor);
    // The zoom buttons' step, about the top-left corner as the buttons do.
    void stepZoom(int steps);
    // Fits `bounds` (diagram points) into a view of `size`: zoom within 0.1…1.5, centred, at once.
    // Nothing happens for empty bounds or an empty size.
    void fit(const Rect& bounds, QSizeF size);
    // The same fit, travelled to along a spring from where the view is: the fit button's spring,
    // or the slower one that follows a change of layout direction.
    void animateFit(const Rect& bounds, QSizeF size);
    void animateFit(const Rect& bounds, QSizeF size, ui::Spring spring);
    // Pans, centring the table, when any part of it lies outside a view of `size`; the zoom stays.
    // Returns whether it panned.
    bool reveal(const TableSchema& table, QSizeF size);
    // Zooms so that `area` (view points) fills a view of `size`, within the buttons' limits.
    void zoomToRect(QRectF area, QSizeF size);
    // Moves zoom and pan to the given values along a spring; without one, at once.
    void animateTo(double zoom, Size pan, double response, double dampingFraction);
    // Stops the spring where it is.
    void stop();
    // Whether the spring is carrying the view, and which spring.
    bool isMoving() const;
    std::optional<ui::Spring> runningSpring() const;

    struct View {
        double zoom = 1;
        Size pan;
    };
    // Where the view is heading: the spring's end while it runs, else where the view is.
    View target() const;

  private:
    std::optional<View> fitted(const Rect& bounds, QSizeF size) const;

    AppState& state_;
    QSizeF panDrag_{0, 0};
    double magnification_ = 1.0;
    ui::SpringAnimation* animation_ = nullptr; // a spring of its own per change of view
    View from_, to_;
};

} // namespace canvas
} // namespace ketterly
