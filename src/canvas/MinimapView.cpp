/*
 * Shows a scaled-down picture of the diagram with a frame over the part the canvas shows, and
 * moves the canvas view on a click, a drag or an arrow key. drawingChanged rebuilds the cached
 * node rectangles from AppState when they no longer match its schema, table detail and positions.
 * While a focus is shown it keeps the whole schema's drawing aside for reuse, and it derives
 * drawingBounds_, on which scale, drawingArea, toMinimap and toDiagram all rest. The static part
 * (panel, lines and nodes) is rendered once into drawing_.picture, and paintEvent renders it again
 * only when the picture's pixel size no longer fits. Resize and palette changes force that by
 * clearing it. The selection outline, the view frame and the focus ring are drawn over it on every
 * paint. followView shows the widget only while it is wanted and the diagram does not fit in the
 * view, and it runs on zoom, pan, live view and canvas size changes.
 */
#include "canvas/MinimapView.h"

#include "app/AppState.h"
#include "canvas/ERDCanvasView.h"
#include "drawing/TableNodePainter.h"
#include "layout/DiagramLayout.h"
#include "layout/EdgeRouter.h"
#include "layout/NodeGeometry.h"
#include "ui/Palette.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace ketterly {

namespace {

// Corner radius of the rounded panel, in points.
constexpr double cornerRadius = 8;
constexpr double clickSlop = 3; // points a press may wander and still be a click
constexpr double keyStep = 0.1; // of the view, per arrow key

// Converts a model point to Qt's type for geometry and painting.
QPointF toQ(Point point) {
    return {point.x, point.y};
}

} // namespace

MinimapView::MinimapView(AppState& state, ERDCanvasView& canvas, QWidget* parent)
    : QWidget(parent), state_(state), canvas_(canvas) {
    setObjectName(QStringLiteral("minimap"));
    setAccessibleName(tr("Minimap"));
    setToolTip(tr("Minimap: click to move the view there, drag the frame to pan"));
    // Tab focus lets the arrow keys reach keyPressEvent.
    setFocusPolicy(Qt::TabFocus);
    // With mouse tracking, moves without a button pressed still arrive, so the cursor can change
    // over the frame.
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);

    // Changes to what is drawn rebuild the drawing, changes to the view only move the frame, and a
    // change of selection only repaints.
    for (auto signal :
         {&AppState::schemaChanged, &AppState::tablePositionsChanged, &AppState::tableDetailChanged})
        connect(&state_, signal, this, &MinimapView::drawingChanged);
    for (auto signal : {&AppState::zoomLevelChanged, &AppState::panOffsetChanged})
        connect(&state_, signal, this, &MinimapView::followView);
    connect(&state_, &AppState::selectedTableChanged, this, qOverload<>(&QWidget::update));
    connect(&canvas_, &ERDCanvasView::liveViewChanged, this, &MinimapView::followView);
    canvas_.installEventFilter(this); // its size is the view's
    // Builds the first drawing, which also settles visibility through followView.
    drawingChanged();
}

void MinimapView::setWanted(bool wanted) {
    if (wanted == wanted_)
        return;
    wanted_ = wanted;
    // Shows or hides the widget at once under the new wish.
    followView();
}

// The nodes alone, not copies of the tables: the drawing changes with every focus and relayout of
// what may be ten thousand tables.
void MinimapView::drawingChanged() {
    const auto& schema = state_.schema();
    const TableDetail detail = state_.tableDetail();
    const auto& positions = state_.tablePositions();
    // A rebuild happens only when the cached drawing no longer matches the current schema, detail
    // and positions.
    if (!drawing_.shows(schema, detail, positions)) {
        // When a focus begins while the cache holds the whole schema, that drawing is kept in
        // whole_, so leaving the focus reuses it instead of laying out every table again.
        if (state_.showsFocus() && drawing_.schema.lock() == state_.wholeSchema())
            whole_ = std::move(drawing_);
        if (whole_.shows(schema, detail, positions)) {
            // exchange leaves whole_ empty, so one drawing is never held in both places.
            drawing_ = std::exchange(whole_, Drawing());
        } else {
            // The fields are the schema, detail and positions it matches, then nodes, table bounds
            // and picture, the last three starting empty.
            drawing_ = Drawing{schema, detail, positions, {}, QRectF(), QImage()};
            if (schema) {
                drawing_.nodes.reserve(schema->tables.size());
                for (const auto& table : schema->tables) {
                    drawing_.nodes.push_back(
                        {canvas::tableNodeRect(table, detail, toQ(state_.displayedPosition(table))),
                         table.color});
                    // Uniting with the initially null rectangle yields the first node's rectangle,
                    // after which the bounds grow to cover every node.
                    drawing_.tablesBounds |= drawing_.nodes.back().rect;
                }
            }
        }
    }
    // Outside a focus there is nothing to return to, so the kept whole drawing is let go.
    if (!state_.showsFocus())
        whole_ = Drawing();
    const double margin = diagramBoundsMargin;
    // Bounds stay empty when there are no nodes, and sizeHint and scale treat that case apart.
    drawingBounds_ =
        drawing_.nodes.empty() ? QRectF() : drawing_.tablesBounds.adjusted(-margin, -margin, margin, margin);
    updateGeometry(); // another drawing, perhaps of another shape
    followView();
}

