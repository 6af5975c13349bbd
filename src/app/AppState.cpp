#include "app/AppState.h"

#include "app/ArrangementStore.h"
#include "app/BackgroundRelease.h"
#include "layout/DiagramLayout.h"
#include "layout/EdgeRouter.h"
#include "schema/SchemaLoader.h"
#include "schema/SwiftModelParser.h"
#include "schema/WorkingCopy.h"
#include "sqlite/SerialWorker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <algorithm>

namespace ketterly {

struct AppState::LoadOutcome {
    SourceType sourceType = SourceType::database;
    LayoutDirection direction = LayoutDirection::topToBottom; // laid out in this direction
    TableDetail detail = TableDetail::all;                    // and for this table detail
    std::string sourcePath;                                   // what was opened
    std::string copyPath;
    SharedSchema schema;
    std::vector<RoutedEdge> edges; // routed on the worker too, in `direction` for `detail`
    std::string errorDescription;
    SkippedStatements skipped; // of an SQL script
    // Worked out on the worker too: the tables' names to search, and for a reload how the tables
    // differ from the version shown when it began.
    TableSearch names;
    std::optional<TableChanges> changes;

    void adopt(DatabaseSchema loaded, LoadProgress* progress = nullptr) {
        if (progress)
            progress->begin(LoadPhase::routing);
        edges =
            ketterly::routeEdges(loaded.relationships, loaded.tables, direction, detail, edgeCornerRadius);
        schema = std::make_shared<const DatabaseSchema>(std::move(loaded));
    }
};

// The whole diagram as the user left it when a focus replaced it.
struct AppState::WholeView {
    SharedSchema schema;
    std::map<std::string, Point> positions;
    std::vector<RoutedEdge> edges;
    double zoom = 1;
    Size pan;
    std::optional<TableSchema> selected;
    bool relaid = false; // laid out again while the focus was shown
};

// What a relayout or a focus computed off the UI thread.
struct AppState::Arrangement {
    std::uint64_t generation = 0, openGeneration = 0;
    SharedSchema whole; // the whole diagram laid out again
    std::vector<RoutedEdge> wholeEdges;
    SharedSchema focused; // absent without a focus or when its table is gone
    std::vector<RoutedEdge> focusedEdges;
    FocusSizes focusSizes{};
    std::vector<int> shownToWhole;
    int centre = -1;
};

AppState::AppState(QObject* parent)
    : QObject(parent), temporaryDirectory_(QDir::tempPath() + "/ketterly-XXXXXX"),
      worker_(std::make_unique<sqlite::SerialWorker>()) {
    connect(&watcher_, &DocumentWatcher::changed, this, &AppState::reload);
    progressTimer_.setInterval(100);
    connect(&progressTimer_, &QTimer::timeout, this, &AppState::showProgress);
    connect(this, &AppState::openFinished, this, &AppState::documentOpened);
    connect(this, &AppState::reloadFinished, this, [this](bool succeeded) {
        if (succeeded && comparedSide_)
            compareAgain();
    });
}

void AppState::setFollowsFile(bool follows) {
    followsFile_ = follows;
    if (comparedSide_)
        comparedSide_->setFollowsFile(follows);
    watcher_.watch(follows && schema_ ? documentPath_ : QString(), sourceType_);
}

AppState::~AppState() {
    // A running script stops at once; let a running load finish before the directory holding its
    // copy goes away.
    if (runningLoad_)
        runningLoad_->cancel();
    worker_.reset();
}

template <typename T> void AppState::assign(T& field, T value, void (AppState::*changed)()) {
    if (field == value)
        return;
    field = std::move(value);
    emit(this->*changed)();
}

// The schema shown from now on. The one before is freed on a pool thread once the views that read it
// have let go of it.
void AppState::putSchema(SharedSchema schema) {
    SharedSchema before = schema_;
    assign(schema_, std::move(schema), &AppState::schemaChanged);
    releaseInBackground(std::move(before));
}

void AppState::setTableFilter(std::string text) {
    if (text == tableFilter_)
        return;
    tableFilter_ = std::move(text);
    emit tableFilterChanged();
    findTables();
}

bool AppState::isFilteringTables() const {
    return !trimHorizontalSpace(tableFilter_).empty();
}

void AppState::findTables() {
    tableMatches_ = tableSearch_.find(tableFilter_);
    matchOfTable_.assign(schema_ ? schema_->tables.size() : 0, -1);
    for (std::size_t i = 0; i < tableMatches_.size(); ++i)
        matchOfTable_[tableMatches_[i].table] = static_cast<int>(i);
    emit tableMatchesChanged();
}

const AppState::SharedSchema& AppState::wholeSchema() const {
    return whole_ ? whole_->schema : schema_;
}

// Another document, or the same one laid out again: its names are read afresh.
void AppState::readNames() {
    const auto& whole = wholeSchema();
    readNames(whole ? TableSearch(whole->tables) : TableSearch());
}

void AppState::readNames(TableSearch names) {
    tableSearch_ = std::move(names);
    findTables();
}

const TableMatch* AppState::tableMatch(std::size_t index) const {
    if (index >= matchOfTable_.size() || matchOfTable_[index] < 0)
        return nullptr;
    return &tableMatches_[static_cast<std::size_t>(matchOfTable_[index])];
}

const TableMatch* AppState::shownTableMatch(std::size_t index) const {
    if (!whole_)
        return tableMatch(index);
    return index < shownToWhole_.size() ? tableMatch(static_cast<std::size_t>(shownToWhole_[index]))
                                        : nullptr;
}

bool AppState::isShown(std::size_t index) const {
    return !whole_ || (index < shownInWhole_.size() && shownInWhole_[index]);
}

void AppState::setSelectedTable(std::optional<TableSchema> table) {
    assign(selectedTable_, std::move(table), &AppState::selectedTableChanged);
}
void AppState::setErrorMessage(std::optional<std::string> message) {
    assign(errorMessage_, std::move(message), &AppState::errorMessageChanged);
}
void AppState::setShowOpenPanel(bool show) {
    assign(showOpenPanel_, show, &AppState::showOpenPanelChanged);
}
void AppState::setShowFolderPanel(bool show) {
    assign(showFolderPanel_, show, &AppState::showFolderPanelChanged);
}
void AppState::setZoomLevel(double zoom) {
    assign(zoomLevel_, zoom, &AppState::zoomLevelChanged);
}
void AppState::setPanOffset(Size offset) {
    assign(panOffset_, offset, &AppState::panOffsetChanged);
}
void AppState::setViewMode(ViewMode mode) {
    assign(viewMode_, mode, &AppState::viewModeChanged);
}
void AppState::setLayoutDirection(LayoutDirection direction) {
    if (direction == layoutDirection_)
        return;
    assign(layoutDirection_, direction, &AppState::layoutDirectionChanged);
    rememberArrangement();
}
void AppState::setTableDetail(TableDetail detail) {
    if (detail == tableDetail_)
        return;
    assign(tableDetail_, detail, &AppState::tableDetailChanged);
    rememberArrangement();
}

Point AppState::displayedPosition(const TableSchema& table) const {
    const auto found = tablePositions_.find(table.id);
    return found != tablePositions_.end() ? found->second : table.position;
}

std::vector<TableSchema> AppState::displayedTables() const {
    if (!schema_)
        return {};
    std::vector<TableSchema> tables = schema_->tables;
    for (auto& table : tables)
        table.position = displayedPosition(table);
    return tables;
}

void AppState::updateTablePosition(const std::string& name, double x, double y) {
    const Point point{x, y};
    auto found = tablePositions_.find(name);
    if (found != tablePositions_.end() && found->second == point)
        return;
    tablePositions_[name] = point;
    emit tablePositionsChanged();
    rememberArrangement(); // a drag ended
}

QString AppState::newWorkingDirectory() {
    // Each open gets its own folder, so a failed open never replaces the working copy of the
    // document still shown, even when both files have the same name.
    if (!temporaryDirectory_.isValid())
        return {};
    const QString path = temporaryDirectory_.filePath(QString::number(openGeneration_));
    QDir().mkpath(path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

std::uint64_t AppState::beginOpen(const QString& path) {
    assign(isLoading_, true, &AppState::isLoadingChanged);
    assign(loadProgress_, Progress(), &AppState::loadProgressChanged);
    loadClock_.start();
    progressTimer_.start();
    // Another document is coming: a reload of the shown one no longer applies.
    reloadGeneration_ = 0;
    reloadPending_ = false;
    setErrorMessage(std::nullopt);

    // Linux has no scoped access to acquire: the chosen location is only recorded.
    assign(securityScopedURL_, std::optional<std::string>(QFile::encodeName(path).toStdString()),
           &AppState::securityScopedURLChanged);
    return ++openGeneration_;
}

// Runs `job` on the worker, so a large document never stalls the window, and applies its outcome
// on the UI thread.
template <typename Job> void AppState::runOpen(std::uint64_t generation, Job job) {
    QPointer<AppState> self(this);
    SharedSchema shown = generation == reloadGeneration_ ? wholeSchema() : nullptr;
    const auto load = [job = std::move(job), shown = std::move(shown)] {
        std::shared_ptr<LoadOutcome> outcome = job();
        if (outcome->schema) {
            outcome->names = TableSearch(outcome->schema->tables);
            if (shown)
                outcome->changes = tableChanges(*shown, *outcome->schema);
        }
        return outcome;
    };
    worker_->run(load, [self, generation](std::shared_ptr<LoadOutcome> outcome) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, generation, outcome] {
                if (self)
                    self->applyLoad(generation, outcome);
            },
            Qt::QueuedConnection);
    });
}

