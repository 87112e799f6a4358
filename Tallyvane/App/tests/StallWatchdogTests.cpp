#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "MeterCore/tests/support/TemporaryFolder.h"
#include "Tallyvane/App/StallWatchdog.h"

namespace tallyvane {
namespace {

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
        // The watchdog notes a stretch once the next event begins.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    const auto report = text.str();
    const auto line = report.find("QTimer Timer 7 ms of QLabel \"clock\"");
    ASSERT_NE(line, std::string::npos) << report;
    // The line starts with the stretch's length: at least the slot's 120 ms.
    const auto start = report.rfind('\n', line) + 1;
    EXPECT_GE(std::stod(report.substr(start)), 115.0) << report;
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace tallyvane
