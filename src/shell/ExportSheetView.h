#pragma once

// The export sheet: a preview of the whole diagram (for a text format, its first lines), the
// format, Cancel and "Save...". Saving asks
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
    static constexpr int sheetWidth = 560;
    static constexpr QSize previewBox{500, 300};
    // How many lines of a text format the preview shows.
    static constexpr int previewLines = 40;

    ExportSheetView(std::shared_ptr<const ExportDrawing> drawing, std::optional<std::string> fileName,
                    QWidget* parent = nullptr);

    ExportFormat exportFormat() const { return format_; }
    void setExportFormat(ExportFormat format);

    // Runs the save dialog for the chosen format; its OK writes the file.
    void saveExport();
    // Writes the drawing to `path` in the format chosen now, on a worker; the sheet waits.
    void writeExportFile(const QString& path);
    bool isWriting() const;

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
    // The write ended: with an empty message on success, else the reason shown to the user.
    void writeFinished(const QString& error);

  private:
    void setBusy(bool busy);
    void showPreview();
    void finishWrite();

    std::shared_ptr<const ExportDrawing> drawing_;
    std::optional<std::string> fileName_;
    ExportFormat format_ = ExportFormat::png;
    QImage preview_;
    QWidget* previewView_ = nullptr;
    QPlainTextEdit* textPreview_ = nullptr;
    QButtonGroup* formats_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QLabel* status_ = nullptr;
    // Cleared by Qt when the panel goes, also when it goes with this sheet: a handler of the
    // panel's destroyed signal would run on a sheet already half destroyed.
    QPointer<QFileDialog> dialog_;
    QFutureWatcher<QString> writing_;
};

} // namespace ketterly
