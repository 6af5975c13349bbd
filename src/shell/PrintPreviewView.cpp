/*
 * Shows a print preview of one shared, read-only drawing and adds a layout picker and a page-count
 * note to the dialog's own tool bar. Choosing in the picker calls setPrintLayout, which stores
 * layout_, keeps the picker in step and asks the preview widget to draw again. The preview then
 * emits paintRequested. Its handler counts the tiles for the tiled layout, may fall back to one
 * fitted page, writes the note and hands the drawing to printDrawing. Only the paint handler reads
 * layout_, and it never writes it, so a fallback leaves the user's choice in place.
 */
#include "shell/PrintPreviewView.h"

#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>

namespace ketterly {

PrintPreviewView::PrintPreviewView(std::shared_ptr<const ExportDrawing> drawing, QWidget* parent)
    : QPrintPreviewDialog(parent), drawing_(std::move(drawing)) {
    setWindowTitle(tr("Print Diagram"));
    setWindowModality(Qt::WindowModal);
    const QSizeF size = drawing_->size();
    // Only a drawing strictly wider than tall is landscape: 800×600 gives landscape, while 600×600
    // gives portrait.
    printer()->setPageOrientation(size.width() > size.height() ? QPageLayout::Landscape
                                                               : QPageLayout::Portrait);
    printer()->setDocName(tr("Diagram"));
    // This can be null, which is why setPrintLayout checks it before asking for a new preview.
    preview_ = findChild<QPrintPreviewWidget*>();

    layoutPicker_ = new QComboBox(this);
    layoutPicker_->setAccessibleName(tr("Pages"));
    layoutPicker_->addItem(tr("One Page, Fitted"), static_cast<int>(PrintLayout::fitToPage));
    layoutPicker_->addItem(tr("Tiled at 100 %"), static_cast<int>(PrintLayout::tiled));
    pagesNote_ = new QLabel(this);
    pagesNote_->setTextFormat(Qt::PlainText);
    pagesNote_->setContentsMargins(8, 0, 8, 0);
    // The preview's own tool bar: zoom, orientation, page setup, Print, and now the pages.
    if (auto* bar = findChild<QToolBar*>()) {
        bar->addSeparator();
        bar->addWidget(layoutPicker_);
        bar->addWidget(pagesNote_);
    }
    // This signal also fires when setPrintLayout moves the picker itself; the equality check there
    // stops that from repeating.
    connect(layoutPicker_, &QComboBox::currentIndexChanged, this, [this](int index) {
        setPrintLayout(static_cast<PrintLayout>(layoutPicker_->itemData(index).toInt()));
    });
    connect(this, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* target) {
        // The layout is copied so that the fallback below affects only this paint and the picker
        // still shows the tiled choice.
        PrintLayout layout = layout_;
        // The note is cleared on every paint, so it stays empty while the layout is fitted.
        pagesNote_->clear();
        if (layout == PrintLayout::tiled) {
            const std::size_t pages = printTiling(*drawing_, *target).tiles.size();
            const QString count = QLocale::system().toString(qulonglong(pages));
            // When the tiles outnumber largestTiledPrint, this paint prints one fitted page
            // instead, and the note gives both counts.
            if (pages > largestTiledPrint) {
                layout = PrintLayout::fitToPage;
                pagesNote_->setText(
                    tr("At 100 % the diagram needs %1 pages, more than %2: one page, fitted")
                        .arg(count, QLocale::system().toString(qulonglong(largestTiledPrint))));
            } else {
                pagesNote_->setText(pages == 1 ? tr("1 page") : tr("%1 pages").arg(count));
            }
        }
        printDrawing(*drawing_, *target, layout);
    });
}

void PrintPreviewView::setPrintLayout(PrintLayout layout) {
    if (layout == layout_)
        return;
    // layout_ must be set before the picker moves: the picker's signal calls this method again,
    // and that call returns at once only because the layouts are now equal.
    layout_ = layout;
    layoutPicker_->setCurrentIndex(layoutPicker_->findData(static_cast<int>(layout)));
    if (preview_)
        preview_->updatePreview();
}

} // namespace ketterly
