#pragma once

// The strip under the diagram: how many tables and relationships the document has, the layout
// direction picker and the colour legend, on the translucent material.

// moc cannot parse the standard library's concepts; it needs none of these declarations.
#ifndef Q_MOC_RUN
#include "model/DatabaseSchema.h"
#include "model/LayoutConfiguration.h"
#endif

#include <QWidget>
#include <utility>
#include <vector>

class QToolButton;

namespace ketterly {

class AppState;
namespace views {
class ElidingLabel;
}

// A symbol before a text, both in the secondary colour.
class SymbolLabel : public QWidget {
    Q_OBJECT
  public:
    SymbolLabel(const char* symbol, double pointSize, QWidget* parent = nullptr);
    void setText(const QString& text);
    const QString& text() const { return text_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    const char* symbol_;
    double pointSize_;
    QString text_;
};

// For each table colour some table has, in the order pink, yellow, blue, green: a dot and the
// number of tables of that colour.
class ColorLegendView : public QWidget {
    Q_OBJECT
  public:
    explicit ColorLegendView(QWidget* parent = nullptr);
    void setCounts(std::vector<std::pair<TableColor, int>> counts);
    const std::vector<std::pair<TableColor, int>>& counts() const { return counts_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::vector<std::pair<TableColor, int>> counts_;
};

class StatusBarView : public QWidget {
    Q_OBJECT
  public:
    static constexpr int pickerWidth = 70;

    explicit StatusBarView(AppState& state, QWidget* parent = nullptr);

    QString tablesText() const;
    QString relationshipsText() const;
    QWidget* directionPicker() const { return picker_; }
    QToolButton* directionButton(LayoutDirection direction) const;
    const ColorLegendView* legend() const { return legend_; }
    // The notice shown (what a reload changed, why one failed), empty without one.
    QString noticeText() const;

    // The legend's entries for these tables.
    static std::vector<std::pair<TableColor, int>> colorCounts(const std::vector<TableSchema>& tables);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void showSchema();
    void showDirection();
    void applyAppearance();

    AppState& state_;
    SymbolLabel* tables_ = nullptr;
    SymbolLabel* relationships_ = nullptr;
    QWidget* picker_ = nullptr;
    QToolButton* topToBottom_ = nullptr;
    QToolButton* leftToRight_ = nullptr;
    QWidget* layoutLabel_ = nullptr;
    ColorLegendView* legend_ = nullptr;
    views::ElidingLabel* notice_ = nullptr;
};

} // namespace ketterly
