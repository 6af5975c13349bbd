#pragma once

// Two controls drawn the same way in either appearance, whatever the style: a segmented picker
// whose chosen segment stands out as a raised thumb on a sunken track, and a pull-down button
// whose menu chevron sits beside its text.

#include <QToolButton>
#include <QWidget>

class QButtonGroup;

namespace ketterly::ui {

class SegmentedPicker : public QWidget {
    Q_OBJECT
  public:
    explicit SegmentedPicker(QWidget* parent = nullptr);

    // Adds a segment at the end, checkable and exclusive with the others, labelled by `text` and
    // the icon set on it later (text, icon or both).
    QToolButton* addSegment(int id, const QString& text = {});
    QButtonGroup* group() const { return group_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QButtonGroup* group_ = nullptr;
};

class PullDownButton : public QToolButton {
    Q_OBJECT
  public:
    explicit PullDownButton(QWidget* parent = nullptr);

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace ketterly::ui
