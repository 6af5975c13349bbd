// Runs a GoogleTest suite inside a Qt application, so that tests can wait on signals and, for
// suites that show widgets, use the offscreen platform.

#include <gtest/gtest.h>

#ifdef KETTERLY_TEST_WIDGETS
#include "ui/Fonts.h"

#include <QApplication>
#include <QFontInfo>
using Application = QApplication;
#else
#include <QCoreApplication>
using Application = QCoreApplication;
#endif

#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#ifdef KETTERLY_TEST_WIDGETS
namespace {

// The suites measure text and the layouts built around it, so they use fonts that scripts/deps.sh
// installs (fonts-dejavu-core) rather than whatever the machine's desktop prefers: another font
// makes lines taller or wider and moves what the tests measure. The size is the one the offscreen
// platform gives its default font. Returns whether both fonts are present.
bool pinFonts() {
    const QString general = QStringLiteral("DejaVu Sans"), fixed = QStringLiteral("DejaVu Sans Mono");
    QFont font(general);
    font.setPointSize(9);
    QApplication::setFont(font);
    ketterly::ui::setMonospacedFamily(fixed);
    bool present = true;
    for (const QString& family : {general, fixed}) {
        if (QFontInfo(QFont(family)).family() != family) {
            std::fprintf(
                stderr,
                "The tests need the font %s (Debian package fonts-dejavu-core, see scripts/deps.sh).\n",
                qPrintable(family));
            present = false;
        }
    }
    return present;
}

} // namespace
#endif

int main(int argc, char** argv) {
    // Test discovery runs this binary too, outside ctest's environment: never ask for a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // What the suites remember (QSettings) goes to a private directory of this process, removed
    // at its end: never into the user's settings, and never seen by a suite running beside it.
    QTemporaryDir settings;
    if (!settings.isValid())
        return 1;
    setenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit().constData(), 1);
    // And what they keep of documents (remembered arrangements) likewise.
    setenv("XDG_DATA_HOME", (settings.path() + "/data").toLocal8Bit().constData(), 1);
    Application app(argc, argv);
    Application::setOrganizationName(QStringLiteral("Ketterly Tests"));
    Application::setApplicationName(QStringLiteral("Ketterly Tests"));
#ifdef KETTERLY_TEST_WIDGETS
    if (!pinFonts())
        return 1;
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
