#pragma once

// The screen shown while no schema is loaded: the emblem, the title, a picture of the drop target,
// the two open buttons, the supported inputs and the legend of the four domain colours, over a
// white (light) or black (dark) background with three soft glows. The whole screen accepts a
// dropped file or folder. It opens nothing itself: it only reports the user's choice.

#include <QUrl>
#include <QWidget>
#include <utility>
#include <vector>

class QAbstractButton;
class QLabel;
class QVBoxLayout;
class QVariantAnimation;

namespace ketterly {

namespace welcome {
class MainBlock;
class DropZone;
class Footer;
class TargetOutline;
} // namespace welcome

class WelcomeView : public QWidget {
    Q_OBJECT
  public:
    // How long a change of the targeted state takes, along an ease-in-out curve.
    static constexpr int targetAnimationMs = 200;

    explicit WelcomeView(QWidget* parent = nullptr);
    ~WelcomeView() override;

    // A drag carrying file URLs is over the screen. It changes at once; its look follows along
    // the animation (targetProgress).
    bool isTargeted() const { return targeted_; }
    // The animated targeted look: 0 untargeted, 1 targeted.
    double targetProgress() const { return progress_; }

    // The parts tests and the main window may want to look at.
    QWidget* dropZone() const;
    QAbstractButton* openFileButton() const { return openFile_; }
    QAbstractButton* openFolderButton() const { return openFolder_; }
    QWidget* footer() const;

  signals:
    void openFileRequested();          // the "Open Database" button
    void openFolderRequested();        // the "Open Models Folder" button
    void fileDropped(const QUrl& url); // the first URL of a drop, once per drop, emitted from the drop

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    enum class Tone { primary, secondary };

    QLabel* label(const QString& text, const QFont& font, Tone tone, QWidget* parent);
    QWidget* makeActionBlock(QWidget* parent);
    QWidget* makeHints(QWidget* parent);
    void setTargeted(bool targeted);
    void setProgress(double progress);
    void refreshColours();
    void fitMainBlock();

    bool targeted_ = false;
    double progress_ = 0;
    QVariantAnimation* animation_ = nullptr;

    welcome::MainBlock* mainBlock_ = nullptr;
    QVBoxLayout* mainLayout_ = nullptr;
    QVBoxLayout* actionLayout_ = nullptr;
    welcome::DropZone* dropZone_ = nullptr;
    welcome::Footer* footer_ = nullptr;
    welcome::TargetOutline* outline_ = nullptr;
    QAbstractButton* openFile_ = nullptr;
    QAbstractButton* openFolder_ = nullptr;
    std::vector<std::pair<QLabel*, Tone>> labels_;
};

} // namespace ketterly
