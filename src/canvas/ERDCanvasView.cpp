#include "canvas/ERDCanvasView.h"

#include "app/AppState.h"
#include "app/BackgroundRelease.h"
#include "drawing/TableNodePainter.h"
#include "layout/DiagramLayout.h"
#include "layout/EdgeRouter.h"
#include "model/Utf8.h"
#include "ui/Animation.h"
#include "ui/Palette.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QRegion>
#include <QScopeGuard>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <set>

namespace ketterly {

namespace {

constexpr double liftResponse = 0.2, liftDamping = 0.825; // a node lifted for a drag
constexpr ui::Spring relayoutFitSpring{0.5, 0.8};         // the fit that follows a change of direction
constexpr int firstFitDelayMs = 100;
constexpr int tablesChangedFitDelayMs = 150;
constexpr double wheelZoomBase = 1.0015;      // per eighth of a degree: a notch zooms by about 20%
constexpr double wheelPanPerDegree = 4.0 / 3; // a notch of 15 degrees pans 20 points
constexpr double filteredOutOpacity = 0.25;   // a table the filter leaves out
// Beyond this many tables the nodes jump to new places instead of gliding: each frame of a glide
// routes every edge again, which takes longer than a frame.
constexpr std::size_t mostGlidingTables = 2000;

QPointF toQ(Point point) {
    return {point.x, point.y};
}

// The sizes of nodes, to route their edges without working them out again.
std::vector<Size> sizesOf(const std::vector<QRectF>& nodes) {
    std::vector<Size> sizes;
    sizes.reserve(nodes.size());
    for (const QRectF& node : nodes)
        sizes.push_back({node.width(), node.height()});
    return sizes;
}

// The last serial given to a diagram shown; one count for every canvas, so that none repeats.
std::uint64_t lastSerial = 0;

// A painted frame's scene as kept to compare the next ones with: without its diagram, which a
// glide may then use again for the next frame (the serial still tells the two apart).
std::shared_ptr<const canvas::FrameScene> withoutDiagram(const canvas::FrameScene& scene) {
    auto kept = std::make_shared<canvas::FrameScene>(scene);
    kept->diagram.reset();
    return kept;
}

// A frame is opaque: its pixels replace the widget's, copied rather than blended.
void putFrame(QPainter& painter, const QImage& frame) {
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPointF(0, 0), frame);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

std::string tableKeyOf(const DatabaseSchema* schema) {
    std::string key;
    if (!schema)
        return key;
    for (const auto& table : schema->tables) {
        if (!key.empty())
            key += ',';
        key += table.id;
    }
    return key;
}

} // namespace

ERDCanvasView::ERDCanvasView(AppState& state, QWidget* parent) : QWidget(parent), state_(state) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(200, 150);
    appearance_ = ui::appearanceOf(palette());

    connect(&motion_, &canvas::NodeMotion::moved, this, [this] {
        tablesMoved();
        update();
    });
    connect(&marquee_, &canvas::MarqueeOverlay::changed, this, qOverload<>(&QWidget::update));
    connect(&selectionFade_, &canvas::SelectionFade::changed, this, qOverload<>(&QWidget::update));
    connect(&presence_, &canvas::PresenceFade::changed, this, qOverload<>(&QWidget::update));

    liftAnimation_ = new ui::SpringAnimation(liftResponse, liftDamping, this);
    connect(liftAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        lift_ = value.toDouble();
        update();
    });
    connect(liftAnimation_, &QVariantAnimation::finished, this, [this] {
        if (lift_ <= 0.001 && !draggingTableId_)
            liftedId_.reset();
        update();
    });

    // The keys Linux users reach for: fit, zoom in and out.
    auto addShortcut = [this](const QList<QKeySequence>& keys, auto slot) {
        auto* action = new QAction(this);
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, slot);
        addAction(action);
    };
    addShortcut({QKeySequence(Qt::CTRL | Qt::Key_0)}, [this] { requestFitToView(); });
    addShortcut(
        {QKeySequence(Qt::CTRL | Qt::Key_Equal), QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence::ZoomIn},
        [this] { stepZoom(1); });
    addShortcut({QKeySequence(Qt::CTRL | Qt::Key_Minus), QKeySequence::ZoomOut}, [this] { stepZoom(-1); });

    connect(&state_, &AppState::schemaChanged, this, &ERDCanvasView::schemaChanged);
    connect(&state_, &AppState::tablePositionsChanged, this, &ERDCanvasView::positionsChanged);
    // Nodes of another size: every kept picture is out of date.
    connect(&state_, &AppState::tableDetailChanged, this, [this] {
        pictures_->clear();
        tablesMoved();
        update();
    });
    // The edges leave their tables on other sides.
    connect(&state_, &AppState::layoutDirectionChanged, this, [this] {
        tablesMoved();
        update();
    });
    for (auto signal :
         {&AppState::selectedTableChanged, &AppState::zoomLevelChanged, &AppState::panOffsetChanged,
          &AppState::tableMatchesChanged, &AppState::comparisonChanged})
        connect(&state_, signal, this, qOverload<>(&QWidget::update));
    schemaChanged();
}

