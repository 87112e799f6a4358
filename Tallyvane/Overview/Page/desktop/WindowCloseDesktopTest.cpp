/*
 * Starts two child programs with one window each on a running X server, asks for one of them to
 * quit by name, and checks that it leaves its event loop while the other goes on. Process ids tie
 * the parts together: TwoApplications turns them into application entries, and the window searches
 * take them as filters. The children must have started before their ids are read, and both windows
 * must be listed before the quit request, which would otherwise find nothing to close.
 */
#include <cstdint>
#include <memory>

#include <QGuiApplication>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include "Tallyvane/Overview/Page/ApplicationQuit.h"
#include "Tallyvane/Overview/Page/X11WindowClose.h"

namespace tallyvane {
namespace {

// An upper limit for a single wait, one minute in milliseconds. The waits return as soon as their
// condition holds, so the size costs time only in a failing run.
constexpr int kPatienceMs = 60'000;

// Two running applications: the one to quit and a stranger whose process is another.
class TwoApplications final : public DesktopApplicationSource {
public:
    std::int64_t targetPid = -1;
    std::int64_t strangerPid = -1;

    // Knows the two children alone; a pid of another program on the same display gives nullopt and
    // so belongs to no application here.
    std::optional<DesktopApplication> running(std::int64_t pid) const override
    {
        if (pid == targetPid)
            return target();
        if (pid == strangerPid)
            return DesktopApplication { "org.example.Stranger", "", "Stranger", {}, {}, {} };
        return std::nullopt;
    }
    // Lists the target only, so the stranger can be reached by pid but not by name.
    std::vector<DesktopApplication> running() const override { return { target() }; }
    std::optional<DesktopApplication> installed(const std::string&) const override { return std::nullopt; }

private:
    static DesktopApplication target() { return { "org.example.Target", "", "Target", {}, {}, {} }; }
};

// Returns before the process is up; processId() is valid only after waitForStarted(). The QProcess
// destructor kills a child still running, so a failed assertion leaves none behind.
std::unique_ptr<QProcess> startChild(const char* title)
{
    auto child = std::make_unique<QProcess>();
    child->start(QStringLiteral(TALLYVANE_WINDOW_CLOSE_CHILD), { QString::fromLatin1(title) });
    return child;
}

X11WindowClose::PidFilter pidIs(std::int64_t pid)
{
    return [pid](std::int64_t other) { return other == pid; };
}

// The script runs this twice: under openbox (TALLYVANE_WINDOW_MANAGER=1) and on the bare server.
TEST(WindowCloseOnADesktop, QuitsTheApplicationByItsWindowsAndLeavesAnotherAlone)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb)";
    const bool withManager = qEnvironmentVariableIntValue("TALLYVANE_WINDOW_MANAGER") == 1;

    const auto target = startChild("Target");
    const auto stranger = startChild("Stranger");
    ASSERT_TRUE(target->waitForStarted(kPatienceMs) && stranger->waitForStarted(kPatienceMs));
    TwoApplications applications;
    applications.targetPid = target->processId();
    applications.strangerPid = stranger->processId();

    X11WindowClose::Windows targetWindows;
    X11WindowClose::Windows strangerWindows;
    // A started process has no window yet, so both searches are repeated until each yields exactly
    // one id.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            targetWindows = X11WindowClose::find(pidIs(applications.targetPid));
            strangerWindows = X11WindowClose::find(pidIs(applications.strangerPid));
            return targetWindows.ids.size() == 1 && strangerWindows.ids.size() == 1;
        },
        kPatienceMs))
        << "both windows appear";
    EXPECT_EQ(targetWindows.managed, withManager) << "closed through the window manager exactly when one runs";

    int monitors = 0;
    // Keeps the real quit and window requests and replaces only the last resort with a counter.
    auto desktop = ApplicationQuit::standardDesktop();
    desktop.openSystemMonitor = [&] { ++monitors; };
    ApplicationQuit::ask(applications, "Target", desktop);

    ASSERT_TRUE(QTest::qWaitFor([&] { return target->state() == QProcess::NotRunning; }, kPatienceMs))
        << "the application ends on its own";
    EXPECT_EQ(target->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(target->exitCode(), 0);
    EXPECT_EQ(target->readAllStandardOutput(), "closed\n") << "it left its event loop, it was not killed";
    EXPECT_EQ(monitors, 0) << "a polite way existed";

    // The stranger got no request: its window is still there, and it still closes when asked.
    EXPECT_EQ(stranger->state(), QProcess::Running);
    EXPECT_EQ(X11WindowClose::find(pidIs(applications.strangerPid)).ids, strangerWindows.ids);
    EXPECT_TRUE(stranger->readAllStandardOutput().isEmpty());
    // Shows that the stranger's window could be closed all along, so its earlier silence means it
    // was not asked.
    EXPECT_EQ(X11WindowClose::closeWindowsOf(pidIs(applications.strangerPid)), 1U);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stranger->state() == QProcess::NotRunning; }, kPatienceMs));
    EXPECT_EQ(stranger->exitCode(), 0);

    EXPECT_TRUE(X11WindowClose::find(pidIs(applications.targetPid)).ids.empty()) << "its window is gone";
}

} // namespace
} // namespace tallyvane