void AppState::openDatabase(const QString& path) {
    sourceTypeOfLoad_ = SourceType::database;
    loadDocument(path, beginOpen(path));
}

void AppState::openModelsFolder(const QString& path) {
    sourceTypeOfLoad_ = SourceType::modelsFolder;
    loadDocument(path, beginOpen(path));
}

void AppState::openSqlScript(const QString& path) {
    sourceTypeOfLoad_ = SourceType::sqlScript;
    loadDocument(path, beginOpen(path));
}

void AppState::loadDocument(const QString& path, std::uint64_t generation) {
    // A load still running for an earlier request no longer matters: a script stops at once.
    if (runningLoad_)
        runningLoad_->cancel();
    runningLoad_ = std::make_shared<LoadProgress>();
    if (sourceTypeOfLoad_ == SourceType::modelsFolder)
        loadModelsFolder(path, generation);
    else
        loadWorkingCopy(path, generation, sourceTypeOfLoad_);
}

// The open's progress, once it has run long enough to be worth showing.
void AppState::showProgress() {
    if (!isLoading_ || !runningLoad_) {
        progressTimer_.stop();
        return;
    }
    const LoadStatus status = runningLoad_->status();
    // A script's bytes show once they are known; the later phases show even without a count.
    if (loadClock_.elapsed() < progressDelayMs || (status.phase == LoadPhase::running && status.total == 0))
        return;
    assign(loadProgress_, Progress(status), &AppState::loadProgressChanged);
}

