#pragma once

// The indeterminate progress indicator: twelve spokes round a centre in the secondary text colour,
// fading behind the brightest one as it steps round, twelve steps a second. It turns only while it
// is visible, so a hidden one costs nothing.

#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace ketterly::ui {

class Spinner : public QWidget {
  public:
    static constexpr int spokeCount = 12;
    static constexpr int stepMs = 1000 / spokeCount;

    // A square of `side` points.
    explicit Spinner(int side, QWidget* parent = nullptr);

    bool isSpinning() const { return timer_.isActive(); }
    // The spoke drawn brightest, from 0 (straight up) clockwise.
    int phase() const { return phase_; }
    // The timer's tick: the brightest spoke moves on by one.
    void step();

    QSize sizeHint() const override;

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    int side_;
    int phase_ = 0;
    QTimer timer_;
};

// The spinner's picture: its spokes round `centre`, the one at `phase` brightest, in `color`.
void paintSpinner(QPainter& painter, QPointF centre, double radius, int phase, const QColor& color);

} // namespace ketterly::ui
