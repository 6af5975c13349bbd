#include "shell/ExportSheetView.h"

#include "ui/Palette.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace ketterly {

namespace {

// The preview: the picture scaled to fit, on a faint grey, corners rounded.
class PreviewView : public QWidget {
  public:
    PreviewView(const QImage& image, QWidget* parent) : QWidget(parent), image_(image) {
        const QSizeF shown = image_.deviceIndependentSize();
        setFixedSize(shown.toSize().expandedTo(QSize(1, 1)));
        setAccessibleName(tr("Preview"));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 8, 8);
        painter.setClipPath(shape);
        painter.fillRect(
            rect(), ui::withOpacity(ui::namedColor(ui::NamedColor::gray, ui::appearanceOf(palette())), 0.10));
        painter.drawImage(QRectF(rect()), image_);
    }

  private:
    QImage image_;
};

} // namespace

ExportSheetView::ExportSheetView(std::shared_ptr<const ExportDrawing> drawing,
                                 std::optional<std::string> fileName, QWidget* parent)
    : QDialog(parent), drawing_(std::move(drawing)), fileName_(std::move(fileName)) {
    setWindowTitle(tr("Export Diagram"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(sheetWidth);

    // Drawn at twice the preview's size, for sharp screens.
    const double ratio = 2.0;
    preview_ = drawing_->preview(previewBox * ratio);
    preview_.setDevicePixelRatio(ratio);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(20);

    previewView_ = new PreviewView(preview_, this);
    layout->addWidget(previewView_, 0, Qt::AlignHCenter);
    textPreview_ = new QPlainTextEdit(this);
    textPreview_->setReadOnly(true);
    textPreview_->setLineWrapMode(QPlainTextEdit::NoWrap);
    textPreview_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    textPreview_->setFixedSize(previewBox);
    textPreview_->setAccessibleName(tr("Preview"));
    textPreview_->hide();
    layout->addWidget(textPreview_, 0, Qt::AlignHCenter);

    auto* formatRow = new QHBoxLayout;
    formatRow->setSpacing(8);
    auto* formatLabel = new QLabel(tr("Format"), this);
    formatRow->addWidget(formatLabel);
    auto* segments = new QWidget(this);
    segments->setFixedWidth(360);
    // The pictures in the first row, the text formats in the second.
    auto* segmentsLayout = new QGridLayout(segments);
    segmentsLayout->setContentsMargins(0, 0, 0, 0);
    segmentsLayout->setSpacing(0);
    formats_ = new QButtonGroup(this);
    formats_->setExclusive(true);
    int pictures = 0, texts = 0;
    for (ExportFormat format : allExportFormats) {
        auto* button = new QPushButton(exportFormatText(format), segments);
        button->setCheckable(true);
        button->setAutoDefault(false);
        button->setChecked(format == format_);
        if (textFormatOf(format))
            segmentsLayout->addWidget(button, 1, texts++);
        else
            segmentsLayout->addWidget(button, 0, pictures++);
        formats_->addButton(button, static_cast<int>(format));
    }
    formatLabel->setBuddy(formats_->button(static_cast<int>(format_)));
    connect(formats_, &QButtonGroup::idClicked, this, [this](int id) {
        format_ = static_cast<ExportFormat>(id);
        showPreview();
    });
    formatRow->addWidget(segments);
    layout->addLayout(formatRow);
    layout->setAlignment(formatRow, Qt::AlignHCenter);

    status_ = new QLabel(this);
    status_->setTextFormat(Qt::PlainText);
    status_->setAlignment(Qt::AlignCenter);
    status_->hide();
    layout->addWidget(status_);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    cancel_ = new QPushButton(tr("Cancel"), this);
    cancel_->setAutoDefault(false);
    save_ = new QPushButton(tr("Save..."), this);
    save_->setDefault(true);
    buttons->addWidget(cancel_);
    buttons->addWidget(save_);
    layout->addLayout(buttons);
    layout->setAlignment(buttons, Qt::AlignHCenter);
    // Escape rejects a dialog already; Return presses its default button.
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_, &QPushButton::clicked, this, &ExportSheetView::saveExport);
    connect(&writing_, &QFutureWatcher<QString>::finished, this, &ExportSheetView::finishWrite);
}

QPushButton* ExportSheetView::formatButton(ExportFormat format) const {
    return qobject_cast<QPushButton*>(formats_->button(static_cast<int>(format)));
}

void ExportSheetView::setExportFormat(ExportFormat format) {
    format_ = format;
    formats_->button(static_cast<int>(format))->setChecked(true);
    showPreview();
}

void ExportSheetView::showPreview() {
    const auto text = textFormatOf(format_);
    if (text)
        textPreview_->setPlainText(textExportPreview(*drawing_, *text, previewLines));
    textPreview_->setVisible(text.has_value());
    previewView_->setVisible(!text);
}

void ExportSheetView::saveExport() {
    if (isWriting())
        return;
    const ExportFormat format = format_;
    auto* panel = new QFileDialog(this, tr("Export Diagram"));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setFileMode(QFileDialog::AnyFile);
    const QString extension = exportFormatExtension(format);
    panel->setNameFilter(tr("%1 (*.%2)").arg(exportFormatText(format), extension));
    panel->setDefaultSuffix(extension);
    panel->selectFile(suggestedExportName(fileName_, format));
    connect(panel, &QFileDialog::fileSelected, this, [this](const QString& path) {
        if (!path.isEmpty())
            writeExportFile(path);
    });
    dialog_ = panel;
    panel->open();
}

void ExportSheetView::reject() {
    if (!isWriting())
        QDialog::reject();
}

bool ExportSheetView::isWriting() const {
    return writing_.isRunning();
}

void ExportSheetView::writeExportFile(const QString& path) {
    if (isWriting())
        return;
    setBusy(true);
    const ExportFormat format = format_;
    writing_.setFuture(QtConcurrent::run([drawing = drawing_, format, path] {
        auto written = ketterly::writeExportFile(*drawing, format, path);
        return written ? QString() : written.error().message;
    }));
}

void ExportSheetView::finishWrite() {
    setBusy(false);
    const QString error = writing_.result();
    emit writeFinished(error);
    if (error.isEmpty()) {
        accept();
        return;
    }
    auto* alert = new QMessageBox(QMessageBox::Warning, tr("Export Failed"), error, QMessageBox::Ok, this);
    // The error quotes the file's path, which is shown as written, never read as markup.
    alert->setTextFormat(Qt::PlainText);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->open();
}

void ExportSheetView::setBusy(bool busy) {
    save_->setEnabled(!busy);
    cancel_->setEnabled(!busy);
    for (auto* button : formats_->buttons())
        button->setEnabled(!busy);
    status_->setText(busy ? tr("Saving\u2026") : QString());
    status_->setVisible(busy);
}

} // namespace ketterly
