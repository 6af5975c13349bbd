/*
 * Draws a translucent veil over its parent with a centred panel, and keeps it sized to the parent
 * through an event filter. A one-second looping animation turns the spinner. setLoading shows or
 * hides the veil and takes the keyboard focus, so Escape reaches keyPressEvent. panelRect sizes
 * the panel from its contents, while textArea, progressHeight and placeCancelButton stack the
 * text, the bar with its words and the button in the same order. Any change in whether a progress
 * exists must therefore re-place the button.
 */
#include "shell/LoadingOverlay.h"

#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "ui/Spinner.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVariantAnimation>
#include <cmath>

namespace ketterly {

namespace {

constexpr double textSize = 14;
constexpr double progressTextSize = 12;
constexpr int progressSpacing = 8;

} // namespace

LoadingOverlay::LoadingOverlay(QWidget* parent) : QWidget(parent) {
    // No background is painted before paintEvent, so the 30 % black lets the window show through.
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    // Starts hidden so that the first setLoading(true) is not taken for the state it already has.
    hide();
    spin_ = new QVariantAnimation(this);
    spin_->setStartValue(0.0);
    spin_->setEndValue(1.0);
    spin_->setDuration(1000);
    spin_->setLoopCount(-1);
    connect(spin_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // The looping 0-to-1 value becomes a spoke index. Only a new index repaints and counts a
        // turn, so the overlay repaints once per spoke rather than on every animation frame. With
        // 8 spokes, 0.55 would give floor(4.4) = 4.
        const double step = std::floor(value.toDouble() * ui::Spinner::spokeCount);
        if (step != angle_) {
            angle_ = step;
            ++turns_;
            update();
        }
    });
    // The parent is dereferenced here and must not be null; its resizes reach eventFilter.
    parent->installEventFilter(this);
    cancel_ = new QPushButton(tr("Cancel"), this);
    cancel_->setFocusPolicy(Qt::NoFocus); // the veil keeps the focus, so Escape reaches it
    connect(cancel_, &QPushButton::clicked, this, &LoadingOverlay::cancelRequested);
    placeCancelButton();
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
        // Raised over its parent's other children so that the veil lies on top of them.
        raise();
        show();
        setFocus(Qt::OtherFocusReason);
        spin_->start();
    } else {
        spin_->stop();
        hide();
        // Dropping the progress means the next load starts without a bar until it reports one.
        progress_.reset();
    }
}

void LoadingOverlay::setProgress(const Progress& progress) {
    if (progress == progress_)
        return;
    progress_ = progress;
    // Whether a progress exists changes progressHeight, so the button moves down or up.
    placeCancelButton();
    update();
}

QString LoadingOverlay::progressText() const {
    if (!progress_)
        return {};
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator); // "12,000"
    const auto count = [&](std::uint64_t value) { return locale.toString(static_cast<qulonglong>(value)); };
    switch (progress_->phase) {
    case LoadPhase::running:
        return tr("%1 of %2")
            .arg(locale.formattedDataSize(static_cast<qint64>(progress_->done), 1, QLocale::DataSizeSIFormat),
                 locale.formattedDataSize(static_cast<qint64>(progress_->total), 1,
                                          QLocale::DataSizeSIFormat));
    case LoadPhase::readingTables:
        return tr("Reading tables %1 of %2").arg(count(progress_->done), count(progress_->total));
    case LoadPhase::layingOut:
        return tr("Laying out");
    case LoadPhase::routing:
        return tr("Routing");
    }
    return {};
}

// The bar and its words under the text, when there is a progress.
double LoadingOverlay::progressHeight() const {
    if (!progress_)
        return 0;
    return progressSpacing + progressBarHeight + progressSpacing +
           QFontMetricsF(ui::systemFont(progressTextSize)).height();
}

void LoadingOverlay::placeCancelButton() {
    const QSize size = cancel_->sizeHint();
    const QRectF text = textArea();
    // Centred on the text, with its top one panelSpacing below the progress, the same stack that
    // panelRect counts.
    cancel_->setGeometry(qRound(text.center().x() - size.width() / 2.0),
                         qRound(text.bottom() + progressHeight() + panelSpacing), size.width(),
                         size.height());
}

void LoadingOverlay::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Escape is consumed here; any other key goes on to QWidget.
        emit cancelRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

void LoadingOverlay::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeCancelButton();
}

QRectF LoadingOverlay::panelRect() const {
    const QFontMetricsF metrics(ui::systemFont(textSize, QFont::Medium));
    // With text 200 wide, no progress and a button 80 wide, max(30, 200, 0, 80) = 200, so the
    // panel is 264 wide. The button counts only once it exists.
    const double contentWidth =
        std::max({indicatorSize, metrics.horizontalAdvance(text()), progress_ ? progressWidth : 0.0,
                  static_cast<double>(cancel_ ? cancel_->sizeHint().width() : 0)});
    const double contentHeight = indicatorSize + panelSpacing + metrics.height() + progressHeight() +
                                 panelSpacing + (cancel_ ? cancel_->sizeHint().height() : 0);
    const QSizeF size(contentWidth + 2 * panelPadding, contentHeight + 2 * panelPadding);
    return {QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size};
}

QRectF LoadingOverlay::textArea() const {
    const QRectF panel = panelRect();
    // The text starts 78 points below the panel's top (32 + 30 + 16) and spans the panel's width,
    // so AlignHCenter centres it.
    const double textTop = panel.top() + panelPadding + indicatorSize + panelSpacing;
    return {panel.left(), textTop, panel.width(),
            QFontMetricsF(ui::systemFont(textSize, QFont::Medium)).height()};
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

    if (progress_) {
        const QRectF words = textArea();
        const QRectF track(panel.center().x() - progressWidth / 2, words.bottom() + progressSpacing,
                           progressWidth, progressBarHeight);
        // Laying out and routing come after every table is read: the bar stays full for them.
        const double fraction = progress_->total
                                    ? std::min(1.0, double(progress_->done) / double(progress_->total))
                                    : (progress_->phase == LoadPhase::running ? 0.0 : 1.0);
        painter.setPen(Qt::NoPen);
        QColor trackColour = ui::secondaryTextColor(appearance);
        trackColour.setAlphaF(0.25);
        painter.setBrush(trackColour);
        painter.drawRoundedRect(track, progressBarHeight / 2, progressBarHeight / 2);
        painter.setBrush(ui::accentColor(appearance));
        painter.drawRoundedRect(QRectF(track.topLeft(), QSizeF(track.width() * fraction, track.height())),
                                progressBarHeight / 2, progressBarHeight / 2);
        painter.setFont(ui::systemFont(progressTextSize));
        painter.setPen(ui::secondaryTextColor(appearance));
        painter.drawText(QRectF(panel.left(), track.bottom() + progressSpacing, panel.width(),
                                QFontMetricsF(ui::systemFont(progressTextSize)).height()),
                         Qt::AlignHCenter | Qt::AlignTop, progressText());
    }
}

bool LoadingOverlay::eventFilter(QObject* watched, QEvent* event) {
    // Only while visible, since setLoading sizes the overlay when it shows. The base result is
    // returned, so the parent still gets its resize.
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

} // namespace ketterly