QSize MinimapView::sizeHint() const {
    if (drawingBounds_.isEmpty())
        return {largestWidth, largestHeight};
    const double room = 2 * padding;
    // One factor for both axes keeps the diagram's shape, and the axis that runs out of room first
    // sets it.
    const double fitted = std::min((largestWidth - room) / drawingBounds_.width(),
                                   (largestHeight - room) / drawingBounds_.height());
    // Whole points, rounded up, unless a rounding error alone makes the side overshoot.
    const auto side = [&](double length) {
        // A side that lands at 120.0000001 only through rounding stays 120 rather than becoming
        // 121; no side is smaller than smallestSide.
        return std::max(smallestSide, static_cast<int>(std::ceil(length * fitted + room - 1e-6)));
    };
    return {side(drawingBounds_.width()), side(drawingBounds_.height())};
}

QRectF MinimapView::drawingArea() const {
    // The drawing is fitted inside the padding and centred, so the axis with room to spare gets
    // equal slack on both sides.
    const QRectF inside = QRectF(rect()).adjusted(padding, padding, -padding, -padding);
    const double s = scale();
    QRectF area(QPointF(0, 0), drawingBounds_.size() * s);
    area.moveCenter(inside.center());
    return area;
}

double MinimapView::scale() const {
    // With empty bounds the scale is 1, which keeps the divisions below off a zero width.
    if (drawingBounds_.isEmpty())
        return 1;
    // A widget smaller than its padding still leaves at least one point, never zero or a negative
    // size.
    const double width = std::max(1.0, this->width() - 2 * padding);
    const double height = std::max(1.0, this->height() - 2 * padding);
    return std::min(width / drawingBounds_.width(), height / drawingBounds_.height());
}

QPointF MinimapView::toMinimap(QPointF diagramPoint) const {
    // At scale 0.1, with bounds starting at (-50,-50) and the area at (10,10), the diagram point
    // (150,50) maps to (30,20).
    return drawingArea().topLeft() + (diagramPoint - drawingBounds_.topLeft()) * scale();
}

QPointF MinimapView::toDiagram(QPointF minimapPoint) const {
    // The inverse of toMinimap: (30,20) in the example above maps back to (150,50).
    return drawingBounds_.topLeft() + (minimapPoint - drawingArea().topLeft()) / scale();
}

QRectF MinimapView::visibleArea() const {
    // The effective zoom is used, so the area also follows a view the canvas reports while it is
    // changing.
    const double zoom = canvas_.effectiveZoom();
    return {canvas_.toDiagram({0, 0}), QSizeF(canvas_.size()) / zoom};
}

QRectF MinimapView::viewFrame() const {
    const QRectF area = visibleArea();
    return {toMinimap(area.topLeft()), area.size() * scale()};
}

// Shown while wanted and needed; the frame follows the view.
void MinimapView::followView() {
    // The minimap is needed only when there are tables and part of them lies outside the view;
    // setVisible is called only when visibility actually changes.
    const bool needed = !drawing_.nodes.empty() && !visibleArea().contains(drawing_.tablesBounds);
    const bool show = wanted_ && needed;
    if (show == isHidden())
        setVisible(show);
    if (show)
        update();
}

// --- Painting

void MinimapView::renderPicture() {
    const double ratio = devicePixelRatioF();
    const Appearance appearance = ui::appearanceOf(palette());
    // The picture is sized in device pixels, at least 1 by 1, and starts transparent so the
    // corners outside the rounded panel stay clear.
    QImage picture((QSizeF(size()) * ratio).toSize().expandedTo({1, 1}), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // Insetting by half a point keeps the 1-point border inside the widget's edge.
    const QRectF panel = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(ui::separatorColor(appearance), 1));
    painter.setBrush(ui::diagramBackgroundColor(appearance));
    painter.drawRoundedRect(panel, cornerRadius, cornerRadius);

    paintDrawing(painter, appearance);
    painter.end();
    // Kept in the drawing, so later paints reuse it until its size no longer fits.
    drawing_.picture = std::move(picture);
}

