#pragma once

// The veil over the whole window while a document loads: black at 30 % with a panel holding a
// turning progress indicator, "Loading database schema...", the load's progress once it has one
// (an SQL script: bytes run of its total, as a bar and in words) and a Cancel button. It covers its
// parent, takes the pointer away from what lies under it, and turns on the UI thread, so it shows at
// once whether the window stays responsive. Escape or the button asks for the load to be cancelled.

#include "model/LoadProgress.h"

#include <QWidget>
#include <cstdint>
#include <optional>
#include <utility>

class QPushButton;
class QVariantAnimation;

namespace ketterly {

class LoadingOverlay : public QWidget {
    Q_OBJECT
  public:
    static constexpr double indicatorSize = 30; // the platform's 20, drawn at 1.5 times
    static constexpr int panelPadding = 32;
    static constexpr int panelSpacing = 16;
    static constexpr double panelRadius = 16;
    static constexpr double progressWidth = 220;
    static constexpr double progressBarHeight = 4;
    using Progress = std::optional<LoadStatus>;

    explicit LoadingOverlay(QWidget* parent);
    ~LoadingOverlay() override;

    // Shows the overlay over its whole parent, or hides it.
    void setLoading(bool loading);
    // The load's progress; absent hides the bar and its words.
    void setProgress(const Progress& progress);
    const Progress& progress() const { return progress_; }
    // "12.3 MB of 40.0 MB" while a script runs, "Reading tables 12,000 of 30,000", "Laying out",
    // "Routing"; empty without a progress.
    QString progressText() const;
    QPushButton* cancelButton() const { return cancel_; }
    // How many steps the indicator has turned since the overlay last appeared.
    int turns() const { return turns_; }
    QString text() const;
    QRectF panelRect() const;
    // Where the text goes on the panel, under the indicator.
    QRectF textArea() const;

  signals:
    void cancelRequested();

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    double progressHeight() const;
    void placeCancelButton();

    QVariantAnimation* spin_ = nullptr;
    double angle_ = 0;
    int turns_ = 0;
    Progress progress_;
    QPushButton* cancel_ = nullptr;
};

} // namespace ketterly
