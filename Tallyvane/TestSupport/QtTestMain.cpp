#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

// Widget tests render offscreen; a test run under a real display may set QT_QPA_PLATFORM itself.
int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
