#include <QApplication>
#include <gtest/gtest.h>

#include "support/testsupport.h"

// Every test program runs with a QApplication so that fonts, images and widgets work;
// the offscreen platform is used unless the environment names another.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    kavrel::test::IsolateHome();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
