#pragma once

// The pieces the data browser's side panes are built from: the content with its header, symbols,
// labels with a rounded fill, constraint badges, rounded boxes and cards, dividers, buttons whose
// label is a row of widgets, and read-only text areas. Each pane (a ui::SidePane) builds its
// content from these anew when its subject or its appearance changes; the record form writes
// another row of the same table into the widgets it has.

// moc cannot parse the standard library's concepts; it needs none of these declarations.
#ifndef Q_MOC_RUN
#include "model/DatabaseSchema.h"
#include "ui/Badge.h"
#endif

#include <QAbstractButton>
#include <QBoxLayout>
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPlainTextEdit>
#include <QWidget>
#include <string>

namespace ketterly::views {

// White level 0.12 in the dark appearance, 0.96 in the light one: behind a text area.
QColor wellBackground(Appearance appearance);
// Numbers in the panes: blue, cyan in the dark appearance.
QColor numberColor(Appearance appearance);

// A symbol by name in a square of `size`, tinted.
class SymbolView : public QWidget {
  public:
    SymbolView(std::string symbol, double size, QColor color, QWidget* parent = nullptr);
    const std::string& symbol() const { return symbol_; }
    QColor color() const { return color_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::string symbol_;
    double size_;
    QColor color_;
};

// A label of plain text that, once told to elide, may be narrower than its text: it then shows the
// text cut with an ellipsis, and the whole text as its tooltip. Nothing else is cut without one.
class ElidingLabel : public QLabel {
  public:
    explicit ElidingLabel(QWidget* parent = nullptr);
    // Lets the label shrink to an ellipsis; the text is cut at `mode`'s end.
    void setElided(Qt::TextElideMode mode = Qt::ElideRight);
    bool isElided() const { return elide_ != Qt::ElideNone; }
    // The text as it is painted: the whole text, or its cut form when the label is too narrow.
    QString shownText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    bool event(QEvent* event) override;
    // Whether the label paints a cut text, which QLabel cannot.
    bool showsCut() const;

  private:
    Qt::TextElideMode elide_ = Qt::ElideNone;
};

// A label in a colour, on an optional rounded fill with padding (badges, pills). Plain text only:
// values from a database are never read as markup. It writes in its colour inside a button too.
class PaneLabel : public ElidingLabel {
  public:
    PaneLabel(const QString& text, const QFont& font, QColor color, QWidget* parent = nullptr);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    // A rounded fill behind the text, `padX` and `padY` inside it.
    void setFill(QColor fill, double radius, int padX, int padY);
    QColor fill() const { return fill_; }
    // Selectable with the mouse and the keyboard.
    void setSelectable();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor color_;
    QColor fill_;
    double radius_ = 0;
};

// A badge as a widget: ui::paintBadge's tag and text in `style`.
class BadgeLabel : public ElidingLabel {
  public:
    BadgeLabel(const QString& text, const ui::BadgeStyle& style, const ui::BadgeColors& colors,
               QWidget* parent = nullptr);
    const ui::BadgeColors& colors() const { return colors_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    ui::BadgeStyle style_;
    ui::BadgeColors colors_;
};

// A rounded rectangle with a fill holding a layout; a card also gets the faint card shadow along
// its lower edge.
class RoundedBox : public QWidget {
  public:
    RoundedBox(QColor fill, double radius, bool shadow, QWidget* parent = nullptr);
    QColor fill() const { return fill_; }
    double radius() const { return radius_; }
    bool hasShadow() const { return shadow_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor fill_;
    double radius_;
    bool shadow_;
};

// The scrolled content of a pane, on the pane's background.
class PaneContent : public QWidget {
  public:
    PaneContent(Appearance appearance, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Appearance appearance_;
};

// A one-point line across the layout's width, inset from the leading edge.
QWidget* divider(Appearance appearance, int leadingInset = 0);

// A card of a pane: the card colour, the panes' corner radius, and the card shadow unless it lies
// flat.
RoundedBox* card(Appearance appearance, const QString& objectName, bool shadow = true);

// The content of a pane built of widgets: on the pane's background, inside its padding, a header
// (a symbol in the accent colour beside a title and a monospaced line under it), then the blocks
// the pane adds, the pane's spacing apart, from the top.
class PaneBuilder {
  public:
    explicit PaneBuilder(Appearance appearance);
    Appearance appearance() const { return appearance_; }

    // The labels are named `titleName` and `subtitleName`.
    void header(const std::string& symbol, const QString& title, const QString& titleName,
                const QString& subtitle, const QString& subtitleName);
    void add(QWidget* block);
    void addDivider();
    // The content, for the pane's setWidget; the builder is done with it.
    QWidget* finish();

  private:
    Appearance appearance_;
    PaneContent* content_;
    QVBoxLayout* stack_;
};

// A button whose label is a row of widgets, on an optional rounded fill; keyboard focus shows as a
// ring in the accent colour, Space activates it.
class RowButton : public QAbstractButton {
  public:
    RowButton(QColor fill, double radius, QWidget* parent = nullptr);
    QHBoxLayout* row() const { return row_; }
    // Adds a widget to the label; it leaves every click to the button.
    template <typename W> W* add(W* widget) {
        widget->setAttribute(Qt::WA_TransparentForMouseEvents);
        row_->addWidget(widget);
        return widget;
    }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor fill_;
    double radius_;
    QHBoxLayout* row_;
};

// The most characters a text area shows; a longer text shows its start, and the pane says so.
inline constexpr qsizetype longestShownText = 100'000;

// A read-only, selectable text in a scrolling area that is as tall as its text between
// `minimumHeight` and `maximumHeight`, on a transparent background (its box draws the fill).
class TextArea : public QPlainTextEdit {
  public:
    TextArea(const QString& text, const QFont& font, QColor color, int minimumHeight, int maximumHeight,
             bool wrap, QWidget* parent = nullptr);
    // Shows `text` instead, as tall as it needs.
    void setText(const QString& text);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Whether only the start of the text is shown.
    bool isCut() const { return cut_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    int heightFor(int width) const;
    bool cut_ = false;
    int minimumHeight_;
    int maximumHeight_;
    bool wrap_;
};

// A plain horizontal or vertical box layout with the given spacing and no margins.
QHBoxLayout* hbox(QWidget* owner, int spacing);
QVBoxLayout* vbox(QWidget* owner, int spacing);

} // namespace ketterly::views
