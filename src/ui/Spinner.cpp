/*
 * A widget whose QTimer advances phase_ every stepMs and asks for a repaint. showEvent starts the
 * timer and hideEvent stops it. paintEvent hands the drawing to the free function paintSpinner, so
 * any painter can draw the same picture at a phase of its own choosing.
 */
#include "ui/Spinner.h"

#include "ui/Palette.h"

#include <QPainter>
#include <QtMath>

namespace ketterly::ui {

Spinner::Spinner(int side, QWidget* parent) : QWidget(parent), side_(side) {
    setFixedSize(side_, side_);
    timer_.setInterval(stepMs);
    connect(&timer_, &QTimer::timeout, this, &Spinner::step);
}

void Spinner::step() {
    // The modulo wraps the phase from 11 back to 0.
    phase_ = (phase_ + 1) % spokeCount;
    update();
}

QSize Spinner::sizeHint() const {
    return {side_, side_};
}

void Spinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    timer_.start();
}

void Spinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    timer_.stop();
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const double radius = side_ / 2.0;
    paintSpinner(painter, QPointF(radius, radius), radius, phase_, secondaryTextColor(appearanceOf(this)));
}

void paintSpinner(QPainter& painter, QPointF centre, double radius, int phase, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(centre);
    QPen pen(color, std::max(1.5, radius * 0.18), Qt::SolidLine, Qt::RoundCap);
    for (int spoke = 0; spoke < Spinner::spokeCount; ++spoke) {
        // The brightest spoke is the phase's; those behind it fade to a quarter.
        const int behind = (phase - spoke + Spinner::spokeCount) % Spinner::spokeCount;
        pen.setColor(withOpacity(color, 1.0 - 0.75 * behind / (Spinner::spokeCount - 1)));
        painter.setPen(pen);
        const double angle = qDegreesToRadians(360.0 * spoke / Spinner::spokeCount);
        // Angle 0 points straight up, through the negative cosine. Angles then run clockwise,
        // because y grows downward.
        const QPointF direction(std::sin(angle), -std::cos(angle));
        // Each spoke ends half a pen width short of the radius, so its round cap stays inside the
        // square.
        painter.drawLine(direction * radius * 0.5, direction * (radius - pen.widthF() / 2));
    }
    painter.restore();
}

} // namespace ketterly::ui
