#pragma once

// The one observable object holding the opened document and the view state the window's parts
// must agree on. Views read its fields, listen to the change signals and call its operations.
// Every field and operation belongs to the UI thread; a setter that stores an equal value emits
// nothing.

// moc cannot parse the standard library's concepts; it needs none of these declarations.
#ifndef Q_MOC_RUN
#include "app/ArrangementStore.h"
#include "app/DocumentWatcher.h"
#include "app/TableSearch.h"
#include "layout/SchemaFocus.h"
#include "model/DatabaseSchema.h"
#include "model/LayoutConfiguration.h"
#include "model/LoadProgress.h"
#include "model/SchemaDifference.h"
#include "schema/SqlScript.h"
#endif

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace ketterly {

namespace sqlite {
class SerialWorker;
}

class AppState : public QObject {
    Q_OBJECT
    // Every field is a property with its change signal, so that any view, binding or inspector can
    // watch it by name.
    Q_PROPERTY(OptionalText databaseURL READ databaseURL NOTIFY databaseURLChanged)
    Q_PROPERTY(SharedSchema schema READ schema NOTIFY schemaChanged)
    Q_PROPERTY(
        OptionalTable selectedTable READ selectedTable WRITE setSelectedTable NOTIFY selectedTableChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(OptionalText errorMessage READ errorMessage WRITE setErrorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(bool showOpenPanel READ showOpenPanel WRITE setShowOpenPanel NOTIFY showOpenPanelChanged)
    Q_PROPERTY(
        bool showFolderPanel READ showFolderPanel WRITE setShowFolderPanel NOTIFY showFolderPanelChanged)
    Q_PROPERTY(double zoomLevel READ zoomLevel WRITE setZoomLevel NOTIFY zoomLevelChanged)
    Q_PROPERTY(ketterly::Size panOffset READ panOffset WRITE setPanOffset NOTIFY panOffsetChanged)
    Q_PROPERTY(ketterly::SourceType sourceType READ sourceType NOTIFY sourceTypeChanged)
    Q_PROPERTY(ketterly::ViewMode viewMode READ viewMode WRITE setViewMode NOTIFY viewModeChanged)
    Q_PROPERTY(ketterly::LayoutDirection layoutDirection READ layoutDirection WRITE setLayoutDirection NOTIFY
                   layoutDirectionChanged)
    Q_PROPERTY(
        ketterly::TableDetail tableDetail READ tableDetail WRITE setTableDetail NOTIFY tableDetailChanged)
    Q_PROPERTY(RoutedEdges routedEdges READ routedEdges NOTIFY routedEdgesChanged)
    Q_PROPERTY(TablePositions tablePositions READ tablePositions NOTIFY tablePositionsChanged)
    Q_PROPERTY(OptionalText securityScopedURL READ securityScopedURL NOTIFY securityScopedURLChanged)
    Q_PROPERTY(std::string tableFilter READ tableFilter WRITE setTableFilter NOTIFY tableFilterChanged)
    Q_PROPERTY(OptionalText focusTable READ focusTable NOTIFY focusTableChanged)
    Q_PROPERTY(int focusDepth READ focusDepth WRITE setFocusDepth NOTIFY focusDepthChanged)
    Q_PROPERTY(FocusSizes focusSizes READ focusSizes NOTIFY focusSizesChanged)
    Q_PROPERTY(OptionalText notice READ notice NOTIFY noticeChanged)
    Q_PROPERTY(Progress loadProgress READ loadProgress NOTIFY loadProgressChanged)

  public:
    using OptionalText = std::optional<std::string>;
    // A schema as shown, never changed once made: a new layout or focus is a new one. Sharing it
    // lets a layout off the UI thread read ten thousand tables without copying them.
    using SharedSchema = std::shared_ptr<const DatabaseSchema>;
    using OptionalTable = std::optional<TableSchema>;
    using RoutedEdges = std::vector<RoutedEdge>;
    using TablePositions = std::map<std::string, Point>;
    using FocusSizes = std::array<int, maximumFocusDepth>;
    // How many bytes of how many a load has run; absent while it has no figure to show.
    using Progress = std::optional<LoadStatus>;
    // A load shows its progress once it has run this long.
    static constexpr int progressDelayMs = 500;

    static constexpr double layerSeparation = LayoutConfiguration::defaultLayerSeparation;
    static constexpr double nodeSeparation = LayoutConfiguration::defaultNodeSeparation;
    static constexpr double edgeCornerRadius = LayoutConfiguration::defaultEdgeCornerRadius;

    explicit AppState(QObject* parent = nullptr);
    ~AppState() override;

    const std::optional<std::string>& databaseURL() const { return databaseURL_; }
    // The diagram shown: the whole document, or while focused the focused tables alone (laid out
    // and routed on their own) with the relationships among them.
    const SharedSchema& schema() const { return schema_; }
    // Every table of the document, at the whole diagram's layout, focused or not.
    const SharedSchema& wholeSchema() const;
    const std::optional<TableSchema>& selectedTable() const { return selectedTable_; }
    bool isLoading() const { return isLoading_; }
    const std::optional<std::string>& errorMessage() const { return errorMessage_; }
    bool showOpenPanel() const { return showOpenPanel_; }
    bool showFolderPanel() const { return showFolderPanel_; }
    double zoomLevel() const { return zoomLevel_; }
    Size panOffset() const { return panOffset_; }
    SourceType sourceType() const { return sourceType_; }
    ViewMode viewMode() const { return viewMode_; }
    LayoutDirection layoutDirection() const { return layoutDirection_; }
    // How much of each table the diagram shows; node sizes, the layout and the routes follow it.
    TableDetail tableDetail() const { return tableDetail_; }
    const std::vector<RoutedEdge>& routedEdges() const { return routedEdges_; }
    const std::map<std::string, Point>& tablePositions() const { return tablePositions_; }
    // Where the diagram shows `table`: at its dragged position if it has one, else its laid-out one.
    Point displayedPosition(const TableSchema& table) const;
    // The document's tables at their displayed positions. Empty without a document.
    std::vector<TableSchema> displayedTables() const;
    const std::optional<std::string>& securityScopedURL() const { return securityScopedURL_; }

    // The text the tables are filtered by (the sidebar's filter field): a table matches when its
    // name or a column's name holds it, letter case ignored; spaces around it do not count.
    const std::string& tableFilter() const { return tableFilter_; }
    void setTableFilter(std::string text);
    // Whether the filter leaves tables out: its text holds more than spaces.
    bool isFilteringTables() const;
    // The tables the filter finds, in schema order; every table, by name, without a filter.
    const std::vector<TableMatch>& tableMatches() const { return tableMatches_; }
    // The match of the table at `index` of the whole schema's tables; null when the filter leaves it
    // out.
    const TableMatch* tableMatch(std::size_t index) const;
    // The same for the table at `index` of the diagram shown (schema()).
    const TableMatch* shownTableMatch(std::size_t index) const;

    // The focus: the name of the table the diagram is focused on (absent when it shows every
    // table) and how many steps around it the focus reaches.
    const std::optional<std::string>& focusTable() const { return focusTable_; }
    int focusDepth() const { return focusDepth_; }
    bool isFocused() const { return focusTable_.has_value(); }
    // Whether the diagram shown is the focused one: false while the first focus is still laid out.
    bool showsFocus() const { return whole_ != nullptr; }
    // How many tables the focus on focusTable() holds at each depth from 1 to 5; zeros until the
    // focused diagram is in place.
    const FocusSizes& focusSizes() const { return focusSizes_; }
    // Whether the table at `index` of the whole schema is shown: every table when not focused.
    bool isShown(std::size_t index) const;
    // Shows only the table named `name` (exactly, else ignoring letter case) and the tables within
    // `depth` (clamped to 1...5) steps of it. The focused layout runs off the UI thread and ends with
    // relayoutFinished; the whole diagram's positions, zoom, pan and selection are kept for showAll.
    // False, changing nothing, when there is no such table.
    bool focusOn(const std::string& name, int depth);
    // The same table at another depth; nothing without a focus.
    void setFocusDepth(int depth);
    // Every table again, exactly as the whole diagram was left: positions, zoom, pan, selection.
    void showAll();

    void setSelectedTable(std::optional<TableSchema> table);
    void setErrorMessage(std::optional<std::string> message);
    void setShowOpenPanel(bool show);
    void setShowFolderPanel(bool show);
    void setZoomLevel(double zoom);
    void setPanOffset(Size offset);
    void setViewMode(ViewMode mode);
    void setLayoutDirection(LayoutDirection direction);
    void setTableDetail(TableDetail detail);

    // Seeds the random source of the layout's shuffles; absent means a fresh random seed.
    void setLayoutSeed(std::optional<std::uint64_t> seed) { layoutSeed_ = seed; }
    std::optional<std::uint64_t> layoutSeed() const { return layoutSeed_; }

    // Opens an SQLite database through a working copy; the load runs off the UI thread and ends
    // with openFinished. A later open supersedes one still running: only the last one applies.
    void openDatabase(const QString& path);

    // Opens a folder of Swift model files as the document, with no database behind it. The
    // parsing runs off the UI thread like a database load, ends with openFinished, and a later
    // open supersedes it.
    void openModelsFolder(const QString& path);

    // Opens an SQL script (a `.sql` file, or a migrations folder of them): it runs into a new
    // database in the private working directory, which then serves as the working copy. Runs off the
    // UI thread like a database load, ends with openFinished, and a later open supersedes it.
    void openSqlScript(const QString& path);

    // Opens `path` as a dropped item is opened: an SQL file or a migrations folder as an SQL script,
    // another folder as a models folder, anything else as a database.
    void openPath(const QString& path);

    // The open under way (not a reload): how far it has come, once it has run for progressDelayMs
    // and when it can tell (an SQL script: bytes run of its total; a database: the tables read of
    // all, then laying out and routing).
    const Progress& loadProgress() const { return loadProgress_; }
    // Gives up the open under way: the document shown stays, no working copy is left, and
    // openFinished(false) follows at once with no error. Nothing when no open is under way.
    void cancelLoad();
    // The statements of the SQL script shown that failed and were skipped; none for other documents.
    const SkippedStatements& skippedStatements() const { return skippedStatements_; }

    // Lays the document out again in the current direction and table detail, forgetting dragged
    // positions, and routes its edges again; zoom, pan, selection and view mode stay. A focus stays
    // on its table, laid out again too. The dragged
    // positions go at once; the layout runs off the UI thread (a large schema takes a second or
    // more) and ends with relayoutFinished. A later relayout or open supersedes one still running.
    void relayout();

    // Records the position of a table the user dragged.
    void updateTablePosition(const std::string& name, double x, double y);

    // --- The arrangement kept between sessions (ArrangementStore), off unless turned on: the window
    // turns it on; the command line and the tests leave it off unless they ask for it.
    void setRemembersArrangements(bool remembers) { remembersArrangements_ = remembers; }
    bool remembersArrangements() const { return remembersArrangements_; }
    // The file or folder the document was opened from; empty without a document.
    const QString& documentPath() const { return documentPath_; }
    // Forgets the dragged positions and lays the diagram out afresh, as a change of direction does.
    void resetArrangement();
    // The document's saved views, in the order saved.
    const std::vector<SavedView>& savedViews() const { return savedViews_; }
    // Saves the focus, the detail and the direction under `name` (blanks around it trimmed); a view
    // of the same name is replaced. Nothing for an empty name or without a document.
    void saveView(const std::string& name);
    // Applies a saved view: its direction and detail (laying out again when they differ) and its
    // focus, or every table when it has none or its table is gone.
    void openView(std::size_t index);
    void renameView(std::size_t index, const std::string& name);
    void deleteView(std::size_t index);

    // A line for the status bar: what a reload changed, why one failed, a damaged arrangement.
    const std::optional<std::string>& notice() const { return notice_; }
    void setNotice(std::optional<std::string> notice);

    // --- Following the file.
    // Loads the document shown again from its file, as an open does, and keeps what the user had:
    // dragged positions, selection, focus, zoom, pan and view mode. No veil, no alert: a failure
    // keeps the shown document and says so in notice(). A reload asked for while one runs follows
    // it. Ends with reloadFinished.
    void reload();
    // Whether the document being put in place is a reload of the one shown, not another document.
    bool isReloading() const { return applyingReload_; }
    // While a reload is put in place: how its tables differ from those of the version shown before
    // (by id; places aside). Null otherwise.
    const TableChanges* reloadChanges() const { return reloadChanges_; }
    // Whether the shown document's file is watched and reloaded when it changes (DocumentWatcher);
    // off until turned on.
    void setFollowsFile(bool follows);
    bool followsFile() const { return followsFile_; }

    // --- Comparing with another version (File › Compare With...). The document shown is the new
    // side; `path`, loaded off the UI thread the way an open loads a document (its own working copy,
    // schema preparation and inference), is the old one. Ends with comparisonFinished; a failed load
    // is reported as a failed open is (errorMessage) and leaves any comparison as it was.
    void compareWith(const QString& path);
    // Exchanges the sides: the old side is opened as the document (the new side), and the document
    // shown until then is loaded as the old side. Nothing while not comparing.
    void swapComparison();
    // Back to the plain diagram. Opening another document ends a comparison too; a reload of either
    // side (the file changed) compares again.
    void endComparison();
    bool isComparing() const { return comparedSide_ != nullptr || pendingSide_ != nullptr; }
    // The source the document is compared with (or is being compared with, while it loads).
    const QString& comparedPath() const { return pendingSide_ ? pendingPath_ : comparedPath_; }
    // The old side's document name (its fileName); empty while it is not loaded.
    std::string comparedFileName() const;
    // How the document differs from the old side, by --diff's rules: absent while not comparing or
    // while the old side loads.
    const std::optional<SchemaDifference>& difference() const { return difference_; }
    // The comparison's marks of the document's table named `name`; null when it has none.
    const TableChangeMarks* changeMarksOf(const std::string& name) const;

    // The private directory (mode 0700) that holds this run's working copies.
    QString temporaryDirectory() const { return temporaryDirectory_.path(); }

  signals:
    void databaseURLChanged();
    void schemaChanged();
    void selectedTableChanged();
    void isLoadingChanged();
    void errorMessageChanged();
    void showOpenPanelChanged();
    void showFolderPanelChanged();
    void zoomLevelChanged();
    void panOffsetChanged();
    void sourceTypeChanged();
    void viewModeChanged();
    void layoutDirectionChanged();
    void tableDetailChanged();
    void routedEdgesChanged();
    void tablePositionsChanged();
    void securityScopedURLChanged();
    void tableFilterChanged();
    void focusTableChanged();
    void focusDepthChanged();
    void focusSizesChanged();
    // The filter's text or the document changed, and with them the tables found.
    void tableMatchesChanged();

    // An open operation ended; `succeeded` says whether it replaced the document.
    void openFinished(bool succeeded);
    // A relayout's or a focus's new positions and edges are in place.
    void relayoutFinished();
    void savedViewsChanged();
    void noticeChanged();
    // A reload ended; when it succeeded the document in place is the file's new version.
    void reloadFinished(bool succeeded);
    void loadProgressChanged();
    // A comparison began, ended, was swapped, or its difference was worked out again.
    void comparisonChanged();
    // The old side of compareWith loaded (and the difference is in place), or failed to.
    void comparisonFinished(bool succeeded);

  private:
    struct LoadOutcome;
    template <typename T> void assign(T& field, T value, void (AppState::*changed)());
    void putSchema(SharedSchema schema);
    void replaceRoutedEdges(std::vector<RoutedEdge> edges);
    std::uint64_t beginOpen(const QString& path);
    template <typename Job> void runOpen(std::uint64_t generation, Job job);
    void applyLoad(std::uint64_t generation, const std::shared_ptr<LoadOutcome>& outcome);
    void applyReload(const std::shared_ptr<LoadOutcome>& outcome);
    void adoptWorkingCopy(const QString& directory, const LoadOutcome& outcome);
    void arrangeLoaded(const LoadOutcome& outcome);
    void showLoadedEdges(LoadOutcome& outcome);
    void loadDocument(const QString& path, std::uint64_t generation);
    void loadWorkingCopy(const QString& path, std::uint64_t generation, SourceType type);
    void loadModelsFolder(const QString& path, std::uint64_t generation);
    void showProgress();
    void restoreArrangement();
    void rememberArrangement();
    const std::map<std::string, Point>& wholePositions() const;
    struct WholeView;
    struct Arrangement;
    void routeEdges();
    void readNames();
    void readNames(TableSearch names);
    void findTables();
    void arrange(bool relayWhole);
    void applyArrangement(Arrangement& arrangement);
    void restoreWhole();
    void clearFocus();
    QString newWorkingDirectory();

    std::optional<std::string> databaseURL_;
    SharedSchema schema_;
    std::optional<TableSchema> selectedTable_;
    bool isLoading_ = false;
    std::optional<std::string> errorMessage_;
    bool showOpenPanel_ = false;
    bool showFolderPanel_ = false;
    double zoomLevel_ = 1.0;
    Size panOffset_;
    SourceType sourceType_ = SourceType::database;
    ViewMode viewMode_ = ViewMode::erd;
    LayoutDirection layoutDirection_ = LayoutDirection::topToBottom;
    TableDetail tableDetail_ = TableDetail::all;
    std::vector<RoutedEdge> routedEdges_;
    std::map<std::string, Point> tablePositions_;
    std::optional<std::string> securityScopedURL_;
    std::optional<std::uint64_t> layoutSeed_;
    std::string tableFilter_;
    TableSearch tableSearch_; // the document's names, lower-cased once
    std::vector<TableMatch> tableMatches_;
    std::vector<int> matchOfTable_; // per table of the schema, its place in tableMatches_ or -1
    std::optional<std::string> focusTable_;
    int focusDepth_ = minimumFocusDepth;
    FocusSizes focusSizes_{};
    std::unique_ptr<WholeView> whole_;  // the whole diagram as it was left, while a focus is shown
    std::vector<int> shownToWhole_;     // while a focus is shown, per shown table its whole index
    std::vector<char> shownInWhole_;    // and per table of the whole schema whether it is shown
    bool wholeRelayoutPending_ = false; // a relayout of every table is asked for and not yet in place

    bool remembersArrangements_ = false;
    bool restoringArrangement_ = false; // applying a remembered arrangement: nothing to write
    QString documentPath_;
    std::vector<SavedView> savedViews_;
    std::optional<std::string> notice_;
    std::uint64_t reloadGeneration_ = 0; // the open generation of the reload running, or 0
    bool reloadPending_ = false;         // another reload was asked for meanwhile
    bool applyingReload_ = false;
    const TableChanges* reloadChanges_ = nullptr;
    SourceType sourceTypeOfLoad_ = SourceType::database; // of the load asked for last
    bool followsFile_ = false;
    DocumentWatcher watcher_;
    SkippedStatements skippedStatements_;
    // The progress and cancellation of the last load asked for, shared with the worker running it.
    std::shared_ptr<LoadProgress> runningLoad_;
    Progress loadProgress_;
    QTimer progressTimer_;
    QElapsedTimer loadClock_;

    // The comparison: the old side, each loaded by an AppState of its own (the same road as an open).
    void comparedSideLoaded(AppState* side, bool succeeded);
    void compareAgain();
    void documentOpened(bool succeeded);
    static void discard(std::unique_ptr<AppState>& side);
    std::unique_ptr<AppState> comparedSide_; // loaded
    std::unique_ptr<AppState> pendingSide_;  // loading, to replace it
    QString comparedPath_, pendingPath_;
    std::optional<SchemaDifference> difference_;
    std::unordered_map<std::string, TableChangeMarks> changeMarks_;
    std::optional<QString> swapTo_;    // while a swap opens the old side: the document to compare with
    std::uint64_t swapGeneration_ = 0; // the open generation of that swap

    QTemporaryDir temporaryDirectory_;
    std::uint64_t openGeneration_ = 0;
    // The last arrangement asked for; the worker reads it too, and skips one superseded before it
    // began (a saved view changing direction and detail asks for several at once).
    std::shared_ptr<std::atomic<std::uint64_t>> relayoutGeneration_ =
        std::make_shared<std::atomic<std::uint64_t>>(0);
    QString documentDirectory_;                    // holds the working copy of the document shown
    std::unique_ptr<sqlite::SerialWorker> worker_; // last member: joined before the rest goes
};

} // namespace ketterly
