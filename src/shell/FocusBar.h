#pragma once

// The bar above the diagram while it is focused on a table: where the diagram stands ("All tables ›
// orders"), how many steps the focus reaches, each depth with the number of tables it brings in,
// and the way back to every table (Show All, or Escape).

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;

namespace ketterly {

class AppState;

class FocusBar : public QWidget {
    Q_OBJECT
  public:
    explicit FocusBar(AppState& state, QWidget* parent = nullptr);

    QLabel* trail() const { return trail_; }
    QComboBox* depthPicker() const { return depth_; }
    QPushButton* showAllButton() const { return showAll_; }
    QPushButton* saveViewButton() const { return saveView_; }

  signals:
    // The user asked to save the focus as a view; the window asks for its name.
    void saveViewRequested();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void showFocus();

    AppState& state_;
    QLabel* trail_ = nullptr;
    QComboBox* depth_ = nullptr;
    QPushButton* showAll_ = nullptr;
    QPushButton* saveView_ = nullptr;
};

} // namespace ketterly
