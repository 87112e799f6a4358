// A real child that burns a third of a second of CPU and ends between two process reads, on this
// machine's /proc: the program that waited for it shows that time. The young-process watch looks
// at the child every quarter second when the read before had not seen its parent, and leaves it to
// the parent's count of reaped children when it had; either way no part of it may be lost.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Tallyvane/System/tests/RealTableMonitor.h"

extern "C" char** environ;

namespace tallyvane {
namespace {

constexpr double kChildReadSeconds = 2;
constexpr double kBurnSeconds = 0.3;

struct ParentCase {
    const char* name;
    bool parentReadFirst; // a read saw the parent before the child started
};

class ShortLivedChildCPUTest : public RealTableMonitor, public ::testing::WithParamInterface<ParentCase> {
protected:
    void SetUp() override
    {
        RealTableMonitor::SetUp();
        if (std::system("perl -e 1 >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "perl cannot run here";
        // Programs of names of their own, so their items are this run's alone: the parent a
        // shell, the child perl.
        const std::string pid = std::to_string(::getpid());
        m_parentName = "tvp" + pid;
        m_childName = "tvc" + pid;
        std::filesystem::copy_file("/bin/sh", root() / m_parentName);
        std::filesystem::copy_file(std::filesystem::canonical("/usr/bin/perl"), root() / m_childName);
        ASSERT_EQ(::mkfifo(gate().c_str(), 0600), 0);
    }
    void TearDown() override
    {
        if (m_parent > 0) {
            ::kill(m_parent, SIGKILL);
            ::waitpid(m_parent, nullptr, 0);
        }
        RealTableMonitor::TearDown();
    }
    std::filesystem::path gate() const { return root() / "gate"; }
    std::filesystem::path done() const { return root() / "done"; }

    // The parent waits at the gate, runs the child, which burns kBurnSeconds of CPU (asking the
    // kernel its time now and then only, as the asking costs time too), writes the shell's count
    // of its children's user and system time to the done file and waits at the gate again.
    void startParent()
    {
        const std::string script = "read go < '" + gate().string() + "'; '" + (root() / m_childName).string()
            + "' -e 'for (;;) { for (1 .. 200000) {} last if (times)[0] >= " + std::to_string(kBurnSeconds)
            + " }'; times > '" + done().string() + "'; read go < '" + gate().string() + "'";
        std::vector<std::string> words { m_parentName, "-c", script };
        std::vector<char*> argv;
        for (auto& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        const std::string program = (root() / m_parentName).string();
        ASSERT_EQ(posix_spawn(&m_parent, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    }
    void openGate() { std::ofstream(gate()) << "go\n"; }
    // The children's CPU-seconds, from the second line of what `times` wrote ("0m0.300000s 0m0.004000s").
    std::optional<double> childSeconds() const
    {
        std::ifstream file(done());
        std::string own;
        std::string children;
        std::getline(file, own);
        std::getline(file, children);
        int userMinutes = 0;
        int systemMinutes = 0;
        double user = 0;
        double system = 0;
        if (std::sscanf(children.c_str(), "%dm%lfs %dm%lfs", &userMinutes, &user, &systemMinutes, &system) != 4)
            return std::nullopt;
        return 60.0 * (userMinutes + systemMinutes) + user + system;
    }

    // CPU-seconds the live snapshots showed for the parent's and the child's items.
    double shownSeconds() const
    {
        double seconds = 0;
        std::optional<Date> previous;
        for (const auto& snapshot : m_monitor->live()) {
            const double interval = previous ? (snapshot.time - *previous).count() : kChildReadSeconds;
            previous = snapshot.time;
            for (const auto& app : snapshot.apps)
                for (const auto& item : app.items)
                    if (item.label == m_parentName || item.label == m_childName)
                        seconds += item.cpu / 100 * interval;
        }
        return seconds;
    }

    std::string m_parentName;
    std::string m_childName;
    pid_t m_parent = -1;
};

TEST_P(ShortLivedChildCPUTest, AChildThatEndsBetweenReadsIsShownWhole)
{
    startMonitor(Seconds(kChildReadSeconds));
    // Just past a read, so the child's short life falls between this one and the next.
    followPast(m_clock.now());
    startParent();
    if (GetParam().parentReadFirst)
        followPast(m_clock.now());
    openGate();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(done()) && std::chrono::steady_clock::now() < deadline)
        follow();
    ASSERT_TRUE(std::filesystem::exists(done())) << "the child did not end";
    followPast(m_clock.now() + Seconds(kChildReadSeconds));

    const auto used = childSeconds();
    ASSERT_TRUE(used) << "the shell's count of its children's time";
    ASSERT_GE(*used, kBurnSeconds);
    const double shown = shownSeconds();
    std::cout << GetParam().name << ": " << shown << " CPU-s shown for a child that used " << *used << "\n";
    // Each reading is in clock ticks (10 ms); the shell's own time is in its item too.
    EXPECT_NEAR(shown, *used, 0.04);
}

INSTANTIATE_TEST_SUITE_P(Parents, ShortLivedChildCPUTest,
    ::testing::Values(ParentCase { "ParentSeenByARead", true }, ParentCase { "ParentNewSinceTheLastRead", false }),
    [](const ::testing::TestParamInfo<ParentCase>& each) { return std::string(each.param.name); });

} // namespace
} // namespace tallyvane
