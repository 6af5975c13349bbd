#include "shell/WelcomeView.h"

#include "ui/Icons.h"
#include "ui/Palette.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <cmath>
#include <gtest/gtest.h>
#include <string>

using namespace ketterly;

namespace {

QPalette appearancePalette(Appearance appearance) {
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Window,
                     appearance == Appearance::dark ? QColor(30, 30, 30) : QColor(236, 236, 236));
    return palette;
}

QMimeData* urlsMime(const QList<QUrl>& urls) {
    auto* mime = new QMimeData;
    mime->setUrls(urls);
    return mime;
}

int distance(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

QRect geometryIn(const QWidget* child, const QWidget* ancestor) {
    return QRect(child->mapTo(ancestor, QPoint(0, 0)), child->size());
}

} // namespace

// A welcome screen of 1400 × 1000 shown on the offscreen platform. Drags go through its window,
// which picks the widget under the pointer and passes the events to the nearest one that accepts
// drops, as a real drag does.
class WelcomeViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        view.resize(1400, 1000);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    QWindow* window() { return view.windowHandle(); }

    // A drag entering the window at `point` (an enter is always followed by a move); whether the
    // screen accepts it.
    bool enter(const QMimeData& mime, QPoint point) {
        QDragEnterEvent enter(point, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window(), &enter);
        return move(mime, point) && enter.isAccepted();
    }

    bool move(const QMimeData& mime, QPoint point) {
        QDragMoveEvent move(point, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window(), &move);
        return move.isAccepted();
    }

    void leave() {
        QDragLeaveEvent leave;
        QApplication::sendEvent(window(), &leave);
    }

    // Drops at `point`; whether the drop was accepted, and with which action.
    std::pair<bool, Qt::DropAction> drop(const QMimeData& mime, QPoint point) {
        QDropEvent drop(point, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window(), &drop);
        return {drop.isAccepted(), drop.dropAction()};
    }

    bool settles(double progress) {
        return QTest::qWaitFor([&] { return view.targetProgress() == progress; }, 2000);
    }

    QImage rendered() { return view.grab().toImage().convertToFormat(QImage::Format_RGB32); }

    WelcomeView view;
};

TEST_F(WelcomeViewTest, StartsUntargeted) {
    EXPECT_FALSE(view.isTargeted());
    EXPECT_EQ(view.targetProgress(), 0);
    EXPECT_TRUE(view.acceptDrops());
}

TEST_F(WelcomeViewTest, FileUrlsOverAnyPartOfTheScreenTargetItAndLeavingClearsItAnimated) {
    std::unique_ptr<QMimeData> mime(urlsMime({QUrl::fromLocalFile("/tmp/shop.db")}));
    const QRect zone = geometryIn(view.dropZone(), &view);
    const QPoint points[] = {
        {10, 10},                                                  // a corner, far from everything
        zone.center(),                                             // the drop zone
        geometryIn(view.openFileButton(), &view).center(),         // a button
        {view.width() / 2, view.height() - 10},                    // the footer
        geometryIn(view.footer(), &view).topLeft() + QPoint(5, 5), // its corner
    };
    for (const QPoint& point : points) {
        ASSERT_TRUE(enter(*mime, point)) << point.x() << "," << point.y();
        EXPECT_TRUE(view.isTargeted());
        EXPECT_LT(view.targetProgress(), 1); // the look follows along the animation
        EXPECT_TRUE(settles(1));
        // Moving anywhere keeps it.
        EXPECT_TRUE(move(*mime, {view.width() - 20, 300}));
        EXPECT_TRUE(view.isTargeted());

        leave();
        EXPECT_FALSE(view.isTargeted());
        EXPECT_GT(view.targetProgress(), 0);
        EXPECT_TRUE(settles(0));
    }
}

TEST_F(WelcomeViewTest, TheAnimationTakesAFifthOfASecond) {
    std::unique_ptr<QMimeData> mime(urlsMime({QUrl::fromLocalFile("/tmp/shop.db")}));
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(enter(*mime, {10, 10}));
    ASSERT_TRUE(settles(1));
    EXPECT_GE(timer.elapsed(), WelcomeView::targetAnimationMs - 20);
    EXPECT_LT(timer.elapsed(), WelcomeView::targetAnimationMs + 400);
    leave();
}

