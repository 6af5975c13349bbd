#pragma once

// The export sheet: a preview of the whole diagram (for a text format, its first lines; for a big
// diagram drawn on a worker while the sheet already shows, "Drawing the preview…" until then), the
// format, for PNG and JPEG the scale with the picture's size in pixels, Cancel and "Save...". A
// scale the format cannot hold cannot be chosen; when it was chosen, Fit is, and the sheet says
// why. Saving asks
// for a destination without blocking the window and writes the file on a worker thread; a failed
// write is reported and the sheet stays open, a successful one closes it.

#include "export/DiagramExport.h"

#include <QDialog>
#include <QFileDialog>
#include <QFutureWatcher>
#include <QPointer>
#include <memory>

class QButtonGroup;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace ketterly {

class ExportSheetView : public QDialog {
    Q_OBJECT
  public:
    // The scales offered for PNG and JPEG, in the order shown; twice is the default.
    enum class ScaleChoice { twice, once, half, fit };

    static constexpr int sheetWidth = 560;
    static constexpr QSize previewBox{500, 300};
    // How many lines of a text format the preview shows.
    static constexpr int previewLines = 40;
    // A diagram of this many tables or more has its preview drawn on a worker.
    static constexpr std::size_t previewOnWorkerTables = 300;

    ExportSheetView(std::shared_ptr<const ExportDrawing> drawing, std::optional<std::string> fileName,
                    QWidget* parent = nullptr);
    ~ExportSheetView() override;

    ExportFormat exportFormat() const { return format_; }
    void setExportFormat(ExportFormat format);

    ScaleChoice scaleChoice() const { return scale_; }
    void setScaleChoice(ScaleChoice choice);
    // Pixels per point of the chosen scale (Fit's worked out for this drawing).
    double exportScale() const;
    QPushButton* scaleButton(ScaleChoice choice) const;
    // The scale's row, shown for PNG and JPEG only.
    QWidget* scaleRow() const { return scaleRow_; }
    // The picture's size in pixels at the chosen scale ("6,704 × 4,248 pixels").
    QLabel* pixelSizeLabel() const { return pixelSize_; }
    // Why Fit was chosen in place of a scale the format cannot hold, while it cannot; hidden
    // otherwise.
    QLabel* scaleNote() const { return scaleNote_; }

    // Runs the save dialog for the chosen format; its OK writes the file.
    void saveExport();
    // Writes the drawing to `path` in the format chosen now, on a worker; the sheet waits.
    void writeExportFile(const QString& path);
    bool isWriting() const;

    // The picture previewed; null while a worker draws it.
    const QImage& previewImage() const { return preview_; }
    QWidget* previewView() const { return previewView_; }
    // The first lines of the chosen text format, shown instead of the picture while one is chosen.
    QPlainTextEdit* textPreview() const { return textPreview_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* formatButton(ExportFormat format) const;
    QFileDialog* saveDialog() const { return dialog_; }

    // Escape and Cancel close the sheet, except while a file is being written.
    void reject() override;

  signals:
    // The preview drawn on a worker is shown.
    void previewDrawn();
    // The write ended: with an empty message on success, else the reason shown to the user.
    void writeFinished(const QString& error);

  private:
    void setBusy(bool busy);
    void showPreview();
    // Enables the scales the format holds, moves to Fit from one it does not, and shows the size.
    void showScale();
    void finishWrite();

    std::shared_ptr<const ExportDrawing> drawing_;
    std::optional<std::string> fileName_;
    ExportFormat format_ = ExportFormat::png;
    ScaleChoice scale_ = ScaleChoice::twice;
    // The choice Fit stands in for, chosen by the sheet because the format could not hold it.
    std::optional<ScaleChoice> replacedScale_;
    QImage preview_;
    QWidget* previewView_ = nullptr;
    QPlainTextEdit* textPreview_ = nullptr;
    QButtonGroup* formats_ = nullptr;
    QWidget* scaleRow_ = nullptr;
    QButtonGroup* scales_ = nullptr;
    QLabel* pixelSize_ = nullptr;
    QLabel* scaleNote_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QLabel* status_ = nullptr;
    // Cleared by Qt when the panel goes, also when it goes with this sheet: a handler of the
    // panel's destroyed signal would run on a sheet already half destroyed.
    QPointer<QFileDialog> dialog_;
    QFutureWatcher<QString> writing_;
    QFutureWatcher<QImage> drawingPreview_;
};

} // namespace ketterly
