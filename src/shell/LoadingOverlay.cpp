#include "shell/LoadingOverlay.h"

#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "ui/Spinner.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <cmath>

namespace ketterly {

namespace {

constexpr double textSize = 14;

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
        const double step = std::floor(value.toDouble() * ui::Spinner::spokeCount);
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

    // The indicator, the spinner of the data browser drawn larger, in the primary colour.
    const QPointF centre(panel.center().x(), panel.top() + panelPadding + indicatorSize / 2);
    ui::paintSpinner(painter, centre, indicatorSize / 2, static_cast<int>(angle_),
                     ui::primaryTextColor(appearance));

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
