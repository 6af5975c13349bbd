#include "shell/WelcomeView.h"

#include "drawing/SoftShadow.h"
#include "model/DatabaseSchema.h"
#include "ui/Animation.h"
#include "ui/Fonts.h"
#include "ui/Icons.h"
#include "ui/Palette.h"
#include "ui/SchemaTexts.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadialGradient>
#include <QRegion>
#include <QScrollArea>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>
#include <string_view>

namespace ketterly {

namespace {

// The main block and its stacks.
constexpr int mainPadding = 48;
constexpr int mainSpacing = 32;
constexpr int actionSpacing = 20;
// When the window is too short for all of it, the block's padding above and below gives way
// first, down to none: the full sizes still fit a window 800 tall. Below that the spacings of the
// main block and the action block and the emblem shrink together down to these, before the block
// scrolls: an 800 × 600 screen holds everything.
constexpr int compactMainSpacing = 12;
constexpr int compactActionSpacing = 10;
constexpr int compactEmblemSize = 96;

constexpr double emblemSize = 160;
constexpr double emblemSquare = 100;
constexpr double emblemCornerRadius = 24;
constexpr double emblemSymbol = 44;

constexpr double dropZoneWidth = 300;
constexpr double dropZoneHeight = 120;
constexpr double dropZoneCornerRadius = 16;
constexpr double dropZoneSymbol = 36;
constexpr double targetedSymbolScale = 1.2;

constexpr int buttonLabelWidth = 130;
constexpr int buttonLabelHeight = 70;
// The bordered bezel around the framed label.
constexpr int buttonBezel = 4;

// Sizes in the views' points: whole pixels of the layout.
int ceilPixels(double size) {
    return static_cast<int>(std::ceil(size - 1e-9));
}

QColor mix(const QColor& from, const QColor& to, double t) {
    const auto lerp = [t](float a, float b) { return a + static_cast<float>(t) * (b - a); };
    return QColor::fromRgbF(lerp(from.redF(), to.redF()), lerp(from.greenF(), to.greenF()),
                            lerp(from.blueF(), to.blueF()), lerp(from.alphaF(), to.alphaF()));
}

// A rounded rectangle with continuous ("squircle") corners: each corner's curvature grows
// smoothly from the straight edges instead of starting abruptly as a circular arc does, so the
// rounding reaches about 1.53 radii along each edge. The radius is limited to what the rectangle
// can hold.
QPainterPath continuousRoundedRect(const QRectF& rect, double radius) {
    constexpr double reach = 1.52866483;
    const double r = std::max(0.0, std::min(radius, std::min(rect.width(), rect.height()) / 2 / reach));
    QPainterPath path;
    if (r <= 0) {
        path.addRect(rect);
        return path;
    }
    // One corner in its own frame: `along` is the distance back from the corner along the edge
    // that arrives at it, `across` the distance on along the edge that leaves it, in radii.
    struct Point {
        double along, across;
    };
    // clang-format off
    static constexpr Point corner[] = {
        {1.52866483, 0},
        {1.08849323, 0}, {0.86840689, 0}, {0.66993427, 0.06549600},
        {0.63149399, 0.07491176},
        {0.37282392, 0.16905899}, {0.16906013, 0.37282401}, {0.07491176, 0.63149399},
        {0.06549600, 0.66993427},
        {0, 0.86840689}, {0, 1.08849323}, {0, 1.52866483},
    };
    // clang-format on
    struct Frame {
        QPointF corner, arriving, leaving;
    };
    // Clockwise from the top-right corner.
    const Frame frames[] = {
        {rect.topRight(), {1, 0}, {0, 1}},
        {rect.bottomRight(), {0, 1}, {-1, 0}},
        {rect.bottomLeft(), {-1, 0}, {0, -1}},
        {rect.topLeft(), {0, -1}, {1, 0}},
    };
    for (const Frame& frame : frames) {
        const auto at = [&](const Point& p) {
            return frame.corner - frame.arriving * (p.along * r) + frame.leaving * (p.across * r);
        };
        if (path.isEmpty())
            path.moveTo(at(corner[0]));
        else
            path.lineTo(at(corner[0]));
        path.cubicTo(at(corner[1]), at(corner[2]), at(corner[3]));
        path.lineTo(at(corner[4]));
        path.cubicTo(at(corner[5]), at(corner[6]), at(corner[7]));
        path.lineTo(at(corner[8]));
        path.cubicTo(at(corner[9]), at(corner[10]), at(corner[11]));
    }
    path.closeSubpath();
    return path;
}

// A pen for a dashed outline: Qt counts dashes in line widths, and its default square caps
// would lengthen every dash.
QPen dashedPen(const QColor& color, double width, double on, double off) {
    QPen pen(color, width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setDashPattern({on / width, off / width});
    return pen;
}

// A radial glow: `color` at `opacity` in the centre fading to nothing at `endRadius`, painted in
// the circle of that radius.
void paintGlow(QPainter& painter, QPointF centre, const QColor& color, double opacity, double startRadius,
               double endRadius) {
    QRadialGradient gradient(centre, endRadius);
    gradient.setColorAt(0, ui::withOpacity(color, opacity));
    gradient.setColorAt(startRadius / endRadius, ui::withOpacity(color, opacity));
    gradient.setColorAt(1, ui::withOpacity(color, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(centre, endRadius, endRadius);
}

} // namespace

namespace welcome {

// The main block: a stack of child widgets with the emblem painted behind them, so that the
// emblem's shadow may reach past the emblem's own frame into the spacing below it.
class MainBlock : public QWidget {
  public:
    explicit MainBlock(QWidget* parent) : QWidget(parent) {
        emblem_ = new QWidget(this);
        setEmblemSide(static_cast<int>(emblemSize));
    }

    QWidget* emblem() const { return emblem_; }

    // The emblem's frame; everything of the emblem scales with it.
    int emblemSide() const { return emblem_->width(); }
    void setEmblemSide(int side) {
        emblem_->setFixedSize(side, side);
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(QRectF(emblem_->geometry()).center());
        painter.scale(emblemSide() / emblemSize, emblemSide() / emblemSize);
        paintEmblem(painter);
    }

  private:
    // The emblem about the origin at its full size.
    void paintEmblem(QPainter& painter) {
        const Appearance appearance = ui::appearanceOf(this);
        const bool dark = ui::isDark(appearance);
        const QColor accent = ui::accentColor(appearance);

        paintGlow(painter, {0, 0}, accent, 0.3, 30, emblemSize / 2);

        const QRectF square(-emblemSquare / 2, -emblemSquare / 2, emblemSquare, emblemSquare);
        canvas::paintSoftShadow(painter, square.translated(0, 10), emblemCornerRadius, 20,
                                ui::withOpacity(Qt::black, 0.2), square);
        QLinearGradient fill(square.topLeft(), square.bottomRight());
        fill.setColorAt(0, ui::grey(dark ? 0.25 : 1.0));
        fill.setColorAt(1, ui::grey(dark ? 0.18 : 0.95));
        painter.fillPath(continuousRoundedRect(square, emblemCornerRadius), fill);

        // The symbol's image has as many pixels as it covers on the device.
        const double scale = std::sqrt(std::abs(painter.deviceTransform().determinant()));
        const int pixels = ceilPixels(emblemSymbol * scale);
        const QColor purple = ui::namedColor(ui::NamedColor::purple, appearance);
        if (symbol_.isNull() || symbol_.width() != pixels || symbolAccent_ != accent ||
            symbolPurple_ != purple) {
            symbol_ = ui::gradientSymbol("tablecells.badge.ellipsis", QSize(pixels, pixels), accent, purple);
            symbolAccent_ = accent;
            symbolPurple_ = purple;
        }
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(-emblemSymbol / 2, -emblemSymbol / 2, emblemSymbol, emblemSymbol), symbol_);
    }

    QWidget* emblem_ = nullptr;
    QImage symbol_;
    QColor symbolAccent_, symbolPurple_;
};

// The picture of the drop target; the whole screen is the target.
class DropZone : public QWidget {
  public:
    explicit DropZone(QWidget* parent) : QWidget(parent) {
        setFixedSize(static_cast<int>(dropZoneWidth), static_cast<int>(dropZoneHeight));
        setAccessibleName(title());
        setAccessibleDescription(subtitle());
    }

    void setProgress(double progress) {
        progress_ = progress;
        update();
    }

    static QString title() { return WelcomeView::tr("Drop here"); }
    static QString subtitle() { return WelcomeView::tr("SQLite database or Models folder"); }

  protected:
    void paintEvent(QPaintEvent*) override {
        const double p = progress_;
        const Appearance appearance = ui::appearanceOf(this);
        const QColor accent = ui::accentColor(appearance);
        const QColor secondary = ui::secondaryTextColor(appearance);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);

        const QRectF box(0, 0, dropZoneWidth, dropZoneHeight);
        if (p > 0)
            painter.fillPath(continuousRoundedRect(box, dropZoneCornerRadius),
                             ui::withOpacity(accent, 0.1 * p));
        // Stroked inside the edge: the line's centre runs half its width in.
        constexpr double line = 2;
        painter.strokePath(continuousRoundedRect(box.adjusted(line / 2, line / 2, -line / 2, -line / 2),
                                                 dropZoneCornerRadius - line / 2),
                           dashedPen(mix(ui::withOpacity(secondary, 0.3), accent, p), line, 8, 4));

        // The content: the symbol, 12, then the two lines 4 apart, centred as one stack.
        const QFont titleFont = ui::systemFont(14, QFont::Medium);
        const QFont subtitleFont = ui::systemFont(11);
        const double titleHeight = QFontMetricsF(titleFont).height();
        const double subtitleHeight = QFontMetricsF(subtitleFont).height();
        const double stack = dropZoneSymbol + 12 + titleHeight + 4 + subtitleHeight;
        const double top = (dropZoneHeight - stack) / 2;

        const double side = dropZoneSymbol * (1 + (targetedSymbolScale - 1) * p);
        const QRectF symbol(box.center().x() - side / 2, top + dropZoneSymbol / 2 - side / 2, side, side);
        if (p < 1) {
            painter.setOpacity(1 - p);
            ui::drawSymbol(painter, "arrow.down.doc", symbol, secondary);
        }
        if (p > 0) {
            painter.setOpacity(p);
            ui::drawSymbol(painter, "arrow.down.circle.fill", symbol, accent);
        }
        painter.setOpacity(1);

        const double titleTop = top + dropZoneSymbol + 12;
        painter.setFont(titleFont);
        painter.setPen(mix(secondary, accent, p));
        painter.drawText(QRectF(0, titleTop, dropZoneWidth, titleHeight), Qt::AlignCenter, title());
        painter.setFont(subtitleFont);
        painter.setPen(ui::withOpacity(secondary, 0.8));
        painter.drawText(QRectF(0, titleTop + titleHeight + 4, dropZoneWidth, subtitleHeight),
                         Qt::AlignCenter, subtitle());
    }

  private:
    double progress_ = 0;
};

// A bordered button in the platform's style whose label is a symbol at 20 points above a line of
// 12-point medium text, the label framed 130 × 70.
class OpenButton : public QPushButton {
  public:
    OpenButton(const QString& text, std::string_view symbol, const QString& help, QWidget* parent)
        : QPushButton(text, parent), symbol_(symbol) {
        setToolTip(help);
        setFont(ui::systemFont(12, QFont::Medium));
        setFixedSize(buttonLabelWidth + 2 * buttonBezel, buttonLabelHeight + 2 * buttonBezel);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        // The bezel and focus frame as the style draws them, without the style's own label.
        QStyleOptionButton option;
        initStyleOption(&option);
        option.text.clear();
        option.icon = QIcon();
        painter.drawControl(QStyle::CE_PushButton, option);

        const Appearance appearance = ui::appearanceOf(this);
        const QColor colour =
            isEnabled() ? ui::primaryTextColor(appearance) : ui::tertiaryTextColor(appearance);
        const QFontMetricsF metrics(font());
        constexpr double symbolSide = 20, spacing = 6;
        const double stack = symbolSide + spacing + metrics.height();
        const QRectF label = QRectF(rect()).adjusted(buttonBezel, buttonBezel, -buttonBezel, -buttonBezel);
        // A pressed bezel moves its label as the style moves its own.
        const QPointF shift =
            isDown() ? QPointF(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                               style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this))
                     : QPointF();
        const double top = label.top() + (label.height() - stack) / 2 + shift.y();
        const double centreX = label.center().x() + shift.x();

        painter.setRenderHint(QPainter::Antialiasing);
        ui::drawSymbol(painter, symbol_, QRectF(centreX - symbolSide / 2, top, symbolSide, symbolSide),
                       colour);
        painter.setPen(colour);
        painter.setFont(font());
        painter.drawText(
            QRectF(label.left() + shift.x(), top + symbolSide + spacing, label.width(), metrics.height()),
            Qt::AlignCenter, text());
    }

    void keyPressEvent(QKeyEvent* event) override {
        // Outside a dialog a push button only answers Space; Enter should press it too.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            event->modifiers() == Qt::NoModifier) {
            animateClick();
            return;
        }
        QPushButton::keyPressEvent(event);
    }