ERDCanvasView::~ERDCanvasView() {
    dropFrameAhead(); // the worker paints for this canvas until it is done
}

std::map<std::string, Point> ERDCanvasView::targetPositions() const {
    std::map<std::string, Point> targets;
    if (const auto& schema = state_.schema())
        for (const auto& table : schema->tables)
            targets.emplace(table.id, state_.displayedPosition(table));
    return targets;
}

std::vector<TableSchema> ERDCanvasView::displayedTables() const {
    const Shown& diagram = shown();
    std::vector<TableSchema> tables = diagram.tables();
    for (std::size_t i = 0; i < tables.size(); ++i)
        tables[i].position = diagram.centres[i];
    return tables;
}

void ERDCanvasView::tablesMoved() {
    ++shownGeneration_;
    stillLayer_.invalidate();
}

// Worked out again only when the tables moved, or a drag step moved the dragged one: routing ten
// thousand tables' edges on every frame would cost more than painting them.
const ERDCanvasView::Shown& ERDCanvasView::shown() const {
    const double zoom = effectiveZoom();
    const bool sameDrag =
        shown_->dragging == draggingTableId_ &&
        (!draggingTableId_ || (shown_->dragOffset == liveDragOffset_ && shown_->zoom == zoom));
    if (shown_->generation == shownGeneration_ && sameDrag)
        return *shown_;
    const auto& schema = state_.schema();
    const auto& places = motion_.positions();
    const auto placed = [&](const TableSchema& table) {
        Point centre = table.position;
        if (const auto found = places.find(table.id); found != places.end())
            centre = found->second;
        if (draggingTableId_ && *draggingTableId_ == table.id) {
            centre.x += liveDragOffset_.width() / zoom;
            centre.y += liveDragOffset_.height() / zoom;
        }
        return centre;
    };
    const TableDetail detail = state_.tableDetail();
    const auto nodeOf = [&](const Shown& diagram, std::size_t i) {
        return canvas::tableNodeRect(diagram.tables()[i], detail, toQ(diagram.centres[i]));
    };
    if (shown_->generation == shownGeneration_ && draggingTableId_ && !shown_->dragging) {
        // A drag begins: from here on the diagram changes in place, one table at a time.
        dropFrameAhead();
        const auto& tables = shown_->tables();
        for (std::size_t i = 0; i < tables.size(); ++i)
            if (tables[i].id == *draggingTableId_) {
                shown_->draggedIndex = i;
                shown_->dragging = draggingTableId_;
                shown_->still = false;
                break;
            }
    }
    if (shown_->generation == shownGeneration_ && shown_->dragging == draggingTableId_ &&
        shown_->draggedIndex) {
        // One drag step: only that table moved. Frames are painted on the UI thread during a drag,
        // so none painted ahead still reads the diagram changed in place.
        dropFrameAhead();
        const std::size_t dragged = *shown_->draggedIndex;
        shown_->centres[dragged] = placed(shown_->tables()[dragged]);
        shown_->serial = ++lastSerial;
        shown_->nodes[dragged] = nodeOf(*shown_, dragged);
        rerouteDragged();
        shown_->dragOffset = liveDragOffset_;
        shown_->zoom = zoom;
        return *shown_;
    }
    if (settledSerial_ && shown_->serial == *settledSerial_ && !draggingTableId_ && !motion_.isGliding() &&
        shown_->schema == schema) {
        // A drag ended where its last step showed the table.
        settledSerial_.reset();
        shown_->dragging.reset();
        shown_->draggedIndex.reset();
        shown_->dragOffset = liveDragOffset_;
        shown_->still = true;
        shown_->generation = shownGeneration_;
        shown_->serial = ++lastSerial;
        return *shown_;
    }
    settledSerial_.reset();
    if (wholeShown_ && !draggingTableId_ && !motion_.isGliding() && wholeShown_->schema == schema) {
        releaseInBackground(std::exchange(shown_, std::move(wholeShown_)));
        shown_->generation = shownGeneration_;
        shown_->serial = ++lastSerial;
        return *shown_;
    }
    // A new diagram rather than this one changed: a frame painted ahead may be reading the last.
    auto next = std::make_shared<Shown>();
    next->schema = schema;
    const auto& tables = next->tables();
    next->centres.resize(tables.size());
    next->nodes.resize(tables.size());
    for (std::size_t i = 0; i < tables.size(); ++i) {
        next->centres[i] = placed(tables[i]);
        next->nodes[i] = nodeOf(*next, i);
        if (draggingTableId_ && *draggingTableId_ == tables[i].id)
            next->draggedIndex = i;
    }
    next->edges = schema ? routeEdges(schema->relationships, tables, next->centres, sizesOf(next->nodes),
                                      state_.layoutDirection(), AppState::edgeCornerRadius)
                         : std::vector<RoutedEdge>{};
    next->generation = shownGeneration_;
    next->serial = ++lastSerial;
    next->still = !draggingTableId_ && !motion_.isGliding();
    next->dragging = draggingTableId_;
    next->dragOffset = liveDragOffset_;
    next->zoom = zoom;
    releaseInBackground(std::exchange(shown_, std::move(next)));
    return *shown_;
}