void AppState::cancelLoad() {
    if (!isLoading_)
        return;
    if (runningLoad_)
        runningLoad_->cancel();
    // Its outcome no longer applies: applyLoad removes its working copy when it arrives.
    ++openGeneration_;
    progressTimer_.stop();
    assign(loadProgress_, Progress(), &AppState::loadProgressChanged);
    assign(isLoading_, false, &AppState::isLoadingChanged);
    emit openFinished(false);
}

// A database is copied, an SQL script run, into a new database in this open's own directory (named
// like the file or folder); the schema loader then reads that working copy. Both run on the worker.
void AppState::loadWorkingCopy(const QString& path, std::uint64_t generation, SourceType type) {
    const QString directory = newWorkingDirectory();
    const std::string source = QFile::encodeName(path).toStdString();
    const std::string target = QFile::encodeName(directory).toStdString();
    const LayoutConfiguration configuration{layoutDirection_, layerSeparation, nodeSeparation,
                                            edgeCornerRadius, tableDetail_};
    const bool haveDirectory = !directory.isEmpty();
    const std::optional<std::uint64_t> seed = layoutSeed_;

    runOpen(generation, [=, progress = runningLoad_] {
        auto outcome = std::make_shared<LoadOutcome>();
        outcome->sourceType = type;
        outcome->sourcePath = source;
        outcome->direction = configuration.direction;
        outcome->detail = configuration.tableDetail;
        if (!haveDirectory) {
            outcome->errorDescription = "Cannot create a private temporary directory for the working copy.";
            return outcome;
        }
        if (type == SourceType::sqlScript) {
            outcome->copyPath = target + "/" + sqlScriptName(source);
            auto ran = runSqlScriptAt(source, outcome->copyPath, progress.get());
            if (!ran) {
                outcome->errorDescription = ran.error().description();
                return outcome;
            }
            outcome->skipped = ran->skipped;
        } else {
            auto copy = copyDatabaseToDirectory(source, target);
            if (!copy) {
                outcome->errorDescription = copy.error().description();
                return outcome;
            }
            outcome->copyPath = copy.value();
        }
        auto schema = SchemaLoader(outcome->copyPath, configuration, seed).loadSchema(progress.get());
        if (schema)
            outcome->adopt(std::move(schema).value(), progress.get());
        else
            outcome->errorDescription = schema.error().description();
        return outcome;
    });
}

void AppState::openPath(const QString& path) {
    switch (sourceTypeOfPath(QFile::encodeName(path).toStdString())) {
    case SourceType::modelsFolder:
        openModelsFolder(path);
        break;
    case SourceType::sqlScript:
        openSqlScript(path);
        break;
    case SourceType::database:
        openDatabase(path);
        break;
    }
}

