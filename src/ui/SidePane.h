#pragma once

// The skeleton of the panes beside the diagram and beside the data browser's grid (the table's
// details, the record, the cell): a scroll area between 280 and 400 points wide, 320 by choice,
// that scrolls only vertically, has no frame and shows the side pane's colour behind its content.
// Each pane makes or restyles its content when the palette's appearance changes.

#include "model/DatabaseSchema.h"

#include <QScrollArea>

namespace ketterly::ui {

class SidePane : public QScrollArea {
  public:
    static constexpr int narrowestWidth = 280;
    static constexpr int idealWidth = 320;
    static constexpr int widestWidth = 400;
    // Around the whole content, between its blocks, and the corners of its cards.
    static constexpr int padding = 16;
    static constexpr int spacing = 16;
    static constexpr double cardRadius = 8;

    explicit SidePane(const QString& accessibleName, QWidget* parent = nullptr);

    QSize sizeHint() const override;

  protected:
    // The appearance the content is made for: the pane's palette's.
    Appearance appearance() const;
    // The palette's appearance may have changed: the pane makes or restyles its content for it.
    // Not called from the constructor; each pane makes its first content itself.
    virtual void appearanceChanged() = 0;
    // A new subject starts at the top.
    void scrollToTop();

    void changeEvent(QEvent* event) override;

  private:
    void paintBackground();
};

} // namespace ketterly::ui