// Every route runs between its two tables alone, so a drag step routes only the edges of the
// dragged table again, over the tables they may join: those whose names equal (ignoring case) an
// end of one of those edges, in the diagram's order, so that each name finds the same first table
// as over all of them.
void ERDCanvasView::rerouteDragged() const {
    Shown& diagram = *shown_;
    const auto& tables = diagram.tables();
    const std::string& id = tables[*diagram.draggedIndex].id;
    if (!dragRoutes_ || dragRoutes_->generation != diagram.generation || dragRoutes_->table != id) {
        DragRoutes routes{diagram.generation, id, {}, {}, {}};
        std::vector<std::string_view> ends;
        for (std::size_t i = 0; i < diagram.edges.size(); ++i)
            if (canvas::StillLayer::isAttached(diagram.edges[i], id)) {
                routes.edges.push_back(i);
                routes.relationships.push_back(diagram.edges[i].relationship);
                ends.push_back(diagram.edges[i].relationship.fromTable);
                ends.push_back(diagram.edges[i].relationship.toTable);
            }
        for (std::size_t i = 0; i < tables.size(); ++i)
            if (std::any_of(ends.begin(), ends.end(), [&](std::string_view end) {
                    return equalIgnoringAsciiCase(tables[i].name, end);
                }))
                routes.tables.push_back(i);
        dragRoutes_ = std::move(routes);
    }
    std::vector<TableSchema> joined;
    std::vector<Point> centres;
    std::vector<QRectF> nodes;
    joined.reserve(dragRoutes_->tables.size());
    for (std::size_t i : dragRoutes_->tables) {
        joined.push_back(tables[i]);
        centres.push_back(diagram.centres[i]);
        nodes.push_back(diagram.nodes[i]);
    }
    std::vector<RoutedEdge> routed = routeEdges(dragRoutes_->relationships, joined, centres, sizesOf(nodes),
                                                state_.layoutDirection(), AppState::edgeCornerRadius);
    for (std::size_t i = 0; i < routed.size() && i < dragRoutes_->edges.size(); ++i)
        diagram.edges[dragRoutes_->edges[i]] = std::move(routed[i]);
}