void MinimapView::paintDrawing(QPainter& painter, Appearance appearance) const {
    const auto& schema = state_.schema();
    if (!schema || drawing_.nodes.empty())
        return;
    const double ratio = painter.device()->devicePixelRatioF();
    const double s = scale();
    // With this origin, a diagram point p drawn at p × s lands where toMinimap(p) puts it.
    const QPointF origin = drawingArea().topLeft() - drawingBounds_.topLeft() * s;
    painter.translate(origin);

    // Lines are left out when there are more of them than the minimap has pixels across and down:
    // they would only grey the picture over.
    const QSizeF pixels = drawingArea().size() * ratio;
    if (static_cast<double>(schema->relationships.size()) <= pixels.width() + pixels.height()) {
        // The edges are routed afresh on each render, from the displayed tables and the current
        // layout direction.
        const std::vector<RoutedEdge> edges =
            routeEdges(schema->relationships, state_.displayedTables(), state_.layoutDirection(),
                       state_.tableDetail(), AppState::edgeCornerRadius);
        QPainterPath lines;
        for (const auto& edge : edges) {
            // An edge without waypoints has nothing to draw.
            if (edge.waypoints.empty())
                continue;
            lines.moveTo(toQ(edge.waypoints.front()) * s);
            for (std::size_t i = 1; i < edge.waypoints.size(); ++i)
                lines.lineTo(toQ(edge.waypoints[i]) * s);
        }
        painter.setPen(QPen(ui::tertiaryTextColor(appearance), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(lines);
    }

    // Each table at least a pixel wide and high; the header band in the header colour, the whole
    // node in it when the node is too small for a band to show.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    // One device pixel in points: 0.5 at a ratio of 2.
    const double pixel = 1 / ratio;
    for (const auto& node : drawing_.nodes) {
        QRectF shown(node.rect.topLeft() * s, node.rect.size() * s);
        shown.setWidth(std::max(shown.width(), pixel));
        shown.setHeight(std::max(shown.height(), pixel));
        const QColor header = ui::tableHeaderColor(node.color, appearance);
        const double band = nodeGeometry::headerHeight * s;
        // At a ratio of 2 a node shown 1.2 points tall is under 1.5, three pixels, so it is filled
        // entirely in the header colour.
        if (shown.height() < 3 * pixel || band < pixel) {
            painter.fillRect(shown, header);
            continue;
        }
        painter.fillRect(shown, ui::tableFillColor(node.color, appearance));
        painter.fillRect(QRectF(shown.topLeft(), QSizeF(shown.width(), band)), header);
    }
}

void MinimapView::paintEvent(QPaintEvent*) {
    const QSize pixels = (QSizeF(size()) * devicePixelRatioF()).toSize().expandedTo({1, 1});
    // Resize and palette changes leave an empty picture, and a rebuilt drawing starts with one, so
    // either way the size differs and the picture is rendered again.
    if (drawing_.picture.size() != pixels)
        renderPicture();
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), drawing_.picture);

    const Appearance appearance = ui::appearanceOf(palette());
    const QColor accent = ui::accentColor(appearance);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF inside = QRectF(rect()).adjusted(1, 1, -1, -1);
    const auto& schema = state_.schema();
    // Nodes are matched to tables by index, which holds only while the drawing has exactly one
    // node per schema table.
    if (const auto& selected = state_.selectedTable();
        selected && schema && drawing_.nodes.size() == schema->tables.size()) {
        for (std::size_t i = 0; i < drawing_.nodes.size(); ++i) {
            if (schema->tables[i].id != selected->id)
                continue;
            const QRectF node = drawing_.nodes[i].rect;
            const QRectF shown(toMinimap(node.topLeft()), node.size() * scale());
            painter.setPen(QPen(accent, 1.5));
            painter.setBrush(Qt::NoBrush);
            // The outline sits one point outside the node so the node's own colours stay visible.
            painter.drawRect(shown.adjusted(-1, -1, 1, 1));
        }
    }

    painter.save();
    QPainterPath clip;
    clip.addRoundedRect(inside, cornerRadius - 1, cornerRadius - 1);
    // Clipping to the panel's inside keeps a frame that reaches past the drawing from running over
    // the border; while dragging, the fill is stronger.
    painter.setClipPath(clip);
    painter.setPen(QPen(accent, 1.5));
    painter.setBrush(ui::withOpacity(accent, dragging_ ? 0.22 : 0.12));
    painter.drawRect(viewFrame());
    painter.restore();

    // A 2-point ring in the accent colour shows keyboard focus.
    if (hasFocus()) {
        painter.setPen(QPen(accent, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), cornerRadius, cornerRadius);
    }
}