void AppState::loadModelsFolder(const QString& path, std::uint64_t generation) {
    const std::string folder = QFile::encodeName(path).toStdString();
    const LayoutDirection direction = layoutDirection_;
    const TableDetail detail = tableDetail_;
    const std::optional<std::uint64_t> seed = layoutSeed_;

    // Source files are only read, so no working copy is made.
    runOpen(generation, [=] {
        auto outcome = std::make_shared<LoadOutcome>();
        outcome->sourceType = SourceType::modelsFolder;
        outcome->sourcePath = folder;
        outcome->direction = direction;
        outcome->detail = detail;
        LayoutRandom random = seed ? LayoutRandom(*seed) : LayoutRandom::fromEntropy();
        auto schema = SwiftModelParser().parseModelsFolder(folder, direction, detail, layerSeparation,
                                                           nodeSeparation, random);
        if (schema)
            outcome->adopt(std::move(schema).value());
        else
            outcome->errorDescription = schema.error().description();
        return outcome;
    });
}

void AppState::applyLoad(std::uint64_t generation, const std::shared_ptr<LoadOutcome>& outcome) {
    const QString directory = temporaryDirectory_.filePath(QString::number(generation));
    if (generation != openGeneration_) {
        // A later open was asked for meanwhile; it alone decides what is shown.
        QDir(directory).removeRecursively();
        return;
    }
    if (generation == reloadGeneration_) {
        reloadGeneration_ = 0;
        applyReload(outcome);
        return;
    }
    progressTimer_.stop();
    assign(loadProgress_, Progress(), &AppState::loadProgressChanged);
    if (!outcome->schema) {
        QDir(directory).removeRecursively();
        setErrorMessage(outcome->errorDescription);
        assign(isLoading_, false, &AppState::isLoadingChanged);
        emit openFinished(false);
        return;
    }

    SharedSchema schema = std::move(outcome->schema);
    std::optional<TableSchema> first;
    if (!schema->tables.empty())
        first = schema->tables.front();
    adoptWorkingCopy(directory, *outcome);
    putSchema(std::move(schema));
    readNames(std::move(outcome->names));
    setSelectedTable(std::move(first));
    assign(tablePositions_, {}, &AppState::tablePositionsChanged);
    assign(isLoading_, false, &AppState::isLoadingChanged);
    assign(sourceType_, outcome->sourceType, &AppState::sourceTypeChanged);
    setViewMode(ViewMode::erd);
    setZoomLevel(1.0);
    setPanOffset({});
    showLoadedEdges(*outcome);
    documentPath_ = QFile::decodeName(QByteArray::fromStdString(outcome->sourcePath));
    skippedStatements_ = outcome->skipped;
    setNotice(skippedStatements_.count ? std::optional(skippedStatements_.description()) : std::nullopt);
    if (!savedViews_.empty()) {
        savedViews_.clear();
        emit savedViewsChanged();
    }
    if (remembersArrangements_)
        restoreArrangement();
    setFollowsFile(followsFile_);
    arrangeLoaded(*outcome);
    emit openFinished(true);
}

// The previous working copy goes with the document it belonged to (a models folder has none), and
// so does the whole diagram kept for a focus.
void AppState::adoptWorkingCopy(const QString& directory, const LoadOutcome& outcome) {
    if (!documentDirectory_.isEmpty())
        // On the worker, after whatever it still reads there: removing a copy takes milliseconds.
        worker_->submit([previous = documentDirectory_] { QDir(previous).removeRecursively(); });
    // A database and an SQL script have a working copy; a models folder has none.
    const bool isDatabase = outcome.sourceType != SourceType::modelsFolder;
    documentDirectory_ = isDatabase ? directory : QString();
    releaseInBackground(std::shared_ptr<const WholeView>(std::move(whole_)));
    shownToWhole_.clear();
    shownInWhole_.clear();
    assign(databaseURL_, isDatabase ? std::optional<std::string>(outcome.copyPath) : std::nullopt,
           &AppState::databaseURLChanged);
}

// The focus stays on a table of the same name, else every table is shown. When the direction or
// the detail changed while the document loaded, its layout is for the old ones: it is laid out
// again for the current ones.
void AppState::arrangeLoaded(const LoadOutcome& outcome) {
    if (focusTable_ && findFocusTable(schema_->tables, *focusTable_) < 0)
        clearFocus();
    const bool stale = outcome.direction != layoutDirection_ || outcome.detail != tableDetail_;
    wholeRelayoutPending_ = false;
    if (stale || focusTable_)
        arrange(stale);
}

namespace {

// "Reloaded: 2 tables added, 1 changed, 1 removed": tables by id, a table changed when anything but
// its place differs.
std::string reloadSummary(const TableChanges& changes) {
    const std::size_t added = changes.added.size(), changed = changes.changed.size(),
                      removed = changes.removed.size();
    std::vector<std::string> parts;
    const auto count = [](std::size_t n, const char* what) {
        return std::to_string(n) + (n == 1 ? " table " : " tables ") + what;
    };
    if (added)
        parts.push_back(count(added, "added"));
    if (changed)
        parts.push_back(parts.empty() ? count(changed, "changed") : std::to_string(changed) + " changed");
    if (removed)
        parts.push_back(parts.empty() ? count(removed, "removed") : std::to_string(removed) + " removed");
    if (parts.empty())
        return "Reloaded: no table changed";
    std::string text = "Reloaded: ";
    for (std::size_t i = 0; i < parts.size(); ++i)
        text += (i ? ", " : "") + parts[i];
    return text;
}

} // namespace

