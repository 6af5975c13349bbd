/*
 * A modal sheet for exporting the shown diagram: a preview, a choice of format and scale, and a
 * Save button that writes the file on a worker thread. Picture formats show an image preview, and
 * PNG and JPEG also show the scale row. Text formats show their text in a read-only editor
 * instead. Every change of format or scale goes through showPreview and showScale. showScale
 * disables scales whose raster size the format cannot hold and puts Fit in place of the chosen
 * one, remembering it for a note. Save opens a file dialog whose path goes to writeExportFile, and
 * finishWrite then accepts the sheet or shows the error.
 */
#include "shell/ExportSheetView.h"

#include "app/BackgroundRelease.h"
#include "ui/Palette.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace ketterly {

namespace {

// The preview: the picture scaled to fit, on a faint grey, corners rounded; until it is drawn, the
// grey with "Drawing the preview…".
class PreviewView : public QWidget {
  public:
    PreviewView(QSize shown, QWidget* parent) : QWidget(parent) {
        // Keeps the fixed size at least one pixel each way when the preview size comes out as
        // zero.
        setFixedSize(shown.expandedTo(QSize(1, 1)));
        setAccessibleName(tr("Preview"));
    }
    void setImage(const QImage& image) {
        image_ = image;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath shape;
        // The clip rounds the corners of both the grey fill and the image, with an 8-pixel radius.
        shape.addRoundedRect(QRectF(rect()), 8, 8);
        painter.setClipPath(shape);
        painter.fillRect(
            rect(), ui::withOpacity(ui::namedColor(ui::NamedColor::gray, ui::appearanceOf(palette())), 0.10));
        if (!image_.isNull()) {
            // The image, which has twice the pixels, is scaled down into the widget's rectangle.
            painter.drawImage(QRectF(rect()), image_);
            return;
        }
        painter.setPen(ui::secondaryTextColor(ui::appearanceOf(palette())));
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, tr("Drawing the preview\u2026"));
    }

  private:
    QImage image_;
};

// A labelled choice ("Format", "Scale"): its label, then checkable buttons side by side, one
// exclusive group of them, ids as given.
struct Segments {
    QHBoxLayout* row;
    QLabel* label;
    QWidget* buttons;
    QGridLayout* grid;
    QButtonGroup* group;

    // The row layout has no parent, so the caller must add it to a layout; the buttons sit in a
    // 360-pixel-wide grid with no gaps between them.
    Segments(const QString& text, QWidget* parent)
        : row(new QHBoxLayout), label(new QLabel(text, parent)), buttons(new QWidget(parent)),
          grid(new QGridLayout(buttons)), group(new QButtonGroup(parent)) {
        row->setSpacing(8);
        row->addWidget(label);
        buttons->setFixedWidth(360);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(0);
        row->addWidget(buttons);
        group->setExclusive(true);
    }

    // The id is what the group's idClicked reports; the row and column place the button in the
    // grid.
    void add(const QString& text, int id, bool checked, int gridRow, int gridColumn) {
        auto* button = new QPushButton(text, buttons);
        button->setCheckable(true);
        button->setAutoDefault(false);
        button->setChecked(checked);
        grid->addWidget(button, gridRow, gridColumn);
        group->addButton(button, id);
    }
};

using ScaleChoice = ExportSheetView::ScaleChoice;
// The order of this array is the left-to-right order of the scale buttons.
constexpr ScaleChoice allScaleChoices[] = {ScaleChoice::twice, ScaleChoice::once, ScaleChoice::half,
                                           ScaleChoice::fit};

QString scaleText(ScaleChoice choice) {
    switch (choice) {
    case ScaleChoice::twice:
        return ExportSheetView::tr("2\u00d7");
    case ScaleChoice::once:
        return ExportSheetView::tr("1\u00d7");
    case ScaleChoice::half:
        return ExportSheetView::tr("\u00bd\u00d7");
    case ScaleChoice::fit:
        break;
    }
    // The Fit label shows fitExportSide with the system locale's digit grouping.
    return ExportSheetView::tr("Fit %1 px").arg(QLocale::system().toString(fitExportSide));
}

// Fit asks the drawing for its own scale; the other choices are fixed factors.
double scaleOf(ScaleChoice choice, const ExportDrawing& drawing) {
    switch (choice) {
    case ScaleChoice::twice:
        return 2;
    case ScaleChoice::once:
        return 1;
    case ScaleChoice::half:
        return 0.5;
    case ScaleChoice::fit:
        break;
    }
    return drawing.fitScale();
}

// Only these formats have a pixel size, so only they show the scale row.
bool isRaster(ExportFormat format) {
    return format == ExportFormat::png || format == ExportFormat::jpeg;
}

} // namespace