void ERDCanvasView::schemaChanged() {
    const auto& whole = state_.wholeSchema();
    const bool sameWhole = picturedSchema_ == whole;
    // A focus and Show All show the same document's tables: their pictures still hold; so do those
    // of the tables a reload left as they were. The reload compared its version on the worker with
    // the one shown, the one pictured here (places aside).
    if (!sameWhole) {
        if (const TableChanges* reloaded = state_.reloadChanges(); reloaded && picturedSchema_)
            forgetChangedPictures(*reloaded);
        else
            pictures_->clear();
    }
    releaseInBackground(std::exchange(picturedSchema_, whole));
    std::shared_ptr<Shown> before = std::exchange(shown_, std::make_shared<Shown>());
    const auto release = qScopeGuard([&] { releaseInBackground(std::move(before)); });
    if (state_.showsFocus() && before->still && !before->tables().empty() && before->schema == whole)
        wholeShown_ = before;
    else if (wholeShown_ && wholeShown_->schema != whole)
        releaseInBackground(std::move(wholeShown_));
    tablesMoved();
    // The whole document's tables: a focus and Show All keep the document, and the tables that stay
    // travel to their new places while the others appear or go.
    const std::string key = sameWhole ? tableKey_ : tableKeyOf(whole.get());
    // A reload is the same document's new version: the view stays where the user left it.
    if (state_.isReloading() && !motion_.positions().empty()) {
        tableKey_ = key;
        motion_.jumpTo(targetPositions()); // no glide: a file that changes often would keep it moving
        update();
        return;
    }
    if (key == tableKey_ && !motion_.positions().empty()) {
        // The same document, other tables shown (a focus, Show All): those that come fade in, those
        // that go fade out, and the others travel to their new places.
        if (everShown_ && state_.schema())
            presence_.start(before->tables(), before->nodes, state_.schema()->tables);
        positionsChanged();
        return;
    }
    presence_.stop();
    // Another document: show it where it lies, and forget what was held on the old one.
    motion_.jumpTo(targetPositions());
    tableKey_ = key;
    gesture_ = Gesture::none;
    pressedTable_.reset();
    draggingTableId_.reset();
    liveDragOffset_ = QSizeF(0, 0);
    liftedId_.reset();
    if (everShown_)
        QTimer::singleShot(tablesChangedFitDelayMs, this, [this] { fitToView(size()); });
    update();
}

void ERDCanvasView::forgetChangedPictures(const TableChanges& changes) {
    std::set<std::string> changed;
    for (const auto* ids : {&changes.changed, &changes.removed})
        changed.insert(ids->begin(), ids->end());
    if (!changed.empty())
        pictures_->forget(changed);
}

void ERDCanvasView::positionsChanged() {
    tablesMoved();
    if (settlingDrag_ && !motion_.isGliding()) {
        // The dropped table is where the user left it, and the others did not move.
        update();
        return;
    }
    const auto& schema = state_.schema();
    motion_.moveTo(targetPositions(), everShown_ && schema && schema->tables.size() <= mostGlidingTables);
    update();
}

// --- Painting

void ERDCanvasView::paintEvent(QPaintEvent*) {
    std::shared_ptr<const canvas::FrameScene> scene = sceneNow();
    QPainter painter(this);
    // A big diagram is painted ahead on a worker: meanwhile the UI thread shows the last frame
    // moved into place, and stays free for the next event.
    if (paintsAhead_ && !scene->dragging && !scene->lifted && scene->work() >= paintAheadWork && latest_) {
        if (latest_->scene->sameAs(*scene)) {
            putFrame(painter, latest_->image);
            framePending_ = false;
        } else {
            paintMovedFrame(painter, *scene);
            framePending_ = true;
            if (!aheadJob_)
                queueFrameAhead(scene);
        }
    } else {
        dropFrameAhead();
        // The last frame's pixels are painted over, unless it is of another size.
        QImage frame =
            latest_ && latest_->image.size() == scene->pixels ? std::move(latest_->image) : QImage();
        latest_.reset();
        if (frame.isNull())
            frame = QImage(scene->pixels, QImage::Format_ARGB32_Premultiplied);
        frame.setDevicePixelRatio(scene->style.devicePixelRatio);
        // The edges and the grid are thousands of long thin shapes. Qt's raster engine hands every
        // large fill to the global thread pool and waits for it, unless it runs on a pool thread
        // itself; with that hand-over per shape a frame took hundreds of milliseconds. Drawn on one
        // pool thread, the frame takes a few.
        runOnPoolThread([&] {
            QPainter framePainter(&frame);
            canvas::paintFrame(framePainter, frame, *scene, *pictures_, &stillLayer_,
                               scene->work() >= paintAheadWork ? tiles_.get() : nullptr);
        });
        putFrame(painter, frame);
        latest_ = Painted{withoutDiagram(*scene), std::move(frame)};
        framePending_ = false;
    }
    if (marquee_.isShown()) {
        painter.setRenderHint(QPainter::Antialiasing);
        marquee_.paint(painter, rect(), appearance_);
    }
}

void ERDCanvasView::runOnPoolThread(const std::function<void()>& job) {
    QThreadPool* pool = QThreadPool::globalInstance();
    QSemaphore done;
    const bool started = !pool->contains(QThread::currentThread()) && pool->tryStart([&] {
        job();
        done.release();
    });
    if (!started) {
        job(); // every pool thread is busy: draw here rather than wait for one
        return;
    }
    done.acquire();
}