  private:
    std::string_view symbol_;
};

// A supported input: a symbol at 8 points and a monospaced text on a tinted rounded background.
class Chip : public QWidget {
  public:
    Chip(const QString& text, std::string_view symbol, bool model, QWidget* parent)
        : QWidget(parent), text_(text), symbol_(symbol), model_(model) {
        setAccessibleName(text);
        const QFontMetricsF metrics(font_);
        setFixedSize(
            ceilPixels(paddingX + symbolSide + spacing + metrics.horizontalAdvance(text_) + paddingX),
            ceilPixels(paddingY + std::max(symbolSide, metrics.height()) + paddingY));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        const Appearance appearance = ui::appearanceOf(this);
        const QColor secondary = ui::secondaryTextColor(appearance);
        const QColor background =
            model_ ? ui::withOpacity(ui::namedColor(ui::NamedColor::orange, appearance), 0.15)
                   : ui::withOpacity(secondary, 0.1);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(continuousRoundedRect(QRectF(rect()), 4), background);
        const double middle = height() / 2.0;
        ui::drawSymbol(painter, symbol_, QRectF(paddingX, middle - symbolSide / 2, symbolSide, symbolSide),
                       secondary);
        painter.setFont(font_);
        painter.setPen(secondary);
        const double left = paddingX + symbolSide + spacing;
        painter.drawText(QRectF(left, 0, width() - left, height()), Qt::AlignLeft | Qt::AlignVCenter, text_);
    }