void AppState::reload() {
    if (!schema_ || documentPath_.isEmpty() || isLoading_)
        return;
    if (reloadGeneration_) {
        reloadPending_ = true; // one more when this one ends
        return;
    }
    reloadGeneration_ = ++openGeneration_;
    sourceTypeOfLoad_ = sourceType_;
    loadDocument(documentPath_, reloadGeneration_);
}

// The file's new version in place of the shown one, keeping what the user had; or, when it cannot
// be read, the shown one kept and the reason in the notice.
void AppState::applyReload(const std::shared_ptr<LoadOutcome>& outcome) {
    const QString directory = temporaryDirectory_.filePath(QString::number(openGeneration_));
    const auto next = [this] {
        if (std::exchange(reloadPending_, false))
            reload();
    };
    if (!outcome->schema) {
        QDir(directory).removeRecursively();
        const bool gone = !QFileInfo::exists(documentPath_);
        setNotice(gone ? "The file was removed; showing the last version"
                       : "The file could not be read (" + outcome->errorDescription +
                             "); showing the last version");
        emit reloadFinished(false);
        next();
        return;
    }
    SharedSchema schema = std::move(outcome->schema);
    if (!outcome->changes)
        outcome->changes = tableChanges(*wholeSchema(), *schema);
    const std::string summary = reloadSummary(*outcome->changes);
    // Dragged positions stay for the tables still there; the selection when its table is.
    std::map<std::string, Point> positions;
    for (const auto& table : schema->tables)
        if (const auto found = wholePositions().find(table.id); found != wholePositions().end())
            positions.insert(*found);
    std::optional<TableSchema> selected;
    if (selectedTable_)
        for (const auto& table : schema->tables)
            if (table.id == selectedTable_->id)
                selected = table;
    applyingReload_ = true;
    reloadChanges_ = &*outcome->changes;
    adoptWorkingCopy(directory, *outcome);
    assign(tablePositions_, std::move(positions), &AppState::tablePositionsChanged);
    putSchema(std::move(schema));
    readNames(std::move(outcome->names));
    setSelectedTable(std::move(selected));
    showLoadedEdges(*outcome);
    reloadChanges_ = nullptr;
    applyingReload_ = false;
    arrangeLoaded(*outcome);
    skippedStatements_ = outcome->skipped;
    setNotice(skippedStatements_.count ? summary + "; " + skippedStatements_.description() : summary);
    emit reloadFinished(true);
    next();
}

void AppState::setNotice(std::optional<std::string> notice) {
    assign(notice_, std::move(notice), &AppState::noticeChanged);
}

const std::map<std::string, Point>& AppState::wholePositions() const {
    return whole_ ? whole_->positions : tablePositions_;
}

// The remembered direction and detail (the views lay the diagram out again when they differ), the
// dragged positions of the tables still there, the focus when its table is, and the saved views.
void AppState::restoreArrangement() {
    const auto reading = ArrangementStore::read(documentPath_);
    if (reading.unreadable)
        setNotice("The remembered arrangement of " + schema_->fileName +
                  " could not be read; it will be replaced when the diagram changes");
    if (!reading.arrangement)
        return;
    const RememberedArrangement& remembered = *reading.arrangement;
    std::map<std::string, Point> positions;
    for (const auto& table : schema_->tables)
        if (const auto found = remembered.positions.find(table.id); found != remembered.positions.end())
            positions.insert(*found);
    if (!remembered.positions.empty() && positions.empty()) {
        // Every table it placed is gone: another database at the same path.
        ArrangementStore::forget(documentPath_);
        return;
    }
    restoringArrangement_ = true;
    setLayoutDirection(remembered.direction);
    setTableDetail(remembered.detail);
    assign(tablePositions_, std::move(positions), &AppState::tablePositionsChanged);
    if (remembered.focusTable && findFocusTable(schema_->tables, *remembered.focusTable) >= 0) {
        assign(focusTable_, remembered.focusTable, &AppState::focusTableChanged);
        assign(focusDepth_, remembered.focusDepth, &AppState::focusDepthChanged);
    }
    savedViews_ = remembered.views;
    emit savedViewsChanged();
    restoringArrangement_ = false;
}

void AppState::rememberArrangement() {
    if (!remembersArrangements_ || restoringArrangement_ || applyingReload_ || documentPath_.isEmpty() ||
        !schema_)
        return;
    const RememberedArrangement arrangement{layoutDirection_, tableDetail_, wholePositions(),
                                            focusTable_,      focusDepth_,  savedViews_};
    if (!ArrangementStore::write(documentPath_, arrangement))
        setNotice("The arrangement could not be saved in " +
                  QFile::encodeName(ArrangementStore::fileFor(documentPath_)).toStdString());
}