std::shared_ptr<const canvas::FrameScene> ERDCanvasView::sceneNow() const {
    auto scene = std::make_shared<canvas::FrameScene>();
    const double ratio = devicePixelRatioF();
    scene->canvas = rect();
    scene->pixels = (QSizeF(size()) * ratio).toSize();
    scene->zoom = viewport_.zoom();
    scene->offset = viewport_.offset();
    scene->visible = viewport_.visibleArea(QSizeF(size()));
    scene->style = {state_.tableDetail(), appearance_, ratio};
    scene->selected = state_.selectedTable();
    const Shown& diagram = shown();
    scene->diagram = shown_;
    scene->diagramSerial = shown_->serial;
    scene->dragging = draggingTableId_;
    scene->travelling = viewport_.isMoving();
    scene->animating = presence_.isRunning() || selectionFade_.isRunning() || motion_.isGliding();
    scene->pictureEpoch = pictures_->epoch();
    const std::optional<std::string> selectedId =
        scene->selected ? std::optional<std::string>(scene->selected->id) : std::nullopt;
    // While the tables are filtered, those the filter leaves out fade and the columns it found
    // are marked. The diagram holds the schema's tables in their order. While compared with
    // another version, the tables and columns added or changed are marked.
    const bool filtering = state_.isFilteringTables();
    const bool comparing = state_.difference().has_value();
    const auto nodeOf = [&](std::size_t index) {
        const TableSchema& table = diagram.tables()[index];
        const TableMatch* match = filtering ? state_.shownTableMatch(index) : nullptr;
        canvas::NodeMarks marks;
        if (match)
            marks.columns = match->columns;
        if (const TableChangeMarks* change = comparing ? state_.changeMarksOf(table.name) : nullptr) {
            marks.change = change->added ? canvas::TableChangeMark::added : canvas::TableChangeMark::changed;
            marks.addedColumns = change->addedColumns;
            marks.changedColumns = change->changedColumns;
        }
        return canvas::FrameScene::Node{
            index, (filtering && !match ? filteredOutOpacity : 1.0) * presence_.presence(table.id),
            selectionFade_.amount(table.id, selectedId), std::move(marks)};
    };
    // A big diagram's frame is put together from tiles, which show the nodes around the view too.
    const bool tiled = scene->work() >= paintAheadWork && !liftedId_ && canvas::FrameTiles::serves(*scene);
    for (std::size_t index : canvas::tablesInView(
             diagram, tiled ? canvas::FrameTiles::reach(scene->visible, scene->zoom) : scene->visible))
        if (!liftedId_ || *liftedId_ != diagram.tables()[index].id)
            scene->nodes.push_back(nodeOf(index));
    // The lifted node is drawn last, above the others, wherever it is.
    if (liftedId_)
        for (std::size_t index = 0; index < diagram.tables().size(); ++index)
            if (diagram.tables()[index].id == *liftedId_) {
                scene->lifted = nodeOf(index);
                scene->lifted->selection = selectedId == *liftedId_ ? 1 : 0;
            }
    scene->lift = lift_;
    // The tables leaving the view, fading where they stood.
    const double margin = canvas::tableNodeShadowMargin();
    for (const auto& leaving : presence_.leaving())
        if (scene->visible.intersects(leaving.node.adjusted(-margin, -margin, margin, margin)))
            scene->leaving.push_back(leaving);
    scene->leavingPresence = presence_.leavingPresence();
    return scene;
}

void ERDCanvasView::paintMovedFrame(QPainter& painter, const canvas::FrameScene& scene) const {
    const canvas::FrameScene& painted = *latest_->scene;
    const double scale = scene.zoom / painted.zoom;
    // Where the last frame lands; the background fills only what it leaves uncovered.
    const QRectF moved(scene.offset - painted.offset * scale, QSizeF(painted.canvas.size()) * scale);
    const QRect covered(
        QPoint(static_cast<int>(std::ceil(moved.left())), static_cast<int>(std::ceil(moved.top()))),
        QPoint(static_cast<int>(std::floor(moved.right())) - 1,
               static_cast<int>(std::floor(moved.bottom())) - 1));
    const QRegion uncovered = QRegion(rect()).subtracted(QRegion(covered));
    for (const QRect& area : uncovered)
        painter.fillRect(area, ui::diagramBackgroundColor(appearance_));
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(scene.offset);
    painter.scale(scale, scale);
    painter.translate(-painted.offset);
    painter.drawImage(QPointF(0, 0), latest_->image);
    painter.restore();
}

