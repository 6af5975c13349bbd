#include "shell/LoadingOverlay.h"

#include "ui/Fonts.h"
#include "ui/Palette.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <cmath>

namespace ketterly {

namespace {

constexpr double textSize = 14;
constexpr int segments = 12; // the indicator's spokes

} // namespace

LoadingOverlay::LoadingOverlay(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    hide();
    spin_ = new QVariantAnimation(this);
    spin_->setStartValue(0.0);
    spin_->setEndValue(1.0);
    spin_->setDuration(1000);
    spin_->setLoopCount(-1);
    connect(spin_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const double step = std::floor(value.toDouble() * segments);
        if (step != angle_) {
            angle_ = step;
            ++turns_;
            update();
        }
    });
    parent->installEventFilter(this);
}

LoadingOverlay::~LoadingOverlay() = default;

QString LoadingOverlay::text() const {
    return tr("Loading database schema...");
}

void LoadingOverlay::setLoading(bool loading) {
    if (loading == isVisible())
        return;
    if (loading) {
        setGeometry(parentWidget()->rect());
        turns_ = 0;
        raise();
        show();
        setFocus(Qt::OtherFocusReason);
        spin_->start();
    } else {
        spin_->stop();
        hide();
    }
}

QRectF LoadingOverlay::panelRect() const {
    const QFontMetricsF metrics(ui::systemFont(textSize, QFont::Medium));
    const double contentWidth = std::max(indicatorSize, metrics.horizontalAdvance(text()));
    const double contentHeight = indicatorSize + panelSpacing + metrics.height();
    const QSizeF size(contentWidth + 2 * panelPadding, contentHeight + 2 * panelPadding);
    return {QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size};
}

QRectF LoadingOverlay::textArea() const {
    const QRectF panel = panelRect();
    const double textTop = panel.top() + panelPadding + indicatorSize + panelSpacing;
    return {panel.left(), textTop, panel.width(), panel.bottom() - panelPadding - textTop};
}

void LoadingOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor(0, 0, 0, qRound(0.3 * 255)));

    const Appearance appearance = ui::appearanceOf(palette());
    const QRectF panel = panelRect();
    QPainterPath shape;
    shape.addRoundedRect(panel, panelRadius, panelRadius);
    painter.fillPath(shape, ui::materialColor(appearance));

    // The indicator: spokes fading behind the one in front, which steps round.
    const QPointF centre(panel.center().x(), panel.top() + panelPadding + indicatorSize / 2);
    const double outer = indicatorSize / 2, inner = outer * 0.5;
    for (int i = 0; i < segments; ++i) {
        const double fade = std::fmod(i - angle_ + segments, segments) / segments; // 0 in front
        const double theta = (i * 2 * M_PI) / segments - M_PI / 2;
        QColor spoke = ui::primaryTextColor(appearance);
        spoke.setAlphaF(static_cast<float>(0.85 * (1.0 - fade * 0.8)));
        painter.setPen(QPen(spoke, indicatorSize / 10, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(centre + QPointF(std::cos(theta) * inner, std::sin(theta) * inner),
                         centre + QPointF(std::cos(theta) * outer, std::sin(theta) * outer));
    }

    // In the appearance's primary text colour: white text would vanish on the light material.
    painter.setFont(ui::systemFont(textSize, QFont::Medium));
    painter.setPen(ui::primaryTextColor(appearance));
    painter.drawText(textArea(), Qt::AlignHCenter | Qt::AlignTop, text());
}

bool LoadingOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

} // namespace ketterly