void AppState::resetArrangement() {
    relayout(); // forgets the dragged positions, and is remembered
}

void AppState::saveView(const std::string& name) {
    const std::string trimmed(trimHorizontalSpace(name));
    if (trimmed.empty() || !schema_)
        return;
    SavedView view{trimmed, focusTable_, focusDepth_, tableDetail_, layoutDirection_};
    const auto same = std::find_if(savedViews_.begin(), savedViews_.end(),
                                   [&](const SavedView& saved) { return saved.name == trimmed; });
    if (same != savedViews_.end())
        *same = std::move(view);
    else
        savedViews_.push_back(std::move(view));
    emit savedViewsChanged();
    rememberArrangement();
}

void AppState::openView(std::size_t index) {
    if (index >= savedViews_.size() || !schema_)
        return;
    const SavedView view = savedViews_[index];
    const bool relay = view.direction != layoutDirection_ || view.detail != tableDetail_;
    setLayoutDirection(view.direction);
    setTableDetail(view.detail);
    if (view.focusTable && findFocusTable(wholeSchema()->tables, *view.focusTable) >= 0) {
        assign(focusTable_, view.focusTable, &AppState::focusTableChanged);
        assign(focusDepth_, view.focusDepth, &AppState::focusDepthChanged);
        if (relay)
            relayout();
        else
            arrange(false);
    } else {
        showAll();
        if (relay)
            relayout();
    }
    rememberArrangement();
}

void AppState::renameView(std::size_t index, const std::string& name) {
    const std::string trimmed(trimHorizontalSpace(name));
    if (index >= savedViews_.size() || trimmed.empty())
        return;
    savedViews_[index].name = trimmed;
    emit savedViewsChanged();
    rememberArrangement();
}

void AppState::deleteView(std::size_t index) {
    if (index >= savedViews_.size())
        return;
    savedViews_.erase(savedViews_.begin() + static_cast<std::ptrdiff_t>(index));
    emit savedViewsChanged();
    rememberArrangement();
}

// The edges the worker routed, unless the direction or the detail changed meanwhile.
void AppState::showLoadedEdges(LoadOutcome& outcome) {
    if (outcome.direction != layoutDirection_ || outcome.detail != tableDetail_)
        routeEdges();
    else
        // Each load routes anew: no comparing, and the old routes are freed on a pool thread.
        replaceRoutedEdges(std::move(outcome.edges));
}

void AppState::replaceRoutedEdges(std::vector<RoutedEdge> edges) {
    releaseInBackground(
        std::make_shared<const std::vector<RoutedEdge>>(std::exchange(routedEdges_, std::move(edges))));
    emit routedEdgesChanged();
}

void AppState::routeEdges() {
    std::vector<RoutedEdge> edges;
    if (schema_)
        edges = ketterly::routeEdges(schema_->relationships, schema_->tables, layoutDirection_, tableDetail_,
                                     edgeCornerRadius);
    assign(routedEdges_, std::move(edges), &AppState::routedEdgesChanged);
}

void AppState::relayout() {
    if (!schema_)
        return;
    assign(tablePositions_, {}, &AppState::tablePositionsChanged);
    if (whole_)
        whole_->positions.clear();
    arrange(true);
    rememberArrangement();
}

bool AppState::focusOn(const std::string& name, int depth) {
    const auto& whole = wholeSchema();
    if (!whole)
        return false;
    const int centre = findFocusTable(whole->tables, name);
    if (centre < 0)
        return false;
    assign(focusTable_, std::optional<std::string>(whole->tables[static_cast<std::size_t>(centre)].name),
           &AppState::focusTableChanged);
    assign(focusDepth_, std::clamp(depth, minimumFocusDepth, maximumFocusDepth),
           &AppState::focusDepthChanged);
    arrange(false);
    rememberArrangement();
    return true;
}

void AppState::setFocusDepth(int depth) {
    if (focusTable_)
        focusOn(*focusTable_, depth);
}

void AppState::showAll() {
    if (!focusTable_)
        return;
    clearFocus();
    // A focus still being laid out no longer applies; a relayout of the whole diagram still does.
    ++*relayoutGeneration_;
    if (wholeRelayoutPending_)
        arrange(true);
    rememberArrangement();
}

void AppState::clearFocus() {
    restoreWhole();
    assign(focusTable_, {}, &AppState::focusTableChanged);
    assign(focusSizes_, {}, &AppState::focusSizesChanged);
}

