#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string_view>
#include <thread>

#include <time.h>

#include "MeterCore/tests/support/TemporaryFolder.h"
#include "Tallyvane/App/StallWatchdog.h"

namespace tallyvane {
namespace {

// The watchdog notes a stretch once the next event begins.
void letTheWatchdogNote()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

std::string report(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The report's text after `heading`, to be read field by field; none without it.
std::optional<std::istringstream> fieldsAfter(const std::string& written, std::string_view heading)
{
    const auto at = written.find(heading);
    if (at == std::string::npos)
        return std::nullopt;
    return std::istringstream(written.substr(at + heading.size()));
}

// A stretch's wall and CPU milliseconds, which open its line of the report; `at` is a place on that
// line past them.
struct StretchTimes {
    double wall = 0;
    double cpu = 0;
};
StretchTimes stretchTimes(const std::string& written, std::size_t at)
{
    const auto start = written.rfind('\n', at) + 1;
    std::istringstream fields(written.substr(start, at - start));
    StretchTimes times;
    std::string unit;
    fields >> times.wall >> unit >> times.cpu;
    return times;
}

TEST(StallWatchdog, NamesATimersOwnerAndIntervalAndOtherEventsByTheirReceiver)
{
    QLabel page;
    page.setObjectName(QStringLiteral("page"));
    auto* unnamed = new QWidget(&page);
    auto* owned = new QTimer(&page);
    owned->setInterval(250);
    auto* deeper = new QTimer(unnamed);
    deeper->setInterval(30'000);
    QTimer loose;
    loose.setInterval(5);
    auto* inner = new QLabel(unnamed);
    const struct {
        const QObject* receiver;
        QEvent::Type type;
        const char* expected;
    } cases[] {
        { owned, QEvent::Timer, "QTimer Timer 250 ms of QLabel \"page\"" },
        // Past unnamed parents of Qt's own classes to the named owner.
        { deeper, QEvent::Timer, "QTimer Timer 30000 ms of QLabel \"page\"" },
        { &loose, QEvent::Timer, "QTimer Timer 5 ms without owner" },
        { inner, QEvent::Paint, "QLabel Paint" },
        { &page, QEvent::MetaCall, "QLabel MetaCall \"page\"" },
    };
    for (const auto& [receiver, type, expected] : cases)
        EXPECT_EQ(StallWatchdog::describe(*receiver, type), expected);
}

TEST(StallWatchdog, AStallInATimersSlotIsReportedWithTheTimersOwner)
{
    const auto folder = makeTemporaryFolder("stall-watchdog-");
    const auto file = folder / "stalls.log";
    {
        StallWatchdog watchdog(file);
        QLabel clock;
        clock.setObjectName(QStringLiteral("clock"));
        auto* timer = new QTimer(&clock);
        timer->setInterval(7);
        timer->setSingleShot(true);
        bool ran = false;
        QObject::connect(timer, &QTimer::timeout, &clock, [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(120));
            ran = true;
        });
        timer->start();
        QElapsedTimer waited;
        waited.start();
        while (!ran && waited.elapsed() < 5'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_TRUE(ran);
        letTheWatchdogNote();
    }
    const auto written = report(file);
    const auto line = written.find("QTimer Timer 7 ms of QLabel \"clock\"");
    ASSERT_NE(line, std::string::npos) << written;
    // The line starts with the stretch's length: the slot's 120 ms, measured to its end however
    // late the watchdog's looks come on a busy machine.
    EXPECT_GE(stretchTimes(written, line).wall, 115.0) << written;
    std::filesystem::remove_all(folder);
}

double threadCPUMilliseconds()
{
    timespec spent {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spent);
    return double(spent.tv_sec) * 1e3 + double(spent.tv_nsec) / 1e6;
}

// Keeps this thread busy for that much of its own CPU, however long the machine makes that take.
void spin(double cpuMilliseconds)
{
    const double until = threadCPUMilliseconds() + cpuMilliseconds;
    while (threadCPUMilliseconds() < until) { }
}

// Runs its work when a user event reaches it.
class Worker : public QObject {
public:
    explicit Worker(std::function<void()> work)
        : m_work(std::move(work))
    {
        setObjectName(QStringLiteral("worker"));
    }
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        m_work();
        return true;
    }

private:
    std::function<void()> m_work;
};

// A stretch inside a nested event is named after the outermost delivery, with the nested event as
// the last begun, and the main thread's CPU over it tells work from waiting.
TEST(StallWatchdog, AStretchNamesTheOutermostEventAndTheMainThreadsOwnCPUTime)
{
    // Nested in an event delivered to "page", or in work outside the event loop named "launch".
    const struct {
        const char* name;
        std::function<void()> work;
        bool busy;
        bool inEvent;
        const char* outermost;
    } cases[] {
        { "work", [] { spin(120); }, true, true, "QLabel MetaCall \"page\"" },
        { "wait", [] { std::this_thread::sleep_for(std::chrono::milliseconds(120)); }, false, true,
            "QLabel MetaCall \"page\"" },
        { "work at launch", [] { spin(120); }, true, false, "launch" },
    };
    for (const auto& [name, work, busy, inEvent, outermost] : cases) {
        SCOPED_TRACE(name);
        const auto folder = makeTemporaryFolder("stall-watchdog-");
        const auto file = folder / "stalls.log";
        {
            StallWatchdog watchdog(file);
            QLabel page;
            page.setObjectName(QStringLiteral("page"));
            Worker worker(work);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            {
                // As the application opens it around each event it delivers.
                const auto outer = inEvent ? std::make_unique<StallWatchdog::Delivery>(watchdog, page, QEvent::MetaCall)
                                           : std::make_unique<StallWatchdog::Delivery>(watchdog, "launch");
                QEvent nested(QEvent::User);
                QCoreApplication::sendEvent(&worker, &nested);
            }
            letTheWatchdogNote();
        }
        const auto written = report(file);
        // wall ms, CPU ms, the time from the start, the outermost event, the last begun
        const auto line = written.find(std::string(outermost) + "\tlast begun: QObject User \"worker\"");
        ASSERT_NE(line, std::string::npos) << written;
        const auto [wall, cpu] = stretchTimes(written, line);
        EXPECT_GE(wall, 115.0) << written;
        if (busy)
            EXPECT_GE(cpu, 100.0) << written;
        else
            EXPECT_LT(cpu, 40.0) << written;
        EXPECT_LE(cpu, wall + 5) << written;
        std::filesystem::remove_all(folder);
    }
}

// A stretch that begins as the watchdog is made, before any event, counts the CPU from then: the
// thread's work before the watchdog existed is not part of it. It is the one stretch with no event
// begun before it; a loaded machine adds stretches of its own (a late heartbeat with more CPU than
// a sleep has), so it is found by that in either list, not by its place.
TEST(StallWatchdog, AStretchBeforeTheFirstEventCountsOnlyItsOwnCPU)
{
    spin(150);
    const auto folder = makeTemporaryFolder("stall-watchdog-");
    const auto file = folder / "stalls.log";
    {
        StallWatchdog watchdog(file);
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        letTheWatchdogNote();
    }
    const auto written = report(file);
    constexpr std::string_view noEventBegun = "\tlast begun: \n";
    const auto end = written.find(noEventBegun);
    ASSERT_NE(end, std::string::npos) << written;
    const auto [wall, cpu] = stretchTimes(written, end);
    EXPECT_GE(wall, 115.0) << written;
    EXPECT_LT(cpu, 40.0) << written;
    std::filesystem::remove_all(folder);
}

double epochSeconds()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The first window shown is noted by the wall clock and the main thread's CPU since it began (the
// launch as a user sees it ends there); a later window changes neither.
TEST(StallWatchdog, NotesWhenTheFirstWindowIsShown)
{
    const auto folder = makeTemporaryFolder("stall-watchdog-");
    const auto file = folder / "stalls.log";
    const auto showAndWait = [](QWidget& window) {
        window.resize(200, 100);
        window.show();
        QElapsedTimer waited;
        waited.start();
        while (!(window.windowHandle() && window.windowHandle()->isExposed()) && waited.elapsed() < 30'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return window.windowHandle() && window.windowHandle()->isExposed();
    };
    double before = 0;
    double after = 0;
    double cpuBefore = 0;
    double cpuAfter = 0;
    {
        StallWatchdog watchdog(file);
        QWidget first;
        QWidget second;
        before = epochSeconds();
        cpuBefore = threadCPUMilliseconds();
        ASSERT_TRUE(showAndWait(first));
        after = epochSeconds();
        cpuAfter = threadCPUMilliseconds();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(showAndWait(second));
    }
    const auto written = report(file);
    auto line = fieldsAfter(written, "the first window shown at ");
    ASSERT_TRUE(line) << written;
    double shown = 0;
    double cpu = 0;
    std::string words;
    *line >> shown;
    while (*line >> words && words != "after") { }
    *line >> cpu;
    EXPECT_GE(shown, before) << written;
    EXPECT_LE(shown, after) << written;
    // Written to a tenth of a millisecond.
    EXPECT_GE(cpu, cpuBefore - 0.05) << written;
    EXPECT_LE(cpu, cpuAfter + 0.05) << written;
    std::filesystem::remove_all(folder);
}

// Work outside the event loop that delivers events on the way is split into stretches at each; its
// whole wall and CPU time is reported as well, under its name.
TEST(StallWatchdog, NamedWorkOutsideTheLoopIsReportedWholeAcrossTheEventsItDelivers)
{
    const auto folder = makeTemporaryFolder("stall-watchdog-");
    const auto file = folder / "stalls.log";
    {
        StallWatchdog watchdog(file);
        Worker worker([&] { spin(40); });
        {
            const StallWatchdog::Delivery launch(watchdog, "the launch");
            for (int piece = 0; piece < 3; ++piece) {
                spin(40);
                QEvent nested(QEvent::User);
                QCoreApplication::sendEvent(&worker, &nested);
            }
        }
        letTheWatchdogNote();
    }
    const auto written = report(file);
    auto line = fieldsAfter(written, "work outside the event loop, whole:\n");
    ASSERT_TRUE(line) << written;
    double wall = 0;
    double cpu = 0;
    std::string unit;
    std::string cpuUnit;
    std::string name;
    *line >> wall >> unit >> cpu >> unit >> cpuUnit;
    std::getline(*line >> std::ws, name);
    EXPECT_EQ(name, "the launch") << written;
    // Six pieces of 40 ms of CPU, none of which alone is a stretch of 240 ms.
    EXPECT_GE(cpu, 235.0) << written;
    EXPECT_GE(wall, cpu - 5) << written;
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace tallyvane