ExportSheetView::ExportSheetView(std::shared_ptr<const ExportDrawing> drawing,
                                 std::optional<std::string> fileName, QWidget* parent)
    : QDialog(parent), drawing_(std::move(drawing)), fileName_(std::move(fileName)) {
    setWindowTitle(tr("Export Diagram"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(sheetWidth);

    // Drawn at twice the preview's size, for sharp screens; a big diagram's on a worker, as it takes
    // a moment (10,000 tables: a quarter of a second).
    const double ratio = 2.0;
    // The size is asked for at the doubled box and then halved: if previewSize gave 800×450, the
    // widget would be 400×225, drawn from an 800×450 image.
    auto* preview = new PreviewView(drawing_->previewSize(previewBox * ratio) / ratio, this);
    // The lambda holds its own shared_ptr copy, so the drawing stays alive while a worker draws
    // it.
    const auto draw = [drawing = drawing_, ratio] {
        QImage image = drawing->preview(previewBox * ratio);
        image.setDevicePixelRatio(ratio);
        return image;
    };
    // A small diagram is drawn at once; previewDrawn is emitted only on the worker path.
    if (drawing_->schema().tables.size() < previewOnWorkerTables) {
        preview_ = draw();
        preview->setImage(preview_);
    } else {
        // QFutureWatcher delivers finished on the dialog's thread, so the image can be handed to
        // the widget directly.
        connect(&drawingPreview_, &QFutureWatcher<QImage>::finished, this, [this, preview] {
            preview_ = drawingPreview_.result();
            preview->setImage(preview_);
            emit previewDrawn();
        });
        drawingPreview_.setFuture(QtConcurrent::run(draw));
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(20);

    previewView_ = preview;
    layout->addWidget(previewView_, 0, Qt::AlignHCenter);
    textPreview_ = new QPlainTextEdit(this);
    textPreview_->setReadOnly(true);
    textPreview_->setLineWrapMode(QPlainTextEdit::NoWrap);
    textPreview_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    textPreview_->setFixedSize(previewBox);
    textPreview_->setAccessibleName(tr("Preview"));
    textPreview_->hide();
    layout->addWidget(textPreview_, 0, Qt::AlignHCenter);

    // The pictures in the first row, the text formats in the second.
    Segments formats(tr("Format"), this);
    formats_ = formats.group;
    // Each row counts its columns separately: if the first three formats were pictures and the
    // fourth text, they would take cells (0,0), (0,1), (0,2) and (1,0).
    int pictures = 0, texts = 0;
    for (ExportFormat format : allExportFormats)
        formats.add(exportFormatText(format), static_cast<int>(format), format == format_,
                    textFormatOf(format) ? 1 : 0, textFormatOf(format) ? texts++ : pictures++);
    // The buddy lets the label's mnemonic move focus to the checked button.
    formats.label->setBuddy(formats_->button(static_cast<int>(format_)));
    connect(formats_, &QButtonGroup::idClicked, this, [this](int id) {
        format_ = static_cast<ExportFormat>(id);
        showPreview();
    });
    layout->addLayout(formats.row);
    layout->setAlignment(formats.row, Qt::AlignHCenter);

    // One widget holds the scale buttons, the pixel size and the note, so one setVisible or
    // setEnabled call covers them all.
    scaleRow_ = new QWidget(this);
    auto* scaleLayout = new QVBoxLayout(scaleRow_);
    scaleLayout->setContentsMargins(0, 0, 0, 0);
    scaleLayout->setSpacing(6);
    Segments scales(tr("Scale"), scaleRow_);
    scales_ = scales.group;
    int column = 0;
    for (ScaleChoice choice : allScaleChoices)
        scales.add(scaleText(choice), static_cast<int>(choice), choice == scale_, 0, column++);
    scales.label->setBuddy(scales_->button(static_cast<int>(scale_)));
    connect(scales_, &QButtonGroup::idClicked, this,
            [this](int id) { setScaleChoice(static_cast<ScaleChoice>(id)); });
    scaleLayout->addLayout(scales.row);
    scaleLayout->setAlignment(scales.row, Qt::AlignHCenter);
    pixelSize_ = new QLabel(scaleRow_);
    pixelSize_->setTextFormat(Qt::PlainText);
    pixelSize_->setAlignment(Qt::AlignCenter);
    scaleLayout->addWidget(pixelSize_);
    scaleNote_ = new QLabel(scaleRow_);
    scaleNote_->setTextFormat(Qt::PlainText);
    scaleNote_->setAlignment(Qt::AlignCenter);
    scaleNote_->setWordWrap(true);
    scaleNote_->hide();
    scaleLayout->addWidget(scaleNote_);
    layout->addWidget(scaleRow_);
    // Run once the scale widgets exist, so the pixel size and any Fit substitution are right from
    // the start.
    showScale();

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

// The drawing holds a copy of every table: a big diagram's is freed on a pool thread.
ExportSheetView::~ExportSheetView() {
    releaseInBackground(std::move(drawing_));
}

QPushButton* ExportSheetView::formatButton(ExportFormat format) const {
    // Every button comes from Segments::add as a QPushButton, so the cast finds it.
    return qobject_cast<QPushButton*>(formats_->button(static_cast<int>(format)));
}

void ExportSheetView::setExportFormat(ExportFormat format) {
    format_ = format;
    // setChecked does not emit idClicked, so the preview is refreshed by hand.
    formats_->button(static_cast<int>(format))->setChecked(true);
    showPreview();
}

void ExportSheetView::showPreview() {
    const auto text = textFormatOf(format_);
    // The text preview holds at most previewLines lines of the export.
    if (text)
        textPreview_->setPlainText(textExportPreview(*drawing_, *text, previewLines));
    // Exactly one of the two previews is visible at a time.
    textPreview_->setVisible(text.has_value());
    previewView_->setVisible(!text);
    showScale();
}

QPushButton* ExportSheetView::scaleButton(ScaleChoice choice) const {
    return qobject_cast<QPushButton*>(scales_->button(static_cast<int>(choice)));
}

void ExportSheetView::setScaleChoice(ScaleChoice choice) {
    scale_ = choice;
    // An explicit choice drops any remembered replaced scale, which hides the note.
    replacedScale_.reset();
    scales_->button(static_cast<int>(choice))->setChecked(true);
    showScale();
}

double ExportSheetView::exportScale() const {
    return scaleOf(scale_, *drawing_);
}

void ExportSheetView::showScale() {
    scaleRow_->setVisible(isRaster(format_));
    // The sheet takes the height of what it shows now: the scale's row and note come and go.
    const auto fitHeight = qScopeGuard([this] { adjustSize(); });
    if (!isRaster(format_))
        return;
    for (ScaleChoice choice : allScaleChoices) {
        // Each choice is checked against the current format at its own scale.
        const auto problem = rasterSizeProblem(*drawing_, format_, scaleOf(choice, *drawing_));
        QAbstractButton* button = scales_->button(static_cast<int>(choice));
        // Fit stays open whatever it meets: Save then says why it cannot be written.
        button->setEnabled(!problem || choice == ScaleChoice::fit);
        button->setToolTip(problem && choice != ScaleChoice::fit ? *problem : QString());
        // setChecked emits no idClicked here, so the switch to Fit does not re-enter
        // setScaleChoice.
        if (problem && choice == scale_ && choice != ScaleChoice::fit) {
            replacedScale_ = choice;
            scale_ = ScaleChoice::fit;
            scales_->button(static_cast<int>(scale_))->setChecked(true);
        }
    }
    // The note stays while Fit stands in for a choice the format cannot hold.
    const auto problem = replacedScale_ && scale_ == ScaleChoice::fit
                             ? rasterSizeProblem(*drawing_, format_, scaleOf(*replacedScale_, *drawing_))
                             : std::nullopt;
    if (problem)
        scaleNote_->setText(
            tr("At %1, %2: Fit is chosen instead.").arg(scaleText(*replacedScale_), *problem));
    scaleNote_->setVisible(problem.has_value());
    // The size follows scale_, so after a substitution it is Fit's size.
    const QSize pixels = drawing_->pixelSize(exportScale());
    pixelSize_->setText(
        tr("%1 \u00d7 %2 pixels")
            .arg(QLocale::system().toString(pixels.width()), QLocale::system().toString(pixels.height())));
}

void ExportSheetView::saveExport() {
    // No second file dialog opens while a write is running.
    if (isWriting())
        return;
    const ExportFormat format = format_;
    auto* panel = new QFileDialog(this, tr("Export Diagram"));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setFileMode(QFileDialog::AnyFile);
    const QString extension = exportFormatExtension(format);
    // The filter and suggested name come from the format chosen when Save was pressed.
    panel->setNameFilter(tr("%1 (*.%2)").arg(exportFormatText(format), extension));
    panel->setDefaultSuffix(extension);
    panel->selectFile(suggestedExportName(fileName_, format));
    connect(panel, &QFileDialog::fileSelected, this, [this](const QString& path) {
        if (!path.isEmpty())
            writeExportFile(path);
    });
    dialog_ = panel;
    // open() shows the panel window-modal and returns at once; the path arrives later through
    // fileSelected.
    panel->open();
}

void ExportSheetView::reject() {
    // While a write runs, Escape and Cancel leave the sheet open until finishWrite.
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
    // Format and scale are read when the write starts; setBusy then keeps them from changing.
    const ExportFormat format = format_;
    const double scale = exportScale();
    writing_.setFuture(QtConcurrent::run([drawing = drawing_, format, path, scale] {
        auto written = ketterly::writeExportFile(*drawing, format, path, scale);
        // The worker returns an empty string on success and the error's message otherwise; the
        // ketterly:: prefix reaches the free function, not this member.
        return written ? QString() : written.error().message;
    }));
}

void ExportSheetView::finishWrite() {
    // The controls come back before the sheet closes or the alert opens.
    setBusy(false);
    const QString error = writing_.result();
    // On success the signal carries an empty string.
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
    // Disabling the scale row disables its buttons with it.
    scaleRow_->setEnabled(!busy);
    status_->setText(busy ? tr("Saving\u2026") : QString());
    status_->setVisible(busy);
}

} // namespace ketterly
