#include <QCoreApplication>
#include <gtest/gtest.h>

// Tests of the core alone: no window system, as the core has none.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