void ERDCanvasView::paintAhead(std::shared_ptr<const canvas::FrameScene> scene) {
    const std::uint64_t job = ++lastJob_;
    aheadJob_ = job;
    aheadDone_ = std::make_shared<QSemaphore>();
    QThreadPool::globalInstance()->start(
        [this, job, scene, pictures = pictures_, tiles = tiles_, done = aheadDone_] {
            // The raster engine hands the UI thread's large fills to the pool and waits for them: a
            // thread more serves them while this frame takes one.
            QThreadPool::globalInstance()->releaseThread();
            QImage frame(scene->pixels, QImage::Format_ARGB32_Premultiplied);
            frame.setDevicePixelRatio(scene->style.devicePixelRatio);
            {
                QPainter painter(&frame);
                canvas::paintFrame(painter, frame, *scene, *pictures, nullptr, tiles.get());
            }
            QThreadPool::globalInstance()->reserveThread();
            // Posted before the release: a canvas being destroyed waits for the release, and its
            // posted events go with it.
            QMetaObject::invokeMethod(
                this, [this, job, scene, frame] { aheadPainted(job, scene, frame); }, Qt::QueuedConnection);
            done->release();
        });
}

void ERDCanvasView::aheadPainted(std::uint64_t job, std::shared_ptr<const canvas::FrameScene> scene,
                                 QImage image) {
    if (job != aheadJob_)
        return; // dropped: the UI thread painted a frame after it
    aheadJob_ = 0;
    latest_ = Painted{withoutDiagram(*scene), std::move(image)};
    if (!isVisible())
        framePending_ = false;
    update();
}

// The frame is painted ahead from the next turn of the event loop on: the window's other widgets,
// painted with the canvas, then have both cores to themselves. The last scene queued is the one.
void ERDCanvasView::queueFrameAhead(std::shared_ptr<const canvas::FrameScene> scene) {
    const bool queued = queuedScene_ != nullptr;
    queuedScene_ = std::move(scene);
    if (!queued)
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (auto next = std::move(queuedScene_); next && !aheadJob_)
                    paintAhead(std::move(next));
            },
            Qt::QueuedConnection);
}

void ERDCanvasView::dropFrameAhead() const {
    queuedScene_.reset();
    if (!aheadJob_)
        return;
    aheadDone_->acquire();
    aheadJob_ = 0;
}

// --- Pointer and keys

std::optional<std::size_t> ERDCanvasView::tableAt(QPointF viewPoint) const {
    const Shown& diagram = shown();
    const QPointF point = toDiagram(viewPoint);
    // Topmost first: the lifted node, then the others from the last drawn.
    for (std::size_t i = diagram.tables().size(); i-- > 0;)
        if (liftedId_ && *liftedId_ == diagram.tables()[i].id && diagram.nodes[i].contains(point))
            return i;
    for (std::size_t i = diagram.tables().size(); i-- > 0;)
        if (diagram.nodes[i].contains(point))
            return i;
    return std::nullopt;
}

void ERDCanvasView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || gesture_ != Gesture::none) {
        event->ignore();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    pressPoint_ = event->position();
    gestureStarted_ = false;
    pressedTable_.reset();
    if (marquee_.isActive()) {
        gesture_ = Gesture::marquee; // the overlay takes every press; nodes get none
    } else if (const auto table = tableAt(pressPoint_)) {
        gesture_ = Gesture::node;
        pressedTable_ = table;
    } else {
        gesture_ = Gesture::pan;
    }
    event->accept();
}

void ERDCanvasView::mouseMoveEvent(QMouseEvent* event) {
    if (gesture_ == Gesture::none)
        return;
    const QPointF translation = event->position() - pressPoint_;
    const double distance = std::hypot(translation.x(), translation.y());
    const auto& schema = state_.schema();
    switch (gesture_) {
    case Gesture::node:
        if (!schema || !pressedTable_ || *pressedTable_ >= schema->tables.size())
            return;
        if (!gestureStarted_ && distance < nodeDragThreshold)
            return;
        if (!gestureStarted_) {
            gestureStarted_ = true;
            setLift(schema->tables[*pressedTable_].id, 1);
        }
        draggingTableId_ = schema->tables[*pressedTable_].id;
        liveDragOffset_ = QSizeF(translation.x(), translation.y());
        selectOnCanvas(schema->tables[*pressedTable_]);
        break;
    case Gesture::pan:
        if (!gestureStarted_ && distance < panThreshold)
            return;
        if (!gestureStarted_) {
            gestureStarted_ = true;
            viewport_.startPanDrag();
            setCursor(Qt::ClosedHandCursor);
        }
        viewport_.setPanDrag(QSizeF(translation.x(), translation.y()));
        emit liveViewChanged();
        break;
    case Gesture::marquee:
        if (!gestureStarted_ && distance < marqueeThreshold)
            return;
        gestureStarted_ = true;
        marquee_.drawTo(pressPoint_, event->position());
        break;
    case Gesture::none:
        break;
    }
    update();
}