void AppState::restoreWhole() {
    if (!whole_)
        return;
    const std::unique_ptr<WholeView> whole = std::move(whole_);
    shownToWhole_.clear();
    shownInWhole_.clear();
    assign(routedEdges_, std::move(whole->edges), &AppState::routedEdgesChanged);
    assign(tablePositions_, std::move(whole->positions), &AppState::tablePositionsChanged);
    putSchema(std::move(whole->schema));
    setSelectedTable(std::move(whole->selected));
    setZoomLevel(whole->zoom);
    setPanOffset(whole->pan);
    if (whole->relaid)
        emit relayoutFinished();
}

// Lays out, off the UI thread, the whole diagram (when `relayWhole`, or when a relayout of it is
// still to come) and the focus if there is one, and shows the outcome. Only the last arrangement
// asked for applies, and only to the document it was computed for.
void AppState::arrange(bool relayWhole) {
    relayWhole = relayWhole || wholeRelayoutPending_;
    wholeRelayoutPending_ = relayWhole;
    const std::uint64_t generation = ++*relayoutGeneration_, openGeneration = openGeneration_;
    const LayoutConfiguration configuration{layoutDirection_, layerSeparation, nodeSeparation,
                                            edgeCornerRadius, tableDetail_};
    const std::optional<std::uint64_t> seed = layoutSeed_;
    const std::optional<std::string> focus = focusTable_;
    const int depth = focusDepth_;
    QPointer<AppState> self(this);
    worker_->run(
        [whole = wholeSchema(), relayWhole, configuration, seed, focus, depth, generation, openGeneration,
         latest = relayoutGeneration_] {
            const auto randomSource = [&] {
                return seed ? LayoutRandom(*seed) : LayoutRandom::fromEntropy();
            };
            auto arranged = std::make_shared<Arrangement>();
            arranged->generation = generation;
            arranged->openGeneration = openGeneration;
            if (generation != latest->load())
                return arranged; // a later one is queued: this one would not be shown
            if (relayWhole) {
                LayoutRandom random = randomSource();
                auto tables =
                    layoutTables(whole->tables, configuration.direction, configuration.tableDetail,
                                 configuration.layerSeparation, configuration.nodeSeparation, random);
                arranged->whole =
                    std::make_shared<const DatabaseSchema>(makeSchema(std::move(tables), whole->fileName));
                arranged->wholeEdges = ketterly::routeEdges(
                    arranged->whole->relationships, arranged->whole->tables, configuration.direction,
                    configuration.tableDetail, configuration.edgeCornerRadius);
            }
            const DatabaseSchema& source = arranged->whole ? *arranged->whole : *whole;
            if (focus) {
                arranged->centre = findFocusTable(source.tables, *focus);
                if (arranged->centre >= 0) {
                    LayoutRandom random = randomSource();
                    FocusedDiagram focused =
                        focusDiagram(source, arranged->centre, depth, configuration, random);
                    arranged->focused = std::make_shared<const DatabaseSchema>(std::move(focused.schema));
                    arranged->focusedEdges = std::move(focused.edges);
                    arranged->focusSizes = ketterly::focusSizes(source, arranged->centre);
                    const auto distance = focusDistances(source, arranged->centre, depth);
                    for (std::size_t i = 0; i < distance.size(); ++i)
                        if (distance[i] >= 0)
                            arranged->shownToWhole.push_back(static_cast<int>(i));
                }
            }
            return arranged;
        },
        [self](std::shared_ptr<Arrangement> arranged) {
            QMetaObject::invokeMethod(
                self.data(),
                [self, arranged] {
                    if (self)
                        self->applyArrangement(*arranged);
                },
                Qt::QueuedConnection);
        });
}

