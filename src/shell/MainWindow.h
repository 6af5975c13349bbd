#pragma once

// The application's one window. With no document it shows the welcome screen; with one, the
// table list beside the diagram (canvas, zoom controls, minimap, status bar) and the detail pane of the
// selected table. The toolbar opens databases and models folders and names the open document;
// files and folders may be dropped anywhere on it; a veil covers it while a document loads and an
// alert reports a failed open. It holds almost no state: everything lives in AppState.

#include <QMainWindow>
#include <QPointer>
#include <QUrl>
#include <memory>
#include <string>
#include <vector>

class QButtonGroup;
class QFileDialog;
class QSplitter;
class QStackedLayout;
class QStackedWidget;
class QToolButton;

namespace ketterly {

enum class Appearance;
enum class TableDetail;
class AppState;
struct DatabaseSchema;
class ChangesPanel;
class DataViewerView;
class ERDCanvasView;
class ExportDrawing;
class ExportSheetView;
class PrintPreviewView;
class FocusBar;
class LoadingOverlay;
class MinimapView;
class SidebarView;
class SourceIndicator;
class StatusBarView;
class TableDetailPane;
class WelcomeView;
class ZoomControlsView;

class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    explicit MainWindow(AppState& state, QWidget* parent = nullptr);

    ERDCanvasView* canvas() const { return canvas_; }
    ZoomControlsView* zoomControls() const { return controls_; }
    MinimapView* minimap() const { return minimap_; }
    // View › Show Minimap: whether the minimap may show; the choice is kept in the settings.
    QAction* showMinimapItem() const { return showMinimapItem_; }
    SidebarView* sidebar() const { return sidebar_; }
    StatusBarView* statusBarView() const { return statusBar_; }
    WelcomeView* welcome() const { return welcome_; }
    TableDetailPane* detailPane() const { return detailPane_; }
    LoadingOverlay* loadingOverlay() const { return overlay_; }
    QToolButton* openMenuButton() const { return openButton_; }
    SourceIndicator* sourceIndicator() const { return source_; }
    // Whether the split view (rather than the welcome screen) is showing.
    bool showsDocument() const;
    QAction* exportAction() const { return exportAction_; }
    // Focus on the selected table ("Focus on orders").
    QAction* focusAction() const { return focusAction_; }
    QAction* reloadItem() const { return reloadItem_; }
    // File › Compare With... (Ctrl+Shift+D), Swap Compared Versions and End Comparison.
    QAction* compareItem() const { return compareItem_; }
    QAction* compareOtherItem() const { return compareOtherItem_; }
    QAction* swapComparisonItem() const { return swapComparisonItem_; }
    QAction* endComparisonItem() const { return endComparisonItem_; }
    // The list of a comparison's changes beside the detail pane, shown while comparing.
    ChangesPanel* changesPanel() const { return changesPanel_; }
    QAction* followFileItem() const { return followFileItem_; }
    QAction* resetArrangementItem() const { return resetArrangementItem_; }
    QMenu* viewsMenu() const { return viewsMenu_; }
    // Asks for a name (modeless) and saves the current focus, detail and direction under it.
    void askToSaveView();
    FocusBar* focusBar() const { return focusBar_; }
    QWidget* viewModePicker() const { return viewModePicker_; }
    QButtonGroup* viewModeButtons() const { return viewModes_; }
    // View › Table Detail's item for `detail`.
    QAction* tableDetailItem(TableDetail detail) const;
    // The data browser, while the data view is shown.
    DataViewerView* dataViewer() const { return dataViewer_; }
    // The export sheet last presented, while it exists.
    ExportSheetView* exportSheet() const;

    // Draws the whole diagram in the window's appearance and presents the export sheet; does
    // nothing without a document.
    void exportDiagram();
    // File › Print... (Ctrl+P): the print preview of the whole diagram, in the light appearance
    // (paper); does nothing without a document.
    void printDiagram();
    // The print preview last presented, while it exists.
    PrintPreviewView* printPreview() const;
    QAction* printItem() const { return printItem_; }

