/*
 * Checks when a usage reading leads to a desktop notification, what the notification says and how
 * a repeat is held back. The plain tests pass a reading straight to the decision and key
 * functions, so they need neither a bus nor a store. The bus tests run the whole path: a reading
 * goes through notifyIfNeeded to a notification server, and the notice's key ends up in the
 * defaults store. That path finishes in the event loop, so these tests pump events or wait for a
 * signal before they check the outcome.
 */
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "MeterCore/tests/support/TemporaryFolder.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/StatusItems/DesktopNotifications.h"
#include "Tallyvane/StatusItems/MeterNotifications.h"
#include "Tallyvane/TestSupport/PrivateSessionBus.h"

namespace tallyvane {
namespace {

const Date kNow = dateFromUnixSeconds(1'765'450'000);

ModelReading reading(std::vector<UsageWindow> windows, std::optional<Date> observed = kNow, bool confirmed = true)
{
    // The third member stays at kNow even when observed is older or absent, so the cases vary the
    // observation time alone.
    return { std::move(windows), observed, kNow, confirmed };
}

using Action = MeterNotifications::Action;

TEST(MeterNotifications, Decisions)
{
    const Date reset = dateFromUnixSeconds(1'765'460'000);
    const UsageWindow at85 { "5-hour", 85, reset, std::nullopt };
    // The key joins window name, reset time in Unix seconds and status. A change in any of the
    // three makes a new key, and so a new alert.
    const std::string key85 = "5-hour:1765460000:high";
    struct Case {
        const char* name;
        ModelReading reading;
        std::optional<bool> enabled;
        std::optional<std::string> last;
        Action expected;
    };
    // The expected actions fix the order of the checks. Switched off gives ignore even at 10%,
    // where an enabled meter would forget its key, and a reading without windows leaves the stored
    // key alone. The age limit excludes 60 s itself: 59 s still announces. At 100% the status part
    // turns from high to capped, so key85 no longer matches and the alert goes out again.
    const std::vector<Case> cases {
        { "exactly 85 alerts", reading({ at85 }), std::nullopt, std::nullopt, Action::announce },
        { "84.9 forgets the key", reading({ { "5-hour", 84.9, reset, {} } }), std::nullopt, key85, Action::forget },
        { "same window, reset and status", reading({ at85 }), std::nullopt, key85, Action::alreadyAnnounced },
        { "new status alerts again", reading({ { "5-hour", 100, reset, {} } }), std::nullopt, key85, Action::announce },
        { "observed 60 s ago", reading({ at85 }, kNow - Seconds(60)), std::nullopt, std::nullopt, Action::ignore },
        { "observed 59 s ago", reading({ at85 }, kNow - Seconds(59)), std::nullopt, std::nullopt, Action::announce },
        { "unconfirmed", reading({ at85 }, kNow, false), std::nullopt, std::nullopt, Action::ignore },
        { "not observed", reading({ at85 }, std::nullopt), std::nullopt, std::nullopt, Action::ignore },
        { "switched off", reading({ at85 }), false, key85, Action::ignore },
        { "switched off, below 85", reading({ { "w", 10, {}, {} } }), false, key85, Action::ignore },
        { "explicitly on", reading({ at85 }), true, std::nullopt, Action::announce },
        { "no windows", reading({}), std::nullopt, key85, Action::ignore },
    };
    for (const auto& c : cases)
        EXPECT_EQ(MeterNotifications::decide(c.reading, kNow, c.enabled, c.last).action, c.expected) << c.name;
}

TEST(MeterNotifications, NoticeTexts)
{
    // At 120% the title keeps the reported figure, while the remaining share stops at 0 instead of
    // going to -20. A window without a reset time puts "unknown" in the key.
    const auto capped = MeterNotifications::decide(reading({ { "Weekly", 120, std::nullopt, {} } }), kNow, {}, {});
    ASSERT_TRUE(capped.notice);
    EXPECT_EQ(capped.notice->key, "Weekly:unknown:capped");
    EXPECT_EQ(capped.notice->title, "Codex usage 120%");
    EXPECT_EQ(capped.notice->body, "Codex reports 0% remaining in the most constrained window.");
    // Among equal windows the first one wins.
    const Date reset = dateFromUnixSeconds(1'765'460'000.5);
    // The two windows differ in name and reset, so the key shows which one was picked: the second
    // would give "Weekly:unknown:high". The half second in the reset must survive into the key.
    const auto tie = MeterNotifications::decide(
        reading({ { "5-hour", 90, reset, {} }, { "Weekly", 90, std::nullopt, {} } }), kNow, {}, {});
    EXPECT_EQ(tie.notice->key, "5-hour:1765460000.5:high");
    EXPECT_EQ(tie.notice->body, "Codex reports 10% remaining in the most constrained window.");
}

// The key names the status by the program's one classification (the models core's): a use that
// is not a number counts as capped, a negative one as unknown.
TEST(MeterNotifications, KeyNamesTheUsageStatus)
{
    // noticeKey is called directly because decide does not announce below 85, so normal and busy
    // would not show up in an announced notice. 65 and 85 already belong to the higher status.
    const std::vector<std::pair<double, std::string>> cases {
        { 10, "normal" },
        { 65, "busy" },
        { 85, "high" },
        { 100, "capped" },
        { 140, "capped" },
        { -5, "unknown" },
        { std::nan(""), "capped" },
    };
    for (const auto& [used, status] : cases)
        EXPECT_EQ(MeterNotifications::noticeKey({ "Weekly", used, std::nullopt, {} }), "Weekly:unknown:" + status)
            << used;
}

// A session bus of our own, and on request python3-dbusmock's notification daemon on it.
class PrivateBus : public ::testing::Test {
protected:
    // If the bus is not connected, the assertion leaves SetUp early with m_bus and m_defaults
    // still null. googletest then skips the test body but still runs TearDown, which needs only
    // m_folder.
    void SetUp() override
    {
        m_folder = makeTemporaryFolder("tallyvane-notify-");
        ASSERT_TRUE(m_private.connected());
        m_bus = &m_private.bus();
        m_defaults = std::make_unique<DefaultsStore>(m_folder / "defaults.json");
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    void startNotificationServer()
    {
        ASSERT_TRUE(
            m_private.startMock("notification_daemon", "org.freedesktop.Notifications", m_folder / "notify.log"))
            << "the notification daemon did not start";
    }
    std::string log() const { return PrivateSessionBus::read(m_folder / "notify.log"); }

    std::filesystem::path m_folder;
    PrivateSessionBus m_private;
    // Points into m_private, which owns the connection.
    QDBusConnection* m_bus = nullptr;
    std::unique_ptr<DefaultsStore> m_defaults;
};

std::string permissionAnswer(MeterNotifications& notifications)
{
    std::optional<std::string> answer;
    // The answer may come during this call or later from the event loop. The loop below covers
    // both: it is skipped if the answer is already there, and otherwise handles events for up to
    // 10 s.
    notifications.requestPermission([&](std::string text) { answer = std::move(text); });
    QElapsedTimer timer;
    timer.start();
    while (!answer && timer.elapsed() < 10'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return answer.value_or("no answer");
}

TEST_F(PrivateBus, AlertGoesToTheNotificationServerOnceAndIsRemembered)
{
    startNotificationServer();
    DesktopNotifications desktop(*m_bus);
    // The clock stands at the readings' own observation time, so their age is 0 s and none is
    // ignored as too old.
    ManualClock clock(kNow);
    MeterNotifications notifications(*m_defaults, desktop, clock);
    EXPECT_EQ(permissionAnswer(notifications), "Notifications enabled");

    // The spy must exist before the reading is handed over, or it could miss the signal.
    QSignalSpy delivered(&notifications, &MeterNotifications::delivered);
    notifications.notifyIfNeeded(reading({ { "5-hour", 90, std::nullopt, {} } }));
    ASSERT_TRUE(delivered.wait(10'000));
    EXPECT_EQ(m_defaults->text("lastCodexNotice"), "5-hour:unknown:high");
    const std::string calls = log();
    EXPECT_NE(calls.find("Notify"), std::string::npos) << calls;
    EXPECT_NE(calls.find("Codex usage 90%"), std::string::npos) << calls;
    // Named after the desktop entry, with its icon.
    EXPECT_NE(calls.find("\"Tallyvane\" 0 \"tallyvane\""), std::string::npos) << calls;
    EXPECT_NE(calls.find("desktop-entry"), std::string::npos) << calls;

    // The same window again: nothing is sent.
    notifications.notifyIfNeeded(reading({ { "5-hour", 91, std::nullopt, {} } }));
    EXPECT_FALSE(delivered.wait(300));
    // Dropping below 85 forgets the key.
    notifications.notifyIfNeeded(reading({ { "5-hour", 50, std::nullopt, {} } }));
    // Checked without pumping events: the key has to be gone by the time notifyIfNeeded returns.
    EXPECT_FALSE(m_defaults->text("lastCodexNotice"));
}

TEST_F(PrivateBus, WithoutAServerNothingIsSentOrStored)
{
    // No daemon was started on this private bus, and one running on the user's desktop cannot be
    // reached from it.
    DesktopNotifications desktop(*m_bus);
    ManualClock clock(kNow);
    MeterNotifications notifications(*m_defaults, desktop, clock);
    EXPECT_EQ(
        permissionAnswer(notifications), "Notifications are off. You can change them in your desktop's settings.");
    QSignalSpy delivered(&notifications, &MeterNotifications::delivered);
    notifications.notifyIfNeeded(reading({ { "5-hour", 95, std::nullopt, {} } }));
    EXPECT_FALSE(delivered.wait(500));
    // 95% would alert if a server were there. The key must stay unset, since a stored one would
    // make the same alert count as already announced later.
    EXPECT_FALSE(m_defaults->text("lastCodexNotice"));
}

} // namespace
} // namespace tallyvane
