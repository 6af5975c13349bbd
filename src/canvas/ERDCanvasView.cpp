#include "canvas/ERDCanvasView.h"

#include "app/AppState.h"
#include "drawing/EdgePainter.h"
#include "drawing/OverviewLabels.h"
#include "drawing/TableNodePainter.h"
#include "layout/DiagramLayout.h"
#include "layout/EdgeRouter.h"
#include "ui/Animation.h"
#include "ui/Palette.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>

namespace ketterly {

namespace {

constexpr double liftResponse = 0.2, liftDamping = 0.825; // a node lifted for a drag
constexpr ui::Spring relayoutFitSpring{0.5, 0.8};         // the fit that follows a change of direction
constexpr int firstFitDelayMs = 100;
constexpr int tablesChangedFitDelayMs = 150;
constexpr double wheelZoomBase = 1.0015;      // per eighth of a degree: a notch zooms by about 20%
constexpr double wheelPanPerDegree = 4.0 / 3; // a notch of 15 degrees pans 20 points
constexpr int nodeCacheKilobytes = 96 * 1024;
constexpr double filteredOutOpacity = 0.25; // a table the filter leaves out
// Beyond this many tables the nodes jump to new places instead of gliding: each frame of a glide
// routes every edge again, which takes longer than a frame.
constexpr std::size_t mostGlidingTables = 2000;
// While the view travels, node pictures are made at scales this many steps to a doubling apart
// and drawn scaled: making every node anew at each frame's scale costs more than the frame has.
constexpr double travellingScaleSteps = 4;
// While it travels, a frame draws new node pictures for at most this long; the other nodes take the
// nearest picture kept at another scale (up to a few doublings away), sharpening frame by frame.
constexpr double travellingPictureBudgetMs = 5;
constexpr double widestTravellingSteps = 3 * travellingScaleSteps;

QPointF toQ(Point point) {
    return {point.x, point.y};
}

// What a node's picture covers around the node's centre: the node and its shadow.
QRectF nodePictureArea(QSizeF size) {
    const double margin = canvas::tableNodeShadowMargin();
    return QRectF(-size.width() / 2, -size.height() / 2, size.width(), size.height())
        .adjusted(-margin, -margin, margin, margin);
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
    nodeCache_.setMaxCost(nodeCacheKilobytes);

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
        nodeCache_.clear();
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

ERDCanvasView::~ERDCanvasView() = default;

std::map<std::string, Point> ERDCanvasView::targetPositions() const {
    std::map<std::string, Point> targets;
    if (const auto& schema = state_.schema())
        for (const auto& table : schema->tables)
            targets.emplace(table.id, state_.displayedPosition(table));
    return targets;
}

std::vector<TableSchema> ERDCanvasView::displayedTables() const {
    return shown().tables;
}

void ERDCanvasView::tablesMoved() {
    ++shownGeneration_;
    stillLayer_.invalidate();
}

// Worked out again only when the tables moved, or a drag step moved the dragged one: copying ten
// thousand tables and routing their edges on every frame would cost more than painting them.
const ERDCanvasView::Shown& ERDCanvasView::shown() const {
    const double zoom = effectiveZoom();
    const bool sameDrag =
        shown_.dragging == draggingTableId_ &&
        (!draggingTableId_ || (shown_.dragOffset == liveDragOffset_ && shown_.zoom == zoom));
    if (shown_.generation == shownGeneration_ && sameDrag)
        return shown_;
    const auto& schema = state_.schema();
    const auto& places = motion_.positions();
    const auto placed = [&](TableSchema& table) {
        const auto found = places.find(table.id);
        if (found != places.end())
            table.position = found->second;
        if (draggingTableId_ && *draggingTableId_ == table.id) {
            table.position.x += liveDragOffset_.width() / zoom;
            table.position.y += liveDragOffset_.height() / zoom;
        }
    };
    const TableDetail detail = state_.tableDetail();
    const auto nodeOf = [&](std::size_t i) {
        return canvas::tableNodeRect(shown_.tables[i], detail, toQ(shown_.tables[i].position));
    };
    if (shown_.generation == shownGeneration_ && shown_.dragging == draggingTableId_ && shown_.draggedIndex) {
        placed(shown_.tables[*shown_.draggedIndex]); // one drag step: only that table moved
        shown_.nodes[*shown_.draggedIndex] = nodeOf(*shown_.draggedIndex);
    } else if (wholeShown_ && !draggingTableId_ && !motion_.isGliding() &&
               wholeShown_->schema.lock() == schema) {
        shown_ = std::move(*wholeShown_);
        wholeShown_.reset();
        shown_.generation = shownGeneration_;
        return shown_;
    } else {
        shown_.tables = schema ? schema->tables : std::vector<TableSchema>{};
        shown_.nodes.resize(shown_.tables.size());
        shown_.draggedIndex.reset();
        for (std::size_t i = 0; i < shown_.tables.size(); ++i) {
            placed(shown_.tables[i]);
            shown_.nodes[i] = nodeOf(i);
            if (draggingTableId_ && *draggingTableId_ == shown_.tables[i].id)
                shown_.draggedIndex = i;
        }
    }
    shown_.edges = schema ? routeEdges(schema->relationships, shown_.tables, state_.layoutDirection(),
                                       state_.tableDetail(), AppState::edgeCornerRadius)
                          : std::vector<RoutedEdge>{};
    shown_.generation = shownGeneration_;
    shown_.schema = schema;
    shown_.still = !draggingTableId_ && !motion_.isGliding();
    shown_.dragging = draggingTableId_;
    shown_.dragOffset = liveDragOffset_;
    shown_.zoom = zoom;
    return shown_;
}

void ERDCanvasView::schemaChanged() {
    const auto& whole = state_.wholeSchema();
    const bool sameWhole = picturedSchema_ == whole;
    // A focus and Show All show the same document's tables: their pictures still hold; so do those
    // of the tables a reload left as they were.
    if (!sameWhole) {
        if (state_.isReloading() && picturedSchema_ && whole)
            forgetChangedPictures(*picturedSchema_, *whole);
        else
            nodeCache_.clear();
    }
    picturedSchema_ = whole;
    Shown previous = std::move(shown_);
    const Shown* before = &previous;
    if (state_.showsFocus() && previous.still && !previous.tables.empty() &&
        previous.schema.lock() == whole) {
        wholeShown_ = std::move(previous);
        before = &*wholeShown_;
    } else if (wholeShown_ && wholeShown_->schema.lock() != whole) {
        wholeShown_.reset();
    }
    shown_ = Shown();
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
            presence_.start(before->tables, before->nodes, state_.schema()->tables);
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

void ERDCanvasView::forgetChangedPictures(const DatabaseSchema& before, const DatabaseSchema& after) {
    const TableChanges changes = tableChanges(before, after);
    std::set<QString> changed;
    for (const auto* ids : {&changes.changed, &changes.removed})
        for (const auto& id : *ids)
            changed.insert(QString::fromStdString(id));
    if (changed.empty())
        return;
    // A picture's key starts with its table's id and a line break.
    for (const QString& key : nodeCache_.keys())
        if (changed.count(key.section(QLatin1Char('\n'), 0, 0)))
            nodeCache_.remove(key);
}

void ERDCanvasView::positionsChanged() {
    tablesMoved();
    const auto& schema = state_.schema();
    motion_.moveTo(targetPositions(), everShown_ && schema && schema->tables.size() <= mostGlidingTables);
    update();
}

// --- Painting

void ERDCanvasView::paintEvent(QPaintEvent*) {
    const double ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (frame_.size() != pixels)
        frame_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    frame_.setDevicePixelRatio(ratio);
    // The edges and the grid are thousands of long thin shapes. Qt's raster engine hands every
    // large fill to the global thread pool and waits for it, unless it runs on a pool thread
    // itself; with that hand-over per shape a frame took hundreds of milliseconds. Drawn on one
    // pool thread, the frame takes a few.
    runOnPoolThread([this] {
        QPainter painter(&frame_);
        paintFrame(painter);
    });
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), frame_);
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

void ERDCanvasView::paintFrame(QPainter& painter) {
    const auto& schema = state_.schema();
    const double zoom = viewport_.zoom();
    const QPointF offset = viewport_.offset();
    const Shown& diagram = shown();
    const std::vector<RoutedEdge>& edges = diagram.edges;
    const QRectF visible = viewport_.visibleArea(QSizeF(size()));

    const auto& selected = state_.selectedTable();
    stillLayer_.paint(painter, frame_, {rect(), zoom, offset, visible, appearance_}, edges, selected,
                      draggingTableId_);

    painter.setRenderHint(QPainter::Antialiasing);
    painter.save();
    painter.translate(offset);
    painter.scale(zoom, zoom);
    if (draggingTableId_) {
        std::vector<RoutedEdge> live;
        for (const auto& edge : edges)
            if (canvas::StillLayer::isAttached(edge, *draggingTableId_))
                live.push_back(edge);
        canvas::paintEdges(painter, live, selected, appearance_, visible);
    }
    if (schema)
        paintNodes(painter, diagram, visible);
    painter.restore();
    if (marquee_.isShown())
        marquee_.paint(painter, rect(), appearance_);
}

void ERDCanvasView::paintNodes(QPainter& painter, const Shown& diagram, const QRectF& visible) {
    const std::vector<TableSchema>& tables = diagram.tables;
    const auto& selected = state_.selectedTable();
    const std::optional<std::string> selectedId =
        selected ? std::optional<std::string>(selected->id) : std::nullopt;
    const double margin = canvas::tableNodeShadowMargin();
    const double zoom = effectiveZoom();
    const double ratio = devicePixelRatioF();
    const QPointF offset = effectiveOffset();
    const TableDetail detail = state_.tableDetail();
    // Seen from afar the nodes take their overview form, the two forms blending near the switch.
    const double overview = canvas::overviewAmount(zoom * ratio);
    const double exactScale = zoom * ratio;
    const double pictureScale =
        viewport_.isMoving()
            ? std::pow(2.0, std::ceil(std::log2(exactScale) * travellingScaleSteps) / travellingScaleSteps)
            : exactScale;
    if (pictureScale != exactScale)
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // While the tables are filtered, those the filter leaves out fade and the columns it found
    // are marked. `tables` holds the schema's tables in their order.
    // While compared with another version, the tables and columns added or changed are marked.
    const bool filtering = state_.isFilteringTables();
    const bool comparing = state_.difference().has_value();
    const auto marksOf = [&](std::size_t index) {
        const TableMatch* match = filtering ? state_.shownTableMatch(index) : nullptr;
        canvas::NodeMarks marks;
        if (match)
            marks.columns = match->columns;
        if (const TableChangeMarks* change = comparing ? state_.changeMarksOf(tables[index].name) : nullptr) {
            marks.change = change->added ? canvas::TableChangeMark::added : canvas::TableChangeMark::changed;
            marks.addedColumns = change->addedColumns;
            marks.changedColumns = change->changedColumns;
        }
        return marks;
    };
    const auto opacityOf = [&](std::size_t index) {
        return (filtering && !state_.shownTableMatch(index) ? filteredOutOpacity : 1.0) *
               presence_.presence(tables[index].id);
    };
    // Cached pictures are made at the exact scale shown and put down pixel for pixel: drawing a
    // picture scaled costs several times more than copying it.
    painter.save();
    painter.resetTransform();
    std::optional<std::size_t> lifted;
    std::vector<std::size_t> shown;
    std::vector<double> shownOpacity;
    double newPicturesMs = 0; // spent drawing node pictures in this frame
    for (std::size_t index = 0; index < tables.size(); ++index) {
        const TableSchema& table = tables[index];
        if (liftedId_ && *liftedId_ == table.id) {
            lifted = index; // drawn last, above the others
            continue;
        }
        const QPointF centre = toQ(table.position);
        const QRectF& node = diagram.nodes[index];
        if (!visible.intersects(node.adjusted(-margin, -margin, margin, margin)))
            continue;
        const double faded = opacityOf(index);
        shown.push_back(index);
        shownOpacity.push_back(faded);
        const canvas::NodeMarks marks = marksOf(index);
        // A node taking on or giving up the selected look shows its selected picture faded in over
        // its plain one.
        const double amount = selectionFade_.amount(table.id, selectedId);
        // While the view travels, a picture kept at a scale a step or two away serves; only a node
        // with none is drawn anew.
        const auto pictureOf = [&](const NodeLook& look, QRectF& area) {
            const bool travelling = pictureScale != exactScale;
            if (travelling && !keptNodePicture(table, look, pictureScale) &&
                newPicturesMs >= travellingPictureBudgetMs)
                for (double step = 1; step <= widestTravellingSteps; ++step)
                    for (double direction : {-1.0, 1.0})
                        if (auto kept = keptNodePicture(
                                table, look,
                                pictureScale * std::exp2(direction * step / travellingScaleSteps))) {
                            area = nodePictureArea(node.size());
                            return *kept;
                        }
            QElapsedTimer clock;
            clock.start();
            QImage picture = nodePicture(table, node.size(), look, pictureScale, area);
            if (travelling)
                newPicturesMs += clock.nsecsElapsed() / 1e6;
            return picture;
        };
        const auto put = [&](NodeForm form, double opacity) {
            QRectF area;
            const QImage picture = pictureOf({form, amount >= 1, marks}, area);
            const QPointF corner = (centre + area.topLeft()) * zoom + offset;
            const QPointF pixel(std::round(corner.x() * ratio) / ratio,
                                std::round(corner.y() * ratio) / ratio);
            const auto draw = [&](const QImage& image) {
                if (pictureScale == exactScale)
                    painter.drawImage(pixel, image);
                else
                    painter.drawImage(QRectF(pixel, area.size() * zoom), image);
            };
            painter.setOpacity(opacity);
            draw(picture);
            if (amount > 0 && amount < 1) {
                painter.setOpacity(opacity * amount);
                draw(pictureOf({form, true, marks}, area));
            }
        };
        if (overview < 1)
            put(NodeForm::full, faded);
        if (overview > 0)
            put(NodeForm::overview, overview * faded);
        painter.setOpacity(1);
    }
    // The tables leaving the view, fading where they stood.
    for (const auto& leaving : presence_.leaving()) {
        if (!visible.intersects(leaving.node.adjusted(-margin, -margin, margin, margin)))
            continue;
        QRectF area;
        const NodeLook look{overview < 0.5 ? NodeForm::full : NodeForm::overview, false, {}};
        const QImage picture = nodePicture(leaving.table, leaving.node.size(), look, pictureScale, area);
        painter.setOpacity(presence_.leavingPresence());
        painter.drawImage(
            QRectF((leaving.node.center() + area.topLeft()) * zoom + offset, area.size() * zoom), picture);
    }
    painter.setOpacity(1);
    if (overview > 0)
        paintOverviewLabels(painter, diagram, shown, shownOpacity, overview);
    painter.restore();
    if (lifted) {
        const TableSchema& table = tables[*lifted];
        painter.setOpacity(opacityOf(*lifted));
        canvas::paintTableNode(painter, table, detail, toQ(table.position),
                               selected && selected->id == table.id, appearance_, canvas::NodeLift{lift_},
                               marksOf(*lifted));
        painter.setOpacity(1);
    }
}

// The names over the overview form: the selected table's placed first, then those the filter
// found, then the others in the tables' order; a faded table's name fades with it.
void ERDCanvasView::paintOverviewLabels(QPainter& painter, const Shown& diagram,
                                        const std::vector<std::size_t>& tables,
                                        const std::vector<double>& opacities, double opacity) {
    const auto& selected = state_.selectedTable();
    const auto rank = [&](std::size_t i) {
        if (selected && selected->id == diagram.tables[tables[i]].id)
            return 0;
        return opacities[i] >= 1 ? 1 : 2;
    };
    std::vector<std::size_t> order(tables.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return rank(a) < rank(b); });
    const double zoom = effectiveZoom();
    const QPointF offset = effectiveOffset();
    std::vector<canvas::OverviewName> names;
    names.reserve(order.size());
    for (std::size_t i : order) {
        const QRectF& node = diagram.nodes[tables[i]];
        names.push_back({QRectF(node.topLeft() * zoom + offset, node.size() * zoom),
                         QString::fromStdString(diagram.tables[tables[i]].name)});
    }
    const QFont font = canvas::overviewLabelFont();
    for (const canvas::OverviewLabel& label : canvas::placeOverviewLabels(names, font)) {
        const std::size_t i = order[label.index];
        const TableColor color = diagram.tables[tables[i]].color;
        painter.setOpacity(opacity * opacities[i]);
        canvas::paintOverviewLabel(painter, label, font, ui::tableTextColor(color, appearance_),
                                   ui::tableFillColor(color, appearance_));
    }
    painter.setOpacity(1);
}

QString ERDCanvasView::nodePictureKey(const TableSchema& table, const NodeLook& look, double scale) const {
    QString key = QStringLiteral("%1\n%2%3%4%5")
                      .arg(QString::fromStdString(table.id))
                      .arg(look.selected ? 1 : 0)
                      .arg(appearance_ == Appearance::dark ? 1 : 0)
                      .arg(look.form == NodeForm::overview ? 1 : 0)
                      .arg(scale, 0, 'g', 6);
    for (std::size_t column : look.marks.columns)
        key += QLatin1Char(',') + QString::number(column);
    // The comparison's marks: the table's, then its added and its changed columns.
    if (look.marks.change != canvas::TableChangeMark::none) {
        key +=
            look.marks.change == canvas::TableChangeMark::added ? QStringLiteral("+") : QStringLiteral("~");
        for (std::size_t column : look.marks.addedColumns)
            key += QLatin1Char('+') + QString::number(column);
        for (std::size_t column : look.marks.changedColumns)
            key += QLatin1Char('~') + QString::number(column);
    }
    return key;
}

std::optional<QImage> ERDCanvasView::keptNodePicture(const TableSchema& table, const NodeLook& look,
                                                     double scale) const {
    if (const QImage* cached = nodeCache_.object(nodePictureKey(table, look, scale)))
        return *cached;
    return std::nullopt;
}

QImage ERDCanvasView::nodePicture(const TableSchema& table, QSizeF size, const NodeLook& look, double scale,
                                  QRectF& area) {
    const TableDetail detail = state_.tableDetail();
    area = nodePictureArea(size);
    const QString key = nodePictureKey(table, look, scale);
    if (const QImage* cached = nodeCache_.object(key))
        return *cached;
    const QSize pixels(static_cast<int>(std::ceil(area.width() * scale)),
                       static_cast<int>(std::ceil(area.height() * scale)));
    auto* picture = new QImage(pixels.expandedTo({1, 1}), QImage::Format_ARGB32_Premultiplied);
    picture->fill(Qt::transparent);
    {
        QPainter painter(picture);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                               QPainter::SmoothPixmapTransform);
        painter.scale(scale, scale);
        painter.translate(-area.topLeft());
        if (look.form == NodeForm::overview)
            canvas::paintTableNodeOverview(painter, table, detail, {0, 0}, look.selected, appearance_,
                                           look.marks);
        else
            canvas::paintTableNode(painter, table, detail, {0, 0}, look.selected, appearance_, {},
                                   look.marks);
    }
    picture->setDevicePixelRatio(devicePixelRatioF());
    const QImage result = *picture;
    const int kilobytes = std::max(1, pixels.width() * pixels.height() * 4 / 1024);
    nodeCache_.insert(key, picture, kilobytes);
    return result;
}

// --- Pointer and keys

std::optional<std::size_t> ERDCanvasView::tableAt(QPointF viewPoint) const {
    const Shown& diagram = shown();
    const QPointF point = toDiagram(viewPoint);
    // Topmost first: the lifted node, then the others from the last drawn.
    for (std::size_t i = diagram.tables.size(); i-- > 0;)
        if (liftedId_ && *liftedId_ == diagram.tables[i].id && diagram.nodes[i].contains(point))
            return i;
    for (std::size_t i = diagram.tables.size(); i-- > 0;)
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
    // Shown there already, so storing it moves nothing back and forth.
    motion_.settle(id, end);
    tablesMoved();
    draggingTableId_.reset();
    liveDragOffset_ = QSizeF(0, 0);
    setLift(id, 0);
    state_.updateTablePosition(id, end.x, end.y);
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
    return diagramBounds(state_.displayedTables(), state_.tableDetail());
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
    for (const TableSchema& table : displayedTables())
        if (table.id == id)
            return viewport_.reveal(table, currentViewSize());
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
            nodeCache_.clear();
            stillLayer_.invalidate();
            update();
        }
    }
    QWidget::changeEvent(event);
}

} // namespace ketterly