void ERDCanvasView::mouseReleaseEvent(QMouseEvent* event) {
    if (gesture_ == Gesture::none || event->button() != Qt::LeftButton)
        return;
    const Gesture gesture = std::exchange(gesture_, Gesture::none);
    const QPointF translation = event->position() - pressPoint_;
    const auto& schema = state_.schema();
    switch (gesture) {
    case Gesture::node:
        if (gestureStarted_)
            endNodeDrag(translation);
        else if (schema && pressedTable_ && *pressedTable_ < schema->tables.size())
            selectOnCanvas(schema->tables[*pressedTable_]); // a click
        break;
    case Gesture::pan:
        if (gestureStarted_) {
            viewport_.endPanDrag(QSizeF(translation.x(), translation.y()));
            unsetCursor();
        } else {
            state_.setSelectedTable(std::nullopt);
        }
        break;
    case Gesture::marquee:
        if (gestureStarted_) {
            if (marquee_.isDrawing()) { // from the press, where the marquee started
                const QRectF area = canvas::marqueeRect(pressPoint_, event->position());
                if (canvas::isValidMarquee(area))
                    viewport_.zoomToRect(area, viewSize_);
            }
            exitMarqueeMode();
        } else {
            setMarqueeZoomActive(false); // a click ends the mode and selects nothing
        }
        break;
    case Gesture::none:
        break;
    }
    pressedTable_.reset();
    gestureStarted_ = false;
    update();
}

void ERDCanvasView::selectOnCanvas(const TableSchema& table) {
    const auto& selected = state_.selectedTable();
    if (!selected || selected->id != table.id)
        selectionFade_.start(selected ? std::optional<std::string>(selected->id) : std::nullopt, table.id);
    state_.setSelectedTable(table);
}

void ERDCanvasView::endNodeDrag(QPointF translation) {
    const auto& schema = state_.schema();
    if (!schema || !pressedTable_ || *pressedTable_ >= schema->tables.size())
        return;
    const std::string id = schema->tables[*pressedTable_].id;
    const double zoom = effectiveZoom();
    const auto& shown = motion_.positions();
    const auto found = shown.find(id);
    const Point start = found != shown.end() ? found->second : schema->tables[*pressedTable_].position;
    const Point end{start.x + translation.x() / zoom, start.y + translation.y() / zoom};
    // The diagram dragged in place, brought to the last step, shows every table where it now stands:
    // it stays, rather than ten thousand tables placed and their edges routed again.
    if (draggingTableId_ == id && !motion_.isGliding()) {
        liveDragOffset_ = QSizeF(translation.x(), translation.y());
        if (this->shown().dragging == draggingTableId_)
            settledSerial_ = shown_->serial;
    }
    // Shown there already, so storing it moves nothing back and forth.
    motion_.settle(id, end);
    tablesMoved();
    draggingTableId_.reset();
    liveDragOffset_ = QSizeF(0, 0);
    setLift(id, 0);
    settlingDrag_ = true;
    state_.updateTablePosition(id, end.x, end.y);
    settlingDrag_ = false;
}

void ERDCanvasView::setLift(const std::optional<std::string>& id, double target) {
    if (id)
        liftedId_ = id;
    liftAnimation_->stop();
    liftAnimation_->setStartValue(lift_);
    liftAnimation_->setEndValue(target);
    liftAnimation_->start();
}

void ERDCanvasView::wheelEvent(QWheelEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) {
        const double degrees =
            event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
        viewport_.zoomAbout(event->position(), std::pow(wheelZoomBase, degrees));
    } else {
        QPointF delta = !event->pixelDelta().isNull() ? QPointF(event->pixelDelta())
                                                      : QPointF(event->angleDelta()) / 8 * wheelPanPerDegree;
        if (event->modifiers() & Qt::ShiftModifier && delta.x() == 0)
            delta = QPointF(delta.y(), 0); // Shift turns the wheel sideways
        viewport_.panBy(delta);
    }
    event->accept();
}