TEST_F(WelcomeViewTest, ADragWithoutUrlsIsNotAccepted) {
    QMimeData text;
    text.setText(QStringLiteral("/tmp/shop.db"));
    EXPECT_FALSE(enter(text, geometryIn(view.dropZone(), &view).center()));
    EXPECT_FALSE(view.isTargeted());
    QSignalSpy dropped(&view, &WelcomeView::fileDropped);
    EXPECT_FALSE(drop(text, geometryIn(view.dropZone(), &view).center()).first);
    EXPECT_EQ(dropped.count(), 0);
    EXPECT_FALSE(view.isTargeted());
}

TEST_F(WelcomeViewTest, ADropOfSeveralUrlsReportsTheFirstOnceAndEndsTheTarget) {
    const QList<QUrl> urls = {QUrl::fromLocalFile("/tmp/first.sqlite"), QUrl::fromLocalFile("/tmp/models"),
                              QUrl(QStringLiteral("https://example.com/third.db"))};
    std::unique_ptr<QMimeData> mime(urlsMime(urls));
    QSignalSpy dropped(&view, &WelcomeView::fileDropped);
    const QPoint point = geometryIn(view.openFolderButton(), &view).center();
    ASSERT_TRUE(enter(*mime, point));
    const auto [accepted, action] = drop(*mime, point);
    EXPECT_TRUE(accepted);
    EXPECT_EQ(action, Qt::CopyAction); // never a move: the source keeps its file
    ASSERT_EQ(dropped.count(), 1);
    EXPECT_EQ(dropped.first().first().toUrl(), urls.first());
    EXPECT_FALSE(view.isTargeted());
    EXPECT_TRUE(settles(0));
}

TEST_F(WelcomeViewTest, ADropWithAnEmptyUrlListIsRefused) {
    std::unique_ptr<QMimeData> mime(urlsMime({}));
    ASSERT_TRUE(mime->hasUrls());
    QSignalSpy dropped(&view, &WelcomeView::fileDropped);
    enter(*mime, {200, 200});
    EXPECT_FALSE(drop(*mime, {200, 200}).first);
    EXPECT_EQ(dropped.count(), 0);
    EXPECT_FALSE(view.isTargeted());

    // Straight to the screen as well.
    QDropEvent direct(QPointF(200, 200), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &direct);
    EXPECT_FALSE(direct.isAccepted());
    EXPECT_EQ(dropped.count(), 0);
}

TEST_F(WelcomeViewTest, EachButtonAsksForItsPanelByMouseAndKeyboardAndCarriesItsHelp) {
    struct Case {
        QAbstractButton* button;
        void (WelcomeView::*signal)();
        QString text, help;
    } cases[] = {
        {view.openFileButton(), &WelcomeView::openFileRequested, "Open Database",
         "Open a SQLite database file (.db, .sqlite, .sqlite3, .store)"},
        {view.openFolderButton(), &WelcomeView::openFolderRequested, "Open Models Folder",
         "Open a folder containing Swift model files (@Model classes)"},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.button, nullptr);
        EXPECT_EQ(c.button->text(), c.text);
        EXPECT_EQ(c.button->toolTip(), c.help);
        EXPECT_TRUE(c.button->focusPolicy() & Qt::TabFocus);
        EXPECT_GE(c.button->width(), 130);
        EXPECT_GE(c.button->height(), 70);

        QSignalSpy requested(&view, c.signal);
        QSignalSpy fileRequested(&view, &WelcomeView::openFileRequested);
        QSignalSpy folderRequested(&view, &WelcomeView::openFolderRequested);
        QTest::mouseClick(c.button, Qt::LeftButton);
        EXPECT_EQ(requested.count(), 1);
        c.button->setFocus();
        QTest::keyClick(c.button, Qt::Key_Space);
        EXPECT_EQ(requested.count(), 2);
        QTest::keyClick(c.button, Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([&] { return requested.count() == 3; }, 1000));
        EXPECT_EQ(fileRequested.count() + folderRequested.count(), 3); // only its own signal
    }
}