  private:
    static constexpr double paddingX = 8, paddingY = 4, symbolSide = 8, spacing = 3;
    QString text_;
    std::string_view symbol_;
    bool model_;
    QFont font_ = ui::monospacedFont(10, QFont::Medium);
};

// A legend item's swatch: a circle in the colour's fill outlined in its header colour.
class Swatch : public QWidget {
  public:
    Swatch(TableColor colour, QWidget* parent) : QWidget(parent), colour_(colour) { setFixedSize(12, 12); }

  protected:
    void paintEvent(QPaintEvent*) override {
        const Appearance appearance = ui::appearanceOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(ui::tableHeaderColor(colour_, appearance), 1));
        painter.setBrush(ui::tableFillColor(colour_, appearance));
        painter.drawEllipse(QRectF(0.5, 0.5, 11, 11));
    }

  private:
    TableColor colour_;
};

// The footer's solid grey background under the legend.
class Footer : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), ui::grey(ui::isDark(ui::appearanceOf(this)) ? 0.1 : 0.95));
    }
};

// The dashed outline over the whole screen, shown while a drag is over it.
class TargetOutline : public QWidget {
  public:
    explicit TargetOutline(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

    void setProgress(double progress) {
        progress_ = progress;
        // Only the band of the outline: the screen under the rest need not be painted again.
        const QRect inner = rect().adjusted(int(line), int(line), -int(line), -int(line));
        update(QRegion(rect()).subtracted(QRegion(inner)));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        if (progress_ <= 0)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor colour = ui::withOpacity(ui::accentColor(ui::appearanceOf(this)), progress_);
        painter.setPen(dashedPen(colour, line, 10, 5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2));
    }

  private:
    static constexpr double line = 4;
    double progress_ = 0;
};

} // namespace welcome