void ERDCanvasView::keyPressEvent(QKeyEvent* event) {
    if (marquee_.isActive() && event->key() == Qt::Key_Escape) {
        exitMarqueeMode();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool ERDCanvasView::event(QEvent* event) {
    // Escape leaves marquee mode before any shortcut of the window may take it.
    if (event->type() == QEvent::ShortcutOverride && marquee_.isActive() &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        event->accept();
        return true;
    }
    // The menu of a table is about that table: a right-click on one selects it first.
    if (event->type() == QEvent::ContextMenu && !marquee_.isActive()) {
        const auto& schema = state_.schema();
        if (const auto table = tableAt(static_cast<QContextMenuEvent*>(event)->pos()); schema && table)
            selectOnCanvas(schema->tables[*table]);
    }
    if (event->type() != QEvent::NativeGesture)
        return QWidget::event(event);
    auto* gesture = static_cast<QNativeGestureEvent*>(event);
    switch (gesture->gestureType()) {
    case Qt::BeginNativeGesture:
        viewport_.startPinch();
        break;
    case Qt::ZoomNativeGesture:
        viewport_.pinch(gesture->value());
        emit liveViewChanged();
        update();
        break;
    case Qt::EndNativeGesture:
        viewport_.endPinch();
        emit liveViewChanged();
        update();
        break;
    default:
        return QWidget::event(event);
    }
    event->accept();
    return true;
}

// --- Fit, reveal and marquee mode

QSizeF ERDCanvasView::currentViewSize() const {
    return viewSize_.width() > 0 ? viewSize_ : QSizeF(size());
}

// The tables where they are going: a fit right after a re-layout frames the new drawing, not the
// nodes still on their way to it.
Rect ERDCanvasView::targetBounds() const {
    const auto& schema = state_.schema();
    if (!schema)
        return {};
    return diagramBounds(schema->tables, state_.tableDetail(),
                         [this](const TableSchema& table) { return state_.displayedPosition(table); });
}

void ERDCanvasView::fitToView(QSizeF size) {
    viewport_.fit(targetBounds(), size);
}

void ERDCanvasView::requestFitToView() {
    viewport_.animateFit(targetBounds(), currentViewSize());
}

void ERDCanvasView::fitAfterRelayout() {
    viewport_.animateFit(targetBounds(), currentViewSize(), relayoutFitSpring);
}

bool ERDCanvasView::revealTable(const std::string& id) {
    const Shown& diagram = shown();
    for (std::size_t i = 0; i < diagram.tables().size(); ++i)
        if (diagram.tables()[i].id == id) {
            TableSchema table = diagram.tables()[i];
            table.position = diagram.centres[i];
            return viewport_.reveal(table, currentViewSize());
        }
    return false;
}

void ERDCanvasView::setMarqueeZoomActive(bool active) {
    if (marquee_.isActive() == active)
        return;
    marquee_.setActive(active);
    marqueeModeChanged(active);
}

void ERDCanvasView::exitMarqueeMode() {
    if (!marquee_.isActive())
        return;
    marquee_.fadeOut();
    marqueeModeChanged(false);
}

void ERDCanvasView::marqueeModeChanged(bool active) {
    if (gesture_ == Gesture::marquee || (active && gesture_ != Gesture::none))
        gesture_ = Gesture::none;
    if (active) {
        setCursor(Qt::CrossCursor);
        setFocus(Qt::OtherFocusReason); // so that Escape reaches the overlay
    } else {
        unsetCursor();
    }
    emit marqueeZoomActiveChanged(active);
    update();
}

void ERDCanvasView::resizeEvent(QResizeEvent* event) {
    viewSize_ = QSizeF(size());
    QWidget::resizeEvent(event);
}

void ERDCanvasView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (everShown_)
        return;
    everShown_ = true;
    viewSize_ = QSizeF(size());
    QTimer::singleShot(firstFitDelayMs, this, [this] { fitToView(size()); });
}

void ERDCanvasView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) {
        const Appearance appearance = ui::appearanceOf(palette());
        if (appearance != appearance_) {
            appearance_ = appearance;
            pictures_->clear();
            stillLayer_.invalidate();
            update();
        }
    }
    QWidget::changeEvent(event);
}

} // namespace ketterly
