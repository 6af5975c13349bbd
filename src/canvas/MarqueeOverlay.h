#pragma once

// Marquee zoom's overlay over the canvas. While the mode is on, a light veil and a hint card wait
// for a drag; the drag draws the marquee: a translucent gradient rectangle with a marching dashed
// border, pulsing corner handles and its size, orange to red while it is too small to zoom. When
// the mode ends after a drag, the overlay fades out with the marquee as it was.

// moc cannot parse the standard library's concepts; it needs none of these declarations.
#ifndef Q_MOC_RUN
#include "model/DatabaseSchema.h"
#endif

#include <QLinearGradient>
#include <QObject>
#include <QPainter>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>
#include <optional>

class QVariantAnimation;

namespace ketterly::canvas {

enum class Corner { topLeft, topRight, bottomLeft, bottomRight };
inline constexpr Corner allCorners[] = {Corner::topLeft, Corner::topRight, Corner::bottomLeft,
                                        Corner::bottomRight};

// The rectangle spanned by two points.
QRectF marqueeRect(QPointF a, QPointF b);
// Wider and taller than 20 points: a marquee that zooms.
bool isValidMarquee(const QRectF& rect);
// "W × H" (truncated) when the rectangle is wider than 60 and taller than 40, else nothing.
std::optional<QString> marqueeSizeLabel(const QRectF& rect);

// Paints the marquee between start and end (view points).
void paintMarqueeSelection(QPainter& painter, QPointF start, QPointF end, Appearance appearance,
                           double dashPhase, double pulseScale);

// Three concentric circles: a blurred 16-point glow, a 10-point disc, a 4-point white dot.
void paintCornerHandle(QPainter& painter, QPointF centre, const QLinearGradient& gradient, double scale);

// The card shown while marquee mode waits for a drag.
void paintMarqueeHint(QPainter& painter, const QRectF& canvas, Appearance appearance);

// The mode, the marquee being drawn and the animations of both.
class MarqueeOverlay : public QObject {
    Q_OBJECT
  public:
    explicit MarqueeOverlay(QObject* parent = nullptr);

    bool isActive() const { return active_; }
    // Turns the mode on or off; either way any marquee goes at once.
    void setActive(bool active);
    // Ends the mode, the overlay fading out with the marquee as it was.
    void fadeOut();
    // A marquee is being drawn.
    bool isDrawing() const { return drawing_; }
    // The marquee reaches `end` (view points); the first call of a drag starts it at `start`.
    void drawTo(QPointF start, QPointF end);
    // The marquee as drawn, also while it fades out.
    std::optional<QRectF> rect() const;

    // On, or fading out after the mode ended.
    bool isShown() const;
    void paint(QPainter& painter, const QRect& canvas, Appearance appearance) const;

  signals:
    // The overlay looks different: the canvas repaints.
    void changed();

  private:
    void runLoops(bool run);

    bool active_ = false;
    bool drawing_ = false;
    std::optional<QPointF> start_;
    std::optional<QPointF> end_;

    // The veil, the fade, the marching dashes and the pulsing corners.
    double veil_ = 0;
    QVariantAnimation* veilAnimation_ = nullptr;
    double opacity_ = 1;
    QVariantAnimation* fadeAnimation_ = nullptr;
    double dashPhase_ = 0;
    QVariantAnimation* dashAnimation_ = nullptr;
    double pulseScale_ = 1;
    QVariantAnimation* pulseAnimation_ = nullptr;
};

} // namespace ketterly::canvas