    // Opens a dropped item: a folder as a models folder, anything else (a file, or nothing at that
    // path) as a database.
    void handleDroppedURL(const QUrl& url);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    static constexpr int controlsInset = 16;
    static constexpr int pickerClearance = 12; // at least this much beside the view mode picker

    QWidget* makeDocumentView();
    QWidget* makeCanvasArea(QWidget* parent);
    void makeToolBar();
    void makeMenus();
    void makeFocusAction();
    void makeViewsMenu();
    void fillViewsMenu();
    // A modeless prompt for a view's name; `chosen` gets the name when the user confirms.
    void askViewName(const QString& title, const QString& name, std::function<void(const QString&)> chosen);
    void showSchema();
    void showSelection();
    void showError();
    void runDatabaseOpenPanel();
    void runFolderOpenPanel();
    // The open dialogs, for opening a document or choosing the source to compare it with.
    QFileDialog* databasePanel(const QString& title);
    QFileDialog* folderPanel(const QString& title);
    // File › Compare With...: a dialog for a folder (a models or migrations folder) or a file (a
    // database or an SQL script); Compare With... opens the one of the document's kind, Compare With
    // Other Kind... the other.
    void runComparePanel(bool folder);
    void showComparison();
    void directionChanged();
    void showTableDetail();
    void placeZoomControls();
    void placeMinimap();
    void applyAppearance();
    void showExportAction();
    // The diagram as the canvas shows it, ready to draw in `appearance`; none without a document.
    std::shared_ptr<const ExportDrawing> shownDrawing(Appearance appearance) const;
    void showViewMode();
    QWidget* makeViewModePicker(QWidget* parent);
    void placeViewModePicker();

    AppState& state_;
    QStackedLayout* pages_ = nullptr;
    WelcomeView* welcome_ = nullptr;
    QWidget* document_ = nullptr;
    SidebarView* sidebar_ = nullptr;
    QSplitter* detailSplit_ = nullptr;
    ERDCanvasView* canvas_ = nullptr;
    ZoomControlsView* controls_ = nullptr;
    MinimapView* minimap_ = nullptr;
    QAction* showMinimapItem_ = nullptr;
    StatusBarView* statusBar_ = nullptr;
    TableDetailPane* detailPane_ = nullptr;
    LoadingOverlay* overlay_ = nullptr;
    QToolButton* openButton_ = nullptr;
    QAction* openDatabaseItem_ = nullptr;
    QAction* openFolderItem_ = nullptr;
    SourceIndicator* source_ = nullptr;
    QAction* sourceAction_ = nullptr;
    QAction* exportSeparator_ = nullptr;
    QAction* exportAction_ = nullptr;
    QAction* exportItem_ = nullptr;
    QAction* printItem_ = nullptr;
    QAction* focusAction_ = nullptr;
    QAction* reloadItem_ = nullptr;
    QAction* compareItem_ = nullptr;
    // The document and table the detail pane describes.
    std::weak_ptr<const DatabaseSchema> describedSchema_;
    std::string describedTable_;
    QAction* compareOtherItem_ = nullptr;
    QAction* swapComparisonItem_ = nullptr;
    QAction* endComparisonItem_ = nullptr;
    ChangesPanel* changesPanel_ = nullptr;
    QAction* followFileItem_ = nullptr;
    QAction* resetArrangementItem_ = nullptr;
    QMenu* viewsMenu_ = nullptr;
    FocusBar* focusBar_ = nullptr;
    std::vector<QAction*> viewModeItems_;
    std::vector<QAction*> tableDetailItems_; // in the order of allTableDetails
    QButtonGroup* viewModes_ = nullptr;
    QWidget* viewModePicker_ = nullptr;
    QStackedWidget* detailArea_ = nullptr;
    DataViewerView* dataViewer_ = nullptr;
    QPointer<ExportSheetView> exportSheet_;
    QPointer<PrintPreviewView> printPreview_;
};

} // namespace ketterly
