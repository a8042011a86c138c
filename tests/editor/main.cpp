// SPDX-License-Identifier: MIT
// The widget tests run under Qt's offscreen platform: no display needed.

#include <QApplication>

#include <gtest/gtest.h>

#ifdef NAVCONFIG_LEAK_CHECKED
// Qt's GUI and its offscreen platform keep objects that they never free
// (the screen, font caches). navconfig itself links neither, and the main
// suite checks it for leaks.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libQt5Gui.so\nleak:libQt6Gui.so\nleak:libqoffscreen.so\nleak:libfontconfig.so\n";
}
#endif

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