WelcomeView::WelcomeView(QWidget* parent) : QWidget(parent) {
    setAcceptDrops(true);
    setAttribute(Qt::WA_OpaquePaintEvent);

    // The main block scrolls only when the window is too short for it even with its compact
    // spacing; otherwise the flexible space above and below centres it.
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* content = new QWidget;
    auto* centring = new QVBoxLayout(content);
    centring->setContentsMargins(0, 0, 0, 0);
    centring->setSpacing(0);
    centring->addStretch(1);
    mainBlock_ = new welcome::MainBlock(content);
    centring->addWidget(mainBlock_, 0, Qt::AlignHCenter);
    centring->addStretch(1);
    scroll->setWidget(content);
    content->setAutoFillBackground(false); // setWidget turns it on

    mainLayout_ = new QVBoxLayout(mainBlock_);
    mainLayout_->setContentsMargins(mainPadding, mainPadding, mainPadding, mainPadding);
    mainLayout_->setSpacing(mainSpacing);
    mainLayout_->addWidget(mainBlock_->emblem(), 0, Qt::AlignHCenter);

    auto* titleBlock = new QVBoxLayout;
    titleBlock->setSpacing(12);
    titleBlock->addWidget(label(QStringLiteral("Ketterly"), // the program's name, the same in every language
                                ui::roundedFont(32, QFont::Bold), Tone::primary, mainBlock_),
                          0, Qt::AlignHCenter);
    const QString subtitleText = tr("Visualize your database schema with beautiful, color-coded diagrams");
    QLabel* subtitle = label(subtitleText, ui::systemFont(15), Tone::secondary, mainBlock_);
    subtitle->setWordWrap(true);
    subtitle->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // At most 400 wide, wrapping; its height is fixed for that width, which keeps the stacks
    // free of height-for-width.
    subtitle->setFixedWidth(
        std::min(400, ceilPixels(QFontMetricsF(subtitle->font()).horizontalAdvance(subtitleText)) + 1));
    subtitle->setFixedHeight(subtitle->heightForWidth(subtitle->width()));
    titleBlock->addWidget(subtitle, 0, Qt::AlignHCenter);
    mainLayout_->addLayout(titleBlock);

    mainLayout_->addWidget(makeActionBlock(mainBlock_), 0, Qt::AlignHCenter);
    mainLayout_->addWidget(makeHints(mainBlock_), 0, Qt::AlignHCenter);

    footer_ = new welcome::Footer(this);
    footer_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* footerStack = new QVBoxLayout(footer_);
    footerStack->setContentsMargins(0, 20, 0, 20);
    footerStack->setSpacing(12);
    footerStack->addWidget(label(tr("Domain Color Classification").toUpper(),
                                 ui::systemFont(11, QFont::DemiBold), Tone::secondary, footer_),
                           0, Qt::AlignHCenter);
    auto* legend = new QHBoxLayout;
    legend->setSpacing(24);
    for (const TableColor colour : allTableColors) {
        auto* item = new QHBoxLayout;
        item->setSpacing(6);
        item->addWidget(new welcome::Swatch(colour, footer_), 0, Qt::AlignVCenter);
        item->addWidget(label(ui::classificationName(colour), ui::systemFont(11), Tone::secondary, footer_),
                        0, Qt::AlignVCenter);
        legend->addLayout(item);
    }
    footerStack->addLayout(legend);
    footerStack->setAlignment(legend, Qt::AlignHCenter);

    auto* screen = new QVBoxLayout(this);
    screen->setContentsMargins(0, 0, 0, 0);
    screen->setSpacing(0);
    screen->addWidget(scroll, 1);
    screen->addWidget(footer_);

    outline_ = new welcome::TargetOutline(this);
    outline_->raise();

    animation_ = new QVariantAnimation(this);
    animation_->setDuration(targetAnimationMs);
    animation_->setEasingCurve(ui::easeInOut());
    connect(animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setProgress(value.toDouble()); });

    refreshColours();
}

