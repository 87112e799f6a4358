#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include <sys/stat.h>

#include <QCoreApplication>
#include <gtest/gtest.h>

#include "MeterCore/tests/support/TemporaryFolder.h"
#include "Platform/Qt/SingleInstance.h"

using namespace tallyvane;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override { m_root = makeTemporaryFolder("tallyvane-instance-"); }
    void TearDown() override { fs::remove_all(m_root); }
    fs::path folder() const { return m_root / "Tallyvane"; }
    fs::path m_root;
};

TEST_F(SingleInstanceTest, TheSecondLaunchAsksTheFirstToShowItsWindow)
{
    SingleInstance first(folder());
    ASSERT_TRUE(first.claim());
    int shown = 0;
    QObject::connect(&first, &SingleInstance::showRequested, [&shown] { ++shown; });

    SingleInstance second(folder());
    EXPECT_FALSE(second.claim());
    // The asking side blocks, as the second process does; the first answers from its event loop.
    std::atomic<int> acknowledged = -1;
    std::thread asker([&] { acknowledged = second.askFirstToShow(5s) ? 1 : 0; });
    while (acknowledged == -1)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    asker.join();
    QCoreApplication::processEvents();

    EXPECT_EQ(acknowledged, 1);
    EXPECT_EQ(shown, 1);
}

TEST_F(SingleInstanceTest, TheLockEndsWithItsHolderAndALeftoverSocketIsReplaced)
{
    {
        SingleInstance crashed(folder());
        ASSERT_TRUE(crashed.claim());
    }
    ASSERT_TRUE(fs::exists(folder() / "instance.lock"));
    SingleInstance next(folder());
    EXPECT_TRUE(next.claim());
}

TEST_F(SingleInstanceTest, WithoutAFirstInstanceTheRequestGivesUp)
{
    fs::create_directories(folder());
    fs::permissions(folder(), fs::perms::owner_all);
    SingleInstance alone(folder());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(alone.askFirstToShow(200ms));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

TEST_F(SingleInstanceTest, AFolderOthersMayEnterIsNotUsed)
{
    fs::create_directories(folder());
    ASSERT_EQ(::chmod(folder().c_str(), 0755), 0);
    SingleInstance instance(folder());
    EXPECT_FALSE(instance.claim());
    EXPECT_FALSE(fs::exists(folder() / "instance.lock"));
}

} // namespace
