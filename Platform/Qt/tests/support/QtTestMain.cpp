#include <QCoreApplication>
#include <gtest/gtest.h>

// Qt objects under test need an application object; nothing runs its event loop unless a test
// spins it.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
