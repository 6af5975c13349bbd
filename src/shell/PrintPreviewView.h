#pragma once

// File › Print...: Qt's print preview of the whole diagram, with a choice in its tool bar between
// one page (the diagram fitted to it) and the diagram at 100 % tiled over as many pages as it
// needs, their number beside it; more than largestTiledPrint pages print as one, fitted, and the
// note there says so. Orientation, page setup and Print are the preview's own.

#include "export/DiagramPrint.h"

#include <QPrintPreviewDialog>
#include <memory>

class QComboBox;
class QLabel;
class QPrintPreviewWidget;

namespace ketterly {

class PrintPreviewView : public QPrintPreviewDialog {
    Q_OBJECT
  public:
    // Starts in landscape for a drawing wider than tall, else in portrait; fitted to one page.
    explicit PrintPreviewView(std::shared_ptr<const ExportDrawing> drawing, QWidget* parent = nullptr);

    PrintLayout printLayout() const { return layout_; }
    // Chooses the layout and draws the preview again.
    void setPrintLayout(PrintLayout layout);
    QComboBox* layoutPicker() const { return layoutPicker_; }
    // "12 pages"; or why the tiles print on one page; empty while fitted.
    QLabel* pagesNote() const { return pagesNote_; }
    QPrintPreviewWidget* previewWidget() const { return preview_; }

  private:
    std::shared_ptr<const ExportDrawing> drawing_;
    PrintLayout layout_ = PrintLayout::fitToPage;
    QComboBox* layoutPicker_ = nullptr;
    QLabel* pagesNote_ = nullptr;
    QPrintPreviewWidget* preview_ = nullptr;
};

} // namespace ketterly
