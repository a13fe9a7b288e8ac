#include <gtest/gtest.h>

#include "support/testsupport.h"

#ifdef KAVREL_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
// Programs that test the core alone link no widgets: a GUI application is all fonts and images need.
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif

// Every test program runs with an application object so that fonts, images and widgets work;
// the offscreen platform is used unless the environment names another.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    kavrel::test::IsolateHome();
    TestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