WelcomeView::~WelcomeView() = default;

QWidget* WelcomeView::dropZone() const {
    return dropZone_;
}

QWidget* WelcomeView::footer() const {
    return footer_;
}

QLabel* WelcomeView::label(const QString& text, const QFont& font, Tone tone, QWidget* parent) {
    auto* result = new QLabel(text, parent);
    result->setFont(font);
    result->setTextFormat(Qt::PlainText);
    labels_.emplace_back(result, tone);
    return result;
}

QWidget* WelcomeView::makeActionBlock(QWidget* parent) {
    auto* block = new QWidget(parent);
    actionLayout_ = new QVBoxLayout(block);
    actionLayout_->setContentsMargins(0, 0, 0, 0);
    actionLayout_->setSpacing(actionSpacing);

    dropZone_ = new welcome::DropZone(block);
    actionLayout_->addWidget(dropZone_, 0, Qt::AlignHCenter);
    actionLayout_->addWidget(label(tr("or"), ui::systemFont(13), Tone::secondary, block), 0,
                             Qt::AlignHCenter);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(16);
    auto* openFile =
        new welcome::OpenButton(tr("Open Database"), "cylinder.split.1x2",
                                tr("Open a SQLite database file (.db, .sqlite, .sqlite3, .store)"), block);
    auto* openFolder =
        new welcome::OpenButton(tr("Open Models Folder"), "swift",
                                tr("Open a folder containing Swift model files (@Model classes)"), block);
    connect(openFile, &QPushButton::clicked, this, &WelcomeView::openFileRequested);
    connect(openFolder, &QPushButton::clicked, this, &WelcomeView::openFolderRequested);
    openFile_ = openFile;
    openFolder_ = openFolder;
    buttons->addWidget(openFile);
    buttons->addWidget(openFolder);
    actionLayout_->addLayout(buttons);
    actionLayout_->setAlignment(buttons, Qt::AlignHCenter);
    return block;
}