TEST_F(WelcomeViewTest, ShowsItsTextsChipsAndLegendInTheirFonts) {
    QStringList texts;
    for (const QLabel* label : view.findChildren<QLabel*>())
        texts << label->text();
    for (const char* text :
         {"Ketterly", "Visualize your database schema with beautiful, color-coded diagrams", "or",
          "Databases:", "Swift Models:", "DOMAIN COLOR CLASSIFICATION", "Moment/Interval", "Role",
          "Description", "Party/Place/Thing"})
        EXPECT_TRUE(texts.contains(QString::fromLatin1(text))) << text;

    // The legend in the order of the table colours, left to right.
    const auto x = [&](const char* text) {
        for (const QLabel* label : view.findChildren<QLabel*>())
            if (label->text() == QLatin1String(text))
                return geometryIn(label, &view).left();
        return -1;
    };
    EXPECT_LT(x("Moment/Interval"), x("Role"));
    EXPECT_LT(x("Role"), x("Description"));
    EXPECT_LT(x("Description"), x("Party/Place/Thing"));

    QStringList chips;
    for (const QWidget* widget : view.findChildren<QWidget*>())
        if (widget->accessibleName().startsWith('.') || widget->accessibleName().startsWith('@'))
            chips << widget->accessibleName();
    EXPECT_EQ(chips, (QStringList{".db", ".sqlite", ".sqlite3", ".store", "@Model", "@Relationship"}));

    for (const QLabel* label : view.findChildren<QLabel*>()) {
        if (label->text() == "Ketterly") {
            EXPECT_EQ(label->font().pixelSize(), 32);
            EXPECT_EQ(label->font().weight(), QFont::Bold);
        }
        if (label->text().startsWith("Visualize")) {
            EXPECT_EQ(label->font().pixelSize(), 15);
            EXPECT_LE(label->width(), 400);
            EXPECT_TRUE(label->wordWrap());
        }
    }
    for (const char* symbol : {"tablecells.badge.ellipsis", "arrow.down.circle.fill", "arrow.down.doc",
                               "cylinder.split.1x2", "swift", "arrow.triangle.branch"})
        EXPECT_TRUE(ui::hasSymbol(symbol)) << symbol;
}

TEST_F(WelcomeViewTest, PaintsWhiteOrBlackWithTheFooterGreyFollowingTheAppearanceLive) {
    struct Case {
        Appearance appearance;
        QRgb background, footer;
    } cases[] = {{Appearance::light, qRgb(255, 255, 255), qRgb(242, 242, 242)},
                 {Appearance::dark, qRgb(0, 0, 0), qRgb(26, 26, 26)},
                 {Appearance::light, qRgb(255, 255, 255), qRgb(242, 242, 242)}};
    // Far from the three glows, whose centres lie at (140, 200), (1260, 300) and (700, 800).
    const QPoint farPoints[] = {{20, 600}, {1380, 680}};
    for (const auto& c : cases) {
        view.setPalette(appearancePalette(c.appearance));
        const QImage image = rendered();
        for (const QPoint& point : farPoints)
            EXPECT_EQ(image.pixel(point), c.background) << point.x() << "," << point.y();
        // The footer across the full width at the bottom.
        EXPECT_EQ(image.pixel(5, view.height() - 5), c.footer);
        EXPECT_EQ(image.pixel(view.width() - 5, view.height() - 5), c.footer);
        // Near a glow's centre its colour shows.
        EXPECT_NE(image.pixel(140, 200), c.background);
        // The labels follow too: the title in the primary colour of the appearance.
        for (const QLabel* label : view.findChildren<QLabel*>()) {
            if (label->text() == "Ketterly") {
                EXPECT_EQ(label->palette().color(QPalette::WindowText), ui::primaryTextColor(c.appearance));
            }
        }
    }
}

TEST_F(WelcomeViewTest, TheTargetedLookTurnsTheOutlinesToTheAccent) {
    view.setPalette(appearancePalette(Appearance::light));
    const QRgb accent = ui::accentColor(Appearance::light).rgb();
    const QRect zone = geometryIn(view.dropZone(), &view);
    // Pixels of the accent along a row inside the drop zone's top edge (the outline is 2 wide)
    // and along the screen's top edge (4 wide).
    const auto accentPixels = [&](const QImage& image, int y, int from, int to) {
        int count = 0;
        for (int x = from; x < to; ++x)
            count += distance(image.pixel(x, y), accent) < 40;
        return count;
    };
    const QImage before = rendered();
    EXPECT_EQ(accentPixels(before, zone.top() + 1, zone.left() + 30, zone.right() - 30), 0);
    EXPECT_EQ(accentPixels(before, 1, 100, 1300), 0);
    // The resting outline is dashed: grey dashes with the background between them.
    int dashed = 0;
    for (int x = zone.left() + 30; x < zone.right() - 30; ++x)
        dashed += before.pixel(x, zone.top() + 1) != before.pixel(x, zone.top() + 10);
    EXPECT_GT(dashed, (zone.width() - 60) / 2);
    EXPECT_LT(dashed, (zone.width() - 60) * 5 / 6);

    std::unique_ptr<QMimeData> mime(urlsMime({QUrl::fromLocalFile("/tmp/shop.db")}));
    ASSERT_TRUE(enter(*mime, {10, 10}));
    ASSERT_TRUE(settles(1));
    const QImage after = rendered();
    // Dashes of 8 on and 4 off: about two thirds of the row, and of the screen's edge 10 on, 5 off.
    const int zoneRow = zone.width() - 60;
    EXPECT_GT(accentPixels(after, zone.top() + 1, zone.left() + 30, zone.right() - 30), zoneRow / 2);
    EXPECT_LT(accentPixels(after, zone.top() + 1, zone.left() + 30, zone.right() - 30), zoneRow * 5 / 6);
    EXPECT_GT(accentPixels(after, 1, 100, 1300), 1200 / 2);
    // The fill inside is tinted with the accent.
    const QRgb inside = after.pixel(zone.left() + 10, zone.top() + 10);
    EXPECT_LT(qRed(inside), 250);
    EXPECT_EQ(qBlue(inside), 255);

    leave();
    ASSERT_TRUE(settles(0));
    EXPECT_EQ(rendered(), before);
}

