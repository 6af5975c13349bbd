/*
 * Shows which document is open: a symbol, the document's name and, for sources that are not a
 * database, a note of their kind. refresh reads the name, the source type and the note from
 * AppState whenever the schema or the source type changes, then asks for a new layout and a
 * repaint. sizeHint and paintEvent use the same fonts, spacing and order of symbol, name and note,
 * so the hinted width matches what is painted. In the header, minimumSizeHint returns sizeHint, so
 * the widget does not get narrower than its text.
 */
#include "shell/SourceIndicator.h"

#include "app/AppState.h"
#include "ui/Fonts.h"
#include "ui/Icons.h"
#include "ui/Palette.h"

#include <QPainter>

namespace ketterly {

namespace {

constexpr double symbolSize = 14;
constexpr int spacing = 6;
constexpr double nameSize = 13;
constexpr double noteSize = 10;

// Every type except sqlScript gets the Swift note; refresh never calls this for a database.
QString noteText(SourceType type) {
    if (type == SourceType::sqlScript)
        return SourceIndicator::tr("(SQL Script)");
    return SourceIndicator::tr("(Swift Models)");
}

} // namespace

SourceIndicator::SourceIndicator(AppState& state, QWidget* parent) : QWidget(parent), state_(state) {
    connect(&state_, &AppState::schemaChanged, this, &SourceIndicator::refresh);
    connect(&state_, &AppState::sourceTypeChanged, this, &SourceIndicator::refresh);
    refresh();
}

void SourceIndicator::refresh() {
    const auto& schema = state_.schema();
    // Without a schema the name is empty, and only the symbol and any note remain.
    name_ = schema ? QString::fromStdString(schema->fileName) : QString();
    modelsFolder_ = state_.sourceType() == SourceType::modelsFolder;
    note_ = state_.sourceType() == SourceType::database ? QString() : noteText(state_.sourceType());
    // The accessible name joins the name and the note with a space, or is the name alone.
    setAccessibleName(note_.isEmpty() ? name_ : name_ + QLatin1Char(' ') + note_);
    // The width depends on the texts, so the layout is asked to measure again before the repaint.
    updateGeometry();
    update();
}

QSize SourceIndicator::sizeHint() const {
    const QFontMetrics name(ui::systemFont(nameSize, QFont::Medium));
    // For a name 100 pixels wide, the width is 14 + 6 + 100 = 120; a note 50 pixels wide makes it
    // 176, and the final + 2 gives 178.
    int width = static_cast<int>(symbolSize) + spacing + name.horizontalAdvance(name_);
    if (!note_.isEmpty())
        width += spacing + QFontMetrics(ui::systemFont(noteSize)).horizontalAdvance(note_);
    // The height covers the taller of the name's line and the symbol, plus 4 pixels.
    return {width + 2, std::max(name.height(), static_cast<int>(symbolSize)) + 4};
}

void SourceIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = ui::appearanceOf(palette());
    const double centre = height() / 2.0;
    ui::drawSymbol(painter, modelsFolder_ ? "swift" : "cylinder.fill",
                   QRectF(0, centre - symbolSize / 2, symbolSize, symbolSize),
                   modelsFolder_ ? ui::namedColor(ui::NamedColor::orange, appearance)
                                 : ui::accentColor(appearance));
    double x = symbolSize + spacing;
    const QFont nameFont = ui::systemFont(nameSize, QFont::Medium);
    painter.setFont(nameFont);
    painter.setPen(ui::primaryTextColor(appearance));
    const double nameWidth = QFontMetricsF(nameFont).horizontalAdvance(name_);
    painter.drawText(QRectF(x, 0, nameWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, name_);
    if (!note_.isEmpty()) {
        // The note starts one spacing after the measured name, the same sum that sizeHint uses.
        x += nameWidth + spacing;
        painter.setFont(ui::systemFont(noteSize));
        painter.setPen(ui::secondaryTextColor(appearance));
        // The note gets whatever width is left up to the widget's edge.
        painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, note_);
    }
}

} // namespace ketterly