QWidget* WelcomeView::makeHints(QWidget* parent) {
    auto* block = new QWidget(parent);
    auto* stack = new QVBoxLayout(block);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    const auto row = [&](const QString& title, const std::vector<std::pair<QString, std::string_view>>& chips,
                         bool model) {
        auto* line = new QHBoxLayout;
        line->setSpacing(12);
        line->addWidget(label(title, ui::systemFont(10, QFont::DemiBold), Tone::secondary, block), 0,
                        Qt::AlignVCenter);
        for (const auto& [text, symbol] : chips)
            line->addWidget(new welcome::Chip(text, symbol, model, block), 0, Qt::AlignVCenter);
        stack->addLayout(line);
        stack->setAlignment(line, Qt::AlignHCenter);
    };
    std::vector<std::pair<QString, std::string_view>> databases;
    for (const char* extension : {"db", "sqlite", "sqlite3", "store"})
        databases.emplace_back(QLatin1Char('.') + QLatin1String(extension), "cylinder.split.1x2");
    row(tr("Databases:"), databases, false);
    // The chips are what the files contain, written as in the files.
    row(tr("Swift Models:"),
        {{QStringLiteral("@Model"), "swift"}, {QStringLiteral("@Relationship"), "arrow.triangle.branch"}},
        true);
    return block;
}

void WelcomeView::refreshColours() {
    const Appearance appearance = ui::appearanceOf(palette());
    for (const auto& [label, tone] : labels_) {
        QPalette colours; // only the text colour is the label's own; the rest follows this screen
        colours.setColor(QPalette::WindowText, tone == Tone::primary ? ui::primaryTextColor(appearance)
                                                                     : ui::secondaryTextColor(appearance));
        label->setPalette(colours);
    }
}

