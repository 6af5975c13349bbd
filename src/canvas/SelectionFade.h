#pragma once

// A table chosen on the canvas takes on its selected look along a spring while the table it
// replaces gives its look up; a selection made anywhere else shows at once.

#include "ui/Animation.h"

#include <QObject>
#include <optional>
#include <string>

namespace ketterly::canvas {

class SelectionFade : public QObject {
    Q_OBJECT
  public:
    static constexpr ui::Spring spring{0.3, 0.7};

    explicit SelectionFade(QObject* parent = nullptr);

    // Fades the selected look from the table `from` over to the table `to` (either may be none).
    void start(const std::optional<std::string>& from, const std::optional<std::string>& to);
    bool isRunning() const;
    // How far the table with this id shows as selected, from 0 to 1, when `selected` is the table
    // selected now; a fade towards another table than that no longer counts.
    double amount(const std::string& id, const std::optional<std::string>& selected) const;

  signals:
    void changed();

  private:
    std::optional<std::string> from_, to_;
    double progress_ = 1;
    ui::SpringAnimation* animation_ = nullptr;
};

} // namespace ketterly::canvas