void AppState::applyArrangement(Arrangement& arranged) {
    if (!schema_ || arranged.generation != relayoutGeneration_->load() ||
        arranged.openGeneration != openGeneration_)
        return;
    wholeRelayoutPending_ = false;
    SharedSchema relaid = std::move(arranged.whole);
    const bool wholeRelaid = relaid != nullptr;

    if (!arranged.focused) {
        // No focus, or its table is gone: every table.
        if (focusTable_)
            clearFocus();
        if (relaid) {
            assign(routedEdges_, std::move(arranged.wholeEdges), &AppState::routedEdgesChanged);
            putSchema(std::move(relaid));
            readNames();
        }
        emit relayoutFinished();
        return;
    }

    if (!whole_)
        whole_ = std::make_unique<WholeView>(WholeView{schema_, tablePositions_, std::move(routedEdges_),
                                                       zoomLevel_, panOffset_, selectedTable_, false});
    if (relaid) {
        whole_->schema = std::move(relaid);
        whole_->edges = std::move(arranged.wholeEdges);
        whole_->relaid = true;
    }
    const auto& wholeTables = whole_->schema->tables;
    shownToWhole_ = arranged.shownToWhole;
    shownInWhole_.assign(wholeTables.size(), 0);
    for (int index : shownToWhole_)
        shownInWhole_[static_cast<std::size_t>(index)] = 1;

    // The selection stays when it is among the focused tables, else the focused table is selected.
    std::optional<TableSchema> selected;
    const auto& focusedTables = arranged.focused->tables;
    const std::string selectedId =
        selectedTable_ ? selectedTable_->id : wholeTables[static_cast<std::size_t>(arranged.centre)].id;
    for (const auto& table : focusedTables)
        if (table.id == selectedId)
            selected = table;
    if (!selected)
        for (const auto& table : focusedTables)
            if (table.id == wholeTables[static_cast<std::size_t>(arranged.centre)].id)
                selected = table;

    assign(tablePositions_, {}, &AppState::tablePositionsChanged);
    // The whole diagram's edges went to the kept view: these are always news.
    replaceRoutedEdges(std::move(arranged.focusedEdges));
    putSchema(std::move(arranged.focused));
    if (wholeRelaid)
        readNames();
    else
        emit tableMatchesChanged(); // the same matches, shown at other places
    setSelectedTable(std::move(selected));
    assign(focusSizes_, arranged.focusSizes, &AppState::focusSizesChanged);
    emit relayoutFinished();
}

// --- Comparing with another version

void AppState::discard(std::unique_ptr<AppState>& side) {
    // Possibly inside one of its own signals: it goes once that has returned, or at the latest with
    // this state, its parent.
    if (side) {
        side->disconnect();
        side.release()->deleteLater();
    }
}

void AppState::compareWith(const QString& path) {
    if (!schema_ || path.isEmpty())
        return;
    discard(pendingSide_);
    pendingSide_.reset(new AppState(this));
    pendingPath_ = path;
    AppState* side = pendingSide_.get();
    side->setLayoutDirection(layoutDirection_);
    side->setTableDetail(tableDetail_);
    side->setLayoutSeed(layoutSeed_);
    connect(side, &AppState::openFinished, this,
            [this, side](bool succeeded) { comparedSideLoaded(side, succeeded); });
    side->openPath(path);
    emit comparisonChanged();
}

void AppState::comparedSideLoaded(AppState* side, bool succeeded) {
    if (side != pendingSide_.get())
        return;
    if (!succeeded) {
        const std::optional<std::string> error = side->errorMessage();
        discard(pendingSide_);
        setErrorMessage(error.value_or("The document could not be opened."));
        emit comparisonChanged();
        emit comparisonFinished(false);
        return;
    }
    discard(comparedSide_);
    comparedSide_ = std::move(pendingSide_);
    comparedPath_ = std::exchange(pendingPath_, QString());
    connect(side, &AppState::reloadFinished, this, [this](bool reloaded) {
        if (reloaded)
            compareAgain();
    });
    side->setFollowsFile(followsFile_);
    compareAgain();
    emit comparisonFinished(true);
}

void AppState::compareAgain() {
    const auto& whole = wholeSchema();
    if (comparedSide_ && comparedSide_->wholeSchema() && whole) {
        difference_ = diffSchemas(*comparedSide_->wholeSchema(), *whole);
        changeMarks_ = ketterly::changeMarks(*difference_, *whole);
    } else {
        difference_.reset();
        changeMarks_.clear();
    }
    emit comparisonChanged();
}

void AppState::swapComparison() {
    if (!comparedSide_ || documentPath_.isEmpty())
        return;
    const QString document = documentPath_;
    openPath(comparedPath_);
    swapTo_ = document;
    swapGeneration_ = openGeneration_;
}

void AppState::endComparison() {
    if (!isComparing() && !difference_)
        return;
    discard(pendingSide_);
    discard(comparedSide_);
    comparedPath_.clear();
    pendingPath_.clear();
    swapTo_.reset();
    difference_.reset();
    changeMarks_.clear();
    emit comparisonChanged();
}

// Another document in place: a swap compares it with the one shown before, anything else ends the
// comparison.
void AppState::documentOpened(bool succeeded) {
    const std::optional<QString> swapTo = std::exchange(swapTo_, std::nullopt);
    if (!succeeded)
        return; // the document shown stays, and so does the comparison
    if (swapTo && swapGeneration_ == openGeneration_) {
        endComparison();
        compareWith(*swapTo);
        return;
    }
    endComparison();
}

std::string AppState::comparedFileName() const {
    return comparedSide_ && comparedSide_->wholeSchema() ? comparedSide_->wholeSchema()->fileName
                                                         : std::string();
}

const TableChangeMarks* AppState::changeMarksOf(const std::string& name) const {
    if (changeMarks_.empty())
        return nullptr;
    const auto found = changeMarks_.find(name);
    return found != changeMarks_.end() ? &found->second : nullptr;
}

} // namespace ketterly