// --- Pointer and keys

// Centres the view on the diagram point under `minimapPoint`, kept within the drawing; the zoom
// stays.
void MinimapView::centreOn(QPointF minimapPoint) {
    const QRectF area = drawingArea();
    // Clamping keeps a click in the padding on the drawing's nearest edge.
    const QPointF point(std::clamp(minimapPoint.x(), area.left(), area.right()),
                        std::clamp(minimapPoint.y(), area.top(), area.bottom()));
    const QPointF target = toDiagram(point);
    const double zoom = state_.zoomLevel();
    // Puts the target at the canvas centre: on an 800 by 600 canvas at zoom 2, target (100,50)
    // gives a pan of (400 − 200, 300 − 100) = (200,200).
    canvas_.animateView(
        zoom, {canvas_.width() / 2.0 - target.x() * zoom, canvas_.height() / 2.0 - target.y() * zoom}, 0, 0);
}

void MinimapView::panView(QPointF delta) {
    const double zoom = state_.zoomLevel();
    const Size pan = state_.panOffset();
    // Moving the view by delta diagram points lowers the pan by delta × zoom, so a positive x
    // delta shifts the content left.
    canvas_.animateView(zoom, {pan.width - delta.x() * zoom, pan.height - delta.y() * zoom}, 0, 0);
}

void MinimapView::mousePressEvent(QMouseEvent* event) {
    // Other buttons, and a press with nothing drawn, are passed on to the parent.
    if (event->button() != Qt::LeftButton || drawing_.nodes.empty()) {
        event->ignore();
        return;
    }
    const QPointF point = event->position();
    const QRectF frame = viewFrame();
    pressPoint_ = point;
    moved_ = false;
    dragging_ = true;
    if (frame.contains(point)) {
        grab_ = point - frame.center(); // the frame moves with the pointer, not to it
    } else {
        grab_ = QPointF(0, 0);
        moved_ = true; // the view went there on the press; the release adds nothing
        centreOn(point);
    }
    setCursor(Qt::ClosedHandCursor);
    update();
    event->accept();
}

void MinimapView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF point = event->position();
    if (!dragging_) {
        showCursor(point);
        return;
    }
    const QPointF travel = point - pressPoint_;
    // Until the pointer has travelled 3 points from the press it is still a click: a move of (2,2)
    // covers 2.83 and is ignored.
    if (!moved_ && std::hypot(travel.x(), travel.y()) < clickSlop)
        return;
    moved_ = true;
    // Subtracting the grab offset keeps the spot that was grabbed under the pointer.
    centreOn(point - grab_);
}

void MinimapView::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragging_ || event->button() != Qt::LeftButton)
        return;
    dragging_ = false;
    if (!moved_)
        centreOn(event->position()); // a click inside the frame centres on the point too
    showCursor(event->position());
    update();
}

// A hand over the frame, which can be dragged; a pointing hand elsewhere, where a click moves there.
void MinimapView::showCursor(QPointF point) {
    // Tested against the current frame, so the cursor is right again after the view moves.
    setCursor(viewFrame().contains(point) ? Qt::OpenHandCursor : Qt::PointingHandCursor);
}

void MinimapView::keyPressEvent(QKeyEvent* event) {
    // Each press moves the view by a tenth of what it shows: 100 diagram points when 1000 are
    // visible across.
    const QSizeF view = visibleArea().size() * keyStep;
    switch (event->key()) {
    case Qt::Key_Left:
        panView({-view.width(), 0});
        break;
    case Qt::Key_Right:
        panView({view.width(), 0});
        break;
    case Qt::Key_Up:
        panView({0, -view.height()});
        break;
    case Qt::Key_Down:
        panView({0, view.height()});
        break;
    default:
        // Other keys go to the base class and are not accepted here.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void MinimapView::resizeEvent(QResizeEvent* event) {
    // Both pictures are at the old size; clearing whole_'s as well means a whole drawing brought
    // back later is rendered again.
    drawing_.picture = whole_.picture = QImage();
    QWidget::resizeEvent(event);
}

void MinimapView::changeEvent(QEvent* event) {
    // The palette's colours are baked into the picture, so a palette change must render it again.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) {
        drawing_.picture = whole_.picture = QImage();
        update();
    }
    QWidget::changeEvent(event);
}

bool MinimapView::eventFilter(QObject* watched, QEvent* event) {
    // A canvas resize changes the visible area, which can change visibility; the event is not
    // consumed.
    if (watched == &canvas_ && event->type() == QEvent::Resize)
        followView();
    return QWidget::eventFilter(watched, event);
}

} // namespace ketterly
