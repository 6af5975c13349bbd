#pragma once

// The veil over the whole window while a document loads: black at 30 % with a panel holding a
// turning progress indicator and "Loading database schema...". It covers its parent, takes the
// pointer away from what lies under it, and turns on the UI thread, so it shows at once whether
// the window stays responsive.

#include <QWidget>

class QVariantAnimation;

namespace ketterly {

class LoadingOverlay : public QWidget {
    Q_OBJECT
  public:
    static constexpr double indicatorSize = 30; // the platform's 20, drawn at 1.5 times
    static constexpr int panelPadding = 32;
    static constexpr int panelSpacing = 16;
    static constexpr double panelRadius = 16;

    explicit LoadingOverlay(QWidget* parent);
    ~LoadingOverlay() override;

    // Shows the overlay over its whole parent, or hides it.
    void setLoading(bool loading);
    // How many steps the indicator has turned since the overlay last appeared.
    int turns() const { return turns_; }
    QString text() const;
    QRectF panelRect() const;
    // Where the text goes on the panel, under the indicator.
    QRectF textArea() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QVariantAnimation* spin_ = nullptr;
    double angle_ = 0;
    int turns_ = 0;
};

} // namespace ketterly
