#pragma once

// The Changes panel beside the detail pane while the document is compared with another version
// (File › Compare With...): which sources are compared (old → new), a Swap button that exchanges
// them, End Comparison (Escape), and every change by --diff's rules: the tables added, removed and
// changed, and under a changed table its columns, primary key, foreign keys and indexes. Choosing an
// entry selects its table and brings it into view (a removed table has no node: nothing to show).

#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;
class QShortcut;

namespace ketterly {

class AppState;

class ChangesPanel : public QWidget {
    Q_OBJECT
  public:
    static constexpr int idealWidth = 280;
    // The table an entry is about (Qt::UserRole + this), and whether the new side has it.
    static constexpr int tableNameRole = Qt::UserRole + 1;

    explicit ChangesPanel(AppState& state, QWidget* parent = nullptr);

    QLabel* sidesLabel() const { return sides_; }
    QListWidget* list() const { return list_; }
    QPushButton* swapButton() const { return swap_; }
    QPushButton* endButton() const { return end_; }
    QSize sizeHint() const override { return {idealWidth, 400}; }

  signals:
    // An entry was chosen and its table selected: the window brings it into view.
    void tableChosen();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void showComparison();
    void choose(int row);
    void enableEscape();

    AppState& state_;
    QLabel* title_ = nullptr;
    QLabel* sides_ = nullptr;
    QListWidget* list_ = nullptr;
    QPushButton* swap_ = nullptr;
    QPushButton* end_ = nullptr;
    QShortcut* escape_ = nullptr;
    bool filling_ = false;
};

} // namespace ketterly
