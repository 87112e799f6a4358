/*
 * Drives the internet check history of a SystemMonitor through its public calls and compares the
 * result with the JSON file it keeps in a cache folder under a temporary home. Time moves only
 * when a test advances the manual clock, so age limits can be hit to the second. Recording depends
 * on a switch kept in the defaults, while loading happens when a monitor is made. Tests that look
 * at the file after recording or clearing flush the pending writes first.
 */
#include <filesystem>
#include <limits>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "MeterCore/AppFiles.h"
#include "MeterCore/tests/support/TemporaryHome.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Model/LoopWorkers.h"
#include "Tallyvane/Model/ManualLoopClock.h"
#include "Tallyvane/System/SystemMonitor.h"

using namespace tallyvane;

namespace {

class InternetCheckHistoryTest : public TemporaryHome {
protected:
    // The new monitor reads the history file as it stands at this call, so a test that prepares a
    // file must write it beforehand.
    std::unique_ptr<SystemMonitor> makeMonitor()
    {
        return std::make_unique<SystemMonitor>(SystemMonitor::Services { *m_defaults, m_clock, m_workers, cache() });
    }
    std::filesystem::path cache() const { return root() / "cache"; }
    std::filesystem::path file() const { return cache() / "internet-checks.json"; }
    // Needs an existing file of at most 1,000,000 bytes, so flush the monitor before calling it;
    // malformed text makes the parse throw.
    nlohmann::json onDisk() const { return nlohmann::json::parse(*AppFiles::readBytes(file(), 1'000'000)); }
    void SetUp() override
    {
        TemporaryHome::SetUp();
        m_defaults = std::make_unique<DefaultsStore>(root() / "defaults.json");
        std::filesystem::create_directories(cache());
    }

    // Monitors are locals of the test bodies, so they are gone before these members they were
    // built on.
    ManualLoopClock m_clock;
    LoopWorkers m_workers;
    // Made in SetUp: the temporary root exists only from then on.
    std::unique_ptr<DefaultsStore> m_defaults;
};

TEST_F(InternetCheckHistoryTest, RecordsOnlyWhileKeptAndOnlyFiniteNonNegativeTimes)
{
    auto monitor = makeMonitor();
    EXPECT_FALSE(monitor->keepResponseHistory());
    monitor->recordInternetCheck(true, 12);
    // Flushed although nothing should be pending: a wrongly queued write would otherwise reach the
    // disk after the check for the file.
    monitor->flushWrites();
    EXPECT_TRUE(monitor->internetChecks().empty());
    EXPECT_FALSE(std::filesystem::exists(file()));

    monitor->setKeepResponseHistory(true);
    EXPECT_EQ(m_defaults->boolean("bandwidth.responseHistory"), true);
    constexpr double inf = std::numeric_limits<double>::infinity();
    // NaN compares false with everything, so a plain "less than zero" test would let it through.
    for (const double refused : { std::numeric_limits<double>::quiet_NaN(), inf, -inf, -0.5 })
        monitor->recordInternetCheck(true, refused);
    EXPECT_TRUE(monitor->internetChecks().empty());
    monitor->recordInternetCheck(false, 0);
    // Negative zero equals zero and so counts as non-negative; with 0 and 41.5 it makes three
    // entries.
    monitor->recordInternetCheck(true, -0.0);
    monitor->recordInternetCheck(true, 41.5);
    ASSERT_EQ(monitor->internetChecks().size(), 3U);
    EXPECT_FALSE(monitor->internetChecks()[0].success);
    monitor->flushWrites();
    const auto stored = onDisk();
    ASSERT_EQ(stored.size(), 3U);
    EXPECT_EQ(stored[2]["milliseconds"], 41.5);
    EXPECT_EQ(stored[2]["time"], referenceSeconds(m_clock.now()));

    // Switched off: no further recording, the list and the file stay.
    monitor->setKeepResponseHistory(false);
    monitor->recordInternetCheck(true, 5);
    EXPECT_EQ(monitor->internetChecks().size(), 3U);
}

TEST_F(InternetCheckHistoryTest, KeepsTheLastDayAndAtMostADaysWorthOfMinutes)
{
    auto monitor = makeMonitor();
    monitor->setKeepResponseHistory(true);
    monitor->recordInternetCheck(true, 1);
    m_clock.advance(Seconds(1));
    monitor->recordInternetCheck(true, 2);
    // 1 + 86,399 = 86,400 seconds since the first check, which drops it; the second, at 86,399,
    // stays beside the new one.
    m_clock.advance(Seconds(86'399));
    // The first is now exactly a day old, the second a moment younger.
    monitor->recordInternetCheck(true, 3);
    ASSERT_EQ(monitor->internetChecks().size(), 2U);
    EXPECT_EQ(monitor->internetChecks()[0].milliseconds, 2);

    // The clock stands still here, so only the count can drop entries: 2 held + 1,438 = 1,440, the
    // minutes of a day.
    for (int i = 0; i < 1'438; ++i)
        monitor->recordInternetCheck(true, 100 + i);
    ASSERT_EQ(monitor->internetChecks().size(), 1'440U);
    EXPECT_EQ(monitor->internetChecks().front().milliseconds, 2);
    // The 1,441st check pushes the oldest out.
    monitor->recordInternetCheck(true, 9);
    ASSERT_EQ(monitor->internetChecks().size(), 1'440U);
    EXPECT_EQ(monitor->internetChecks().front().milliseconds, 3);
    EXPECT_EQ(monitor->internetChecks().back().milliseconds, 9);
}

TEST_F(InternetCheckHistoryTest, LoadingPrunesOldChecksKeepsFutureOnesAndFailsSoft)
{
    const double now = referenceSeconds(m_clock.now());
    AppFiles::writeJson(nlohmann::json::array({
                            { { "time", now - 86'400 }, { "milliseconds", 1 }, { "success", true } },
                            { { "time", now - 10 }, { "milliseconds", 2 }, { "success", false } },
                            { { "time", now + 3'600 }, { "milliseconds", 3 }, { "success", true } },
                        }),
        file());
    {
        // The inner scope destroys this monitor before the file is overwritten below.
        auto monitor = makeMonitor();
        ASSERT_EQ(monitor->internetChecks().size(), 2U);
        EXPECT_EQ(monitor->internetChecks()[0].milliseconds, 2);
        EXPECT_EQ(monitor->internetChecks()[1].milliseconds, 3);
    }
    // The first text is valid JSON whose entry lacks fields, the second breaks off; loading must
    // give an empty list instead of throwing.
    for (const std::string broken : { "[{\"time\": 1}]", "{", "" }) {
        SCOPED_TRACE(broken);
        AppFiles::writeBytes(broken, file());
        EXPECT_TRUE(makeMonitor()->internetChecks().empty());
    }
}

TEST_F(InternetCheckHistoryTest, ClearingEmptiesTheListAndWritesAnEmptyArrayWhateverTheSwitch)
{
    auto monitor = makeMonitor();
    monitor->setKeepResponseHistory(true);
    monitor->recordInternetCheck(true, 7);
    // Switched off first, to show that clearing, unlike recording, does not depend on the switch.
    monitor->setKeepResponseHistory(false);
    monitor->clearHistory();
    monitor->flushWrites();
    EXPECT_TRUE(monitor->internetChecks().empty());
    EXPECT_EQ(onDisk(), nlohmann::json::array());
}

} // namespace