void WelcomeView::paintEvent(QPaintEvent*) {
    const Appearance appearance = ui::appearanceOf(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), ui::isDark(appearance) ? Qt::black : Qt::white);
    const double w = width(), h = height();
    paintGlow(painter, {0.1 * w, 0.2 * h}, ui::tableFillColor(TableColor::pink, appearance), 0.15, 0, 200);
    paintGlow(painter, {0.9 * w, 0.3 * h}, ui::tableFillColor(TableColor::blue, appearance), 0.15, 0, 200);
    paintGlow(painter, {0.5 * w, 0.8 * h}, ui::tableFillColor(TableColor::green, appearance), 0.10, 0, 250);
}

void WelcomeView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    outline_->setGeometry(rect());
    fitMainBlock();
}

void WelcomeView::fitMainBlock() {
    // The block's height less its adjustable parts is what those parts must fit around; the
    // available height is what the footer leaves. The padding above and below goes first; then the
    // spacings and the emblem move together between their compact and their full sizes.
    const QMargins margins = mainLayout_->contentsMargins();
    const int adjustable = margins.top() + margins.bottom() + 3 * mainLayout_->spacing() +
                           2 * actionLayout_->spacing() + mainBlock_->emblemSide();
    const int fixed = mainBlock_->sizeHint().height() - adjustable;
    const int full = 3 * mainSpacing + 2 * actionSpacing + static_cast<int>(emblemSize);
    const int compact = 3 * compactMainSpacing + 2 * compactActionSpacing + compactEmblemSize;
    const int room = height() - footer_->sizeHint().height() - fixed;
    const int padding = std::clamp((room - full) / 2, 0, mainPadding);
    const double t = std::clamp(double(room - compact) / (full - compact), 0.0, 1.0);
    const auto between = [t](int small, int large) {
        return small + static_cast<int>(std::floor(t * (large - small) + 1e-9));
    };
    mainLayout_->setContentsMargins(mainPadding, padding, mainPadding, padding);
    mainLayout_->setSpacing(between(compactMainSpacing, mainSpacing));
    actionLayout_->setSpacing(between(compactActionSpacing, actionSpacing));
    const int emblem =
        between(compactEmblemSize / 2, static_cast<int>(emblemSize) / 2) * 2; // centred on a pixel
    if (emblem != mainBlock_->emblemSide())
        mainBlock_->setEmblemSide(emblem);
}

void WelcomeView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) {
        refreshColours();
        update();
    }
    QWidget::changeEvent(event);
}

namespace {

bool carriesUrls(const QDropEvent* event) {
    return event->mimeData() && event->mimeData()->hasUrls();
}

// A copy when the source offers one: the screen only reads what is dropped, and a move could let
// the source delete its file.
void acceptCopy(QDropEvent* event) {
    if (event->possibleActions() & Qt::CopyAction) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->acceptProposedAction();
    }
}

} // namespace

void WelcomeView::dragEnterEvent(QDragEnterEvent* event) {
    if (!carriesUrls(event)) {
        event->ignore();
        return;
    }
    acceptCopy(event);
    setTargeted(true);
}

void WelcomeView::dragMoveEvent(QDragMoveEvent* event) {
    if (carriesUrls(event))
        acceptCopy(event);
    else
        event->ignore();
}

void WelcomeView::dragLeaveEvent(QDragLeaveEvent* event) {
    setTargeted(false);
    event->accept();
}

void WelcomeView::dropEvent(QDropEvent* event) {
    setTargeted(false);
    const QList<QUrl> urls = event->mimeData() ? event->mimeData()->urls() : QList<QUrl>();
    if (urls.isEmpty()) {
        event->ignore();
        return;
    }
    acceptCopy(event);
    emit fileDropped(urls.first());
}

void WelcomeView::setTargeted(bool targeted) {
    if (targeted == targeted_)
        return;
    targeted_ = targeted;
    // From wherever the look is now, so a quick leave and enter turns smoothly back.
    animation_->stop();
    animation_->setStartValue(progress_);
    animation_->setEndValue(targeted ? 1.0 : 0.0);
    animation_->start();
}

void WelcomeView::setProgress(double progress) {
    progress_ = progress;
    dropZone_->setProgress(progress);
    outline_->setProgress(progress);
}

} // namespace ketterly