TEST_F(WelcomeViewTest, CentresTheMainBlockAndKeepsTheFooterAtTheBottomFromSmallToLargeWindows) {
    // The block lies in a scroll area above the footer: centred means centred in its viewport,
    // wherever a scroll bar would leave that.
    const auto* scroll = view.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    const QWidget* block = scroll->widget()->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(block, nullptr);
    const auto verticalGap = [&](const QWidget* above, const QWidget* below) {
        return geometryIn(below, &view).top() - (geometryIn(above, &view).bottom() + 1);
    };
    const QLabel* orLabel = nullptr;
    for (const QLabel* label : view.findChildren<QLabel*>())
        if (label->text() == "or")
            orLabel = label;
    ASSERT_NE(orLabel, nullptr);
    const QWidget* lastHint = nullptr;
    for (const QWidget* widget : view.findChildren<QWidget*>())
        if (widget->accessibleName() == "@Relationship")
            lastHint = widget;
    ASSERT_NE(lastHint, nullptr);

    // What is out of place at `size`, or nothing once all of it is where it belongs.
    const auto misplaced = [&](QSize size, bool roomToSpare) -> std::string {
        const QRect footer = geometryIn(view.footer(), &view);
        if (footer.left() != 0 || footer.width() != size.width() || footer.bottom() != size.height() - 1)
            return "the footer does not span the bottom";
        const QWidget* viewport = scroll->viewport();
        const QRect zone = geometryIn(view.dropZone(), viewport);
        if (zone.size() != QSize(300, 120))
            return "the drop zone is not 300 x 120";
        if (std::abs(zone.center().x() - viewport->width() / 2) > 1)
            return "the drop zone is not centred across the viewport";
        // The buttons and every hint are on screen above the footer.
        for (const QWidget* widget : {static_cast<const QWidget*>(view.openFileButton()),
                                      static_cast<const QWidget*>(view.openFolderButton()), lastHint})
            if (geometryIn(widget, &view).bottom() > footer.top())
                return "the buttons or the hints reach below the footer";
        if (!roomToSpare)
            return {};
        // With room to spare the block stands in the middle of the space above the footer, with
        // its full spacing.
        if (std::abs(geometryIn(block, viewport).center().y() - viewport->height() / 2) > 1)
            return "the block is not centred in the height above the footer";
        if (verticalGap(view.dropZone(), orLabel) != 20 || verticalGap(orLabel, view.openFileButton()) != 20)
            return "the drop zone, the \"or\" and the buttons are not 20 apart";
        return {};
    };
    const struct {
        QSize size;
        bool roomToSpare;
    } cases[] = {{{800, 600}, false}, {{1400, 1000}, true}, {{2560, 1440}, true}, {{800, 600}, false}};
    for (const auto& c : cases) {
        view.resize(c.size);
        // The layouts settle over a few rounds of events, from the block up to the scroll area.
        EXPECT_TRUE(QTest::qWaitFor([&] { return misplaced(c.size, c.roomToSpare).empty(); }, 5000))
            << c.size.width() << " x " << c.size.height() << ": " << misplaced(c.size, c.roomToSpare);
    }
}

TEST_F(WelcomeViewTest, FollowsTheApplicationPaletteToo) {
    const QPalette original = QApplication::palette();
    QApplication::setPalette(appearancePalette(Appearance::dark));
    QApplication::processEvents();
    EXPECT_EQ(rendered().pixel(20, 600), qRgb(0, 0, 0));
    QApplication::setPalette(appearancePalette(Appearance::light));
    QApplication::processEvents();
    EXPECT_EQ(rendered().pixel(20, 600), qRgb(255, 255, 255));
    QApplication::setPalette(original);
}
