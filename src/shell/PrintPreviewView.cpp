#include "shell/PrintPreviewView.h"

#include <QComboBox>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>

namespace ketterly {

PrintPreviewView::PrintPreviewView(std::shared_ptr<const ExportDrawing> drawing, QWidget* parent)
    : QPrintPreviewDialog(parent), drawing_(std::move(drawing)) {
    setWindowTitle(tr("Print Diagram"));
    setWindowModality(Qt::WindowModal);
    const QSizeF size = drawing_->size();
    printer()->setPageOrientation(size.width() > size.height() ? QPageLayout::Landscape
                                                               : QPageLayout::Portrait);
    printer()->setDocName(tr("Diagram"));
    preview_ = findChild<QPrintPreviewWidget*>();

    layoutPicker_ = new QComboBox(this);
    layoutPicker_->setAccessibleName(tr("Pages"));
    layoutPicker_->addItem(tr("One Page, Fitted"), static_cast<int>(PrintLayout::fitToPage));
    layoutPicker_->addItem(tr("Tiled at 100 %"), static_cast<int>(PrintLayout::tiled));
    // The preview's own tool bar: zoom, orientation, page setup, Print, and now the pages.
    if (auto* bar = findChild<QToolBar*>()) {
        bar->addSeparator();
        bar->addWidget(layoutPicker_);
    }
    connect(layoutPicker_, &QComboBox::currentIndexChanged, this, [this](int index) {
        setPrintLayout(static_cast<PrintLayout>(layoutPicker_->itemData(index).toInt()));
    });
    connect(this, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* target) { printDrawing(*drawing_, *target, layout_); });
}

void PrintPreviewView::setPrintLayout(PrintLayout layout) {
    if (layout == layout_)
        return;
    layout_ = layout;
    layoutPicker_->setCurrentIndex(layoutPicker_->findData(static_cast<int>(layout)));
    if (preview_)
        preview_->updatePreview();
}

} // namespace ketterly
