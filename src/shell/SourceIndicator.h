#pragma once

// The toolbar's note of what is open: a database symbol in the accent colour, or the Swift symbol
// in orange for a models folder, then the document's name and, for a folder, "(Swift Models)", for
// an SQL script "(SQL Script)".

#include <QWidget>

namespace ketterly {

class AppState;

class SourceIndicator : public QWidget {
    Q_OBJECT
  public:
    explicit SourceIndicator(AppState& state, QWidget* parent = nullptr);

    QString name() const { return name_; }
    bool isModelsFolder() const { return modelsFolder_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void refresh();

    AppState& state_;
    QString name_;
    bool modelsFolder_ = false;
    QString note_;
};

} // namespace ketterly
