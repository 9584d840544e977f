#include <QApplication>
#include <gtest/gtest.h>

// Every test binary gets a QApplication, as the program has one.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
