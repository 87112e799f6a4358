// The texts of the overview panel and of the older system analysis page, from readings given
// directly.

#include <gtest/gtest.h>

#include "Tallyvane/System/Analysis/AnalysisTexts.h"
#include "Tallyvane/System/Analysis/SystemAnalysisContent.h"
#include "Tallyvane/System/Analysis/SystemOverviewContent.h"

namespace tallyvane {
namespace {

namespace Content = SystemAnalysisContent;
// Zurich is one hour ahead of UTC in December, so a text formatted without the zone would differ
// from the expected one by an hour.
const AnalysisTexts::TimeStyle kZurich { *Calendar::named("Europe/Zurich"), ClockText::HourCycle::twentyFourHour };

// Keeps the tiles' order, so comparing the result checks the order as well as the wording.
std::vector<std::string> titles(const std::vector<AnalysisTile>& tiles)
{
    std::vector<std::string> result;
    for (const auto& tile : tiles)
        result.push_back(tile.title);
    return result;
}

TEST(AnalysisTexts, ByteCountsInDecimalUnits)
{
    // Units step by 1,000, not 1,024: 17'179'869'184 bytes read 17.18 GB, not 16. KB shows no
    // decimals, MB up to one and GB up to two, with trailing zeros dropped. The unit is chosen
    // with rounding in mind, so 999'999'999 reads 1 GB instead of 1000 MB.
    const std::vector<std::pair<long long, std::string>> cases {
        { 0, "Zero KB" },
        { 1, "1 byte" },
        { 999, "999 bytes" },
        { 1000, "1 KB" },
        { 12'345, "12 KB" },
        { 1'500'000, "1.5 MB" },
        { 1'234'567'890, "1.23 GB" },
        { 8'590'000'000, "8.59 GB" },
        { 17'179'869'184, "17.18 GB" },
        { 2'000'000'000, "2 GB" },
        { 994'662'584'320, "994.66 GB" },
        { 999'999'999, "1 GB" },
        { 4'000'000'000'000, "4 TB" },
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(AnalysisTexts::byteCount(bytes), text) << bytes;
    // Readings are doubles: the fraction of a byte does not disturb the text, and a value far
    // beyond the range of long long gives the same dash as a missing key.
    EXPECT_EQ(AnalysisTexts::byteReading({ { "memory.active", 8'590'000'000.9 } }, "memory.active"), "8.59 GB");
    EXPECT_EQ(AnalysisTexts::byteReading({ { "memory.active", 1e300 } }, "memory.active"), "\u2014");
    EXPECT_EQ(AnalysisTexts::byteReading({}, "memory.active"), "\u2014");
}

TEST(AnalysisTexts, DatesInTheUsersZoneAndClock)
{
    // The fraction is cut, not rounded: 25.7 seconds must read 25 in the texts below.
    const Date date = dateFromUnixSeconds(1733900005.7); // 2024-12-11 06:53:25 UTC
    EXPECT_EQ(AnalysisTexts::dateTime(date, kZurich), "Dec 11, 2024 at 07:53:25");
    EXPECT_EQ(AnalysisTexts::dateTime(date, { Calendar::utc(), ClockText::HourCycle::twelveHour }),
        "Dec 11, 2024 at 6:53:25 AM");
    EXPECT_EQ(AnalysisTexts::dateShortTime(date, kZurich), "Dec 11, 2024 at 07:53");
}

TEST(SystemOverviewContent, TilesAndTheBatteryTile)
{
    // The expected values stand in tile order, and their number tells whether the battery tile is
    // there.
    struct Case {
        SystemReadings::Values latest;
        std::vector<std::string> values;
    };
    // Percentages round to whole numbers: 37.26 gives 37% and 79.6 gives 80%. The fourth tile
    // appears when battery.present is 1, with a dash if the charge is missing. At 0, at 0.5 or
    // without that reading there is no battery tile, even if a charge of 50 was reported.
    const std::vector<Case> cases {
        { { { "cpu.total", 37.26 }, { "memory.compressed", 1'234'567'890 }, { "storage.important", 5e11 } },
            { "37%", "1.23 GB", "500 GB" } },
        { { { "cpu.total", 99.7 }, { "battery.present", 1 }, { "battery.charge", 79.6 } },
            { "100%", "\u2014", "\u2014", "80%" } },
        { { { "battery.present", 1 } }, { "\u2014", "\u2014", "\u2014", "\u2014" } },
        { { { "battery.present", 0 }, { "battery.charge", 50 } }, { "\u2014", "\u2014", "\u2014" } },
        { { { "battery.present", 0.5 }, { "battery.charge", 50 } }, { "\u2014", "\u2014", "\u2014" } },
    };
    for (const auto& c : cases) {
        const auto content = SystemOverviewContent::make(c.latest, true);
        std::vector<std::string> values;
        for (const auto& tile : content.tiles)
            values.push_back(tile.value);
        EXPECT_EQ(values, c.values);
        EXPECT_FALSE(content.paused);
    }
    // Without any readings the three fixed tiles remain, so the panel keeps its shape while
    // paused.
    const auto paused = SystemOverviewContent::make({}, false);
    EXPECT_TRUE(paused.paused);
    EXPECT_EQ(titles(paused.tiles), (std::vector<std::string> { "CPU", "Compressed", "Available to apps" }));
    EXPECT_EQ(paused.tiles[1].seriesKey, "memory.compressed");
}

TEST(SystemAnalysisContent, TabsAndWindowsAreCorrected)
{
    // An unknown or empty tab falls back to memory, and a window of 14 days or none at all falls
    // back to one day.
    EXPECT_EQ(Content::shownTab("battery"), "battery");
    EXPECT_EQ(Content::shownTab("network"), "memory");
    EXPECT_EQ(Content::shownTab(""), "memory");
    EXPECT_EQ(Content::windowDays(14), 1);
    EXPECT_EQ(Content::windowDays(7), 7);
    EXPECT_EQ(Content::windowDays(30), 30);
    EXPECT_EQ(Content::windowDays(std::nullopt), 1);
}

TEST(SystemAnalysisContent, TileTexts)
{
    // Several keys are left out on purpose, so that the tiles can be checked with figures and with
    // gaps from one set of readings.
    const SystemReadings::Values latest { { "cpu.total", 37.26 }, { "cpu.user", 20 },
        { "memory.active", 8'590'000'000 }, { "battery.charge", 79.6 }, { "load.0", 1.234 }, { "load.1", 2 },
        { "load.2", 0.5 } };
    const auto cpu = Content::cpuTiles(latest, 8);
    // This page keeps one decimal where the overview panel rounds to a whole percent: the same
    // 37.26 reads 37% there.
    EXPECT_EQ(cpu[0].value, "37.3%");
    EXPECT_EQ(cpu[0].detail, "Total computer capacity");
    // A missing figure keeps its unit here: the dash replaces the number and the percent sign
    // stays.
    EXPECT_EQ(cpu[2].value, "\u2014%");
    // The core count comes from the second argument of cpuTiles, not from the readings.
    EXPECT_EQ(cpu[3].value, "8");
    EXPECT_EQ(Content::memoryTiles(latest)[0].value, "8.59 GB");
    EXPECT_EQ(titles(Content::memoryTiles(latest)),
        (std::vector<std::string> { "Active memory", "Wired", "Compressed", "Swap used" }));
    EXPECT_EQ(Content::batteryTiles(latest)[0].value, "80%");
    // Each load has exactly one decimal, so 2 reads 2.0, and each missing load gets its own dash.
    EXPECT_EQ(Content::loadAverages(latest), "1.2 / 2.0 / 0.5");
    EXPECT_EQ(Content::loadAverages({}), "\u2014 / \u2014 / \u2014");
    EXPECT_EQ(titles(Content::storageTiles({})),
        (std::vector<std::string> { "Available to apps", "Free space", "Total capacity" }));
}

TEST(SystemAnalysisContent, BatteryModeAndTimeText)
{
    // Exactly 0 or 1 settles the mode. A value in between, or no reading, counts as still checking
    // and not as a missing battery.
    EXPECT_EQ(Content::batteryMode({ { "battery.present", 0 } }), Content::BatteryMode::none);
    EXPECT_EQ(Content::batteryMode({ { "battery.present", 1 } }), Content::BatteryMode::internal);
    EXPECT_EQ(Content::batteryMode({ { "battery.present", 0.5 } }), Content::BatteryMode::checking);
    EXPECT_EQ(Content::batteryMode({}), Content::BatteryMode::checking);

    // The minutes are shown when battery.external is 0, cut from 95.9 to 95. With that reading
    // missing or at 0.5 the text speaks of external power, whatever the minutes say.
    const std::vector<std::pair<SystemReadings::Values, std::string>> times {
        { { { "battery.external", 0 }, { "battery.minutes", 95.9 } }, "About 95 min" },
        { { { "battery.external", 1 }, { "battery.minutes", 95.9 } }, "On external power" },
        { { { "battery.minutes", 95.9 } }, "On external power" },
        { { { "battery.external", 0.5 } }, "On external power" },
        { { { "battery.external", 0 } }, "Not reported" },
    };
    for (const auto& [latest, text] : times)
        EXPECT_EQ(Content::batteryTime(latest), text);
}

TEST(SystemAnalysisContent, PowerStatesAreTheNewestTwentyWithExternalPowerReadings)
{
    GaugeArchive archive;
    // Twenty-six buckets, one a minute from 07:00 UTC, leave more than twenty with a power
    // reading, so the limit takes effect.
    for (int index = 0; index < 26; ++index) {
        GaugeBucket bucket {
            .start = dateFromUnixSeconds(1733900400.0 + 60 * index), .seconds = 60, .sums = {}, .counts = {}
        };
        bucket.sums["cpu.total"] = 1;
        bucket.counts["cpu.total"] = 1;
        if (index != 3) { // one bucket without a power reading
            // With a count of 2, even buckets average 2 / 2 = 1, external power throughout, and
            // odd ones 1 / 2 = 0.5, a mixed interval.
            bucket.sums["battery.external"] = index % 2 == 0 ? 2 : 1;
            bucket.counts["battery.external"] = 2;
        }
        archive.buckets.push_back(bucket);
    }
    const auto states = Content::powerStates(archive, kZurich);
    ASSERT_EQ(states.size(), 20u);
    // Newest first: bucket 25 leads, starts at 07:25 UTC and so reads 08:25 in Zurich. Twenty
    // entries back from there end at bucket 6.
    EXPECT_EQ(states.front().start, dateFromUnixSeconds(1733900400.0 + 60 * 25));
    EXPECT_EQ(states.front().state, "Battery / mixed interval");
    EXPECT_EQ(states[1].state, "External power");
    EXPECT_EQ(states.front().time, "Dec 11, 2024 at 08:25");
    EXPECT_EQ(states.back().start, dateFromUnixSeconds(1733900400.0 + 60 * 6));
}

TEST(SystemAnalysisContent, HistoryCardsOfEachTab)
{
    // The titles stand in card order. "network" gives the memory cards, while "gpu" gives an empty
    // list, so the checks on each card do not run for it.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases {
        { "summary", { "CPU \u00B7 total capacity", "Memory counters" } },
        { "memory", { "Memory history", "Swap history" } },
        { "network", { "Memory history", "Swap history" } },
        { "cpu", { "Processor activity" } },
        { "storage", { "Available capacity \u00B7 startup volume" } },
        { "battery", { "Charge history" } },
        { "gpu", {} },
    };
    for (const auto& [tab, expected] : cases) {
        std::vector<std::string> shown;
        for (const auto& spec : Content::histories(tab, 7)) {
            shown.push_back(spec.title);
            EXPECT_EQ(spec.days, 7);
            EXPECT_FALSE(spec.from);
            EXPECT_TRUE(spec.interactive);
            // Series in GB are divided by 1e9 to match the decimal units of the tiles; other units
            // are drawn as they are.
            EXPECT_EQ(spec.scale, spec.unit == "GB" ? 1e9 : 1.0);
        }
        EXPECT_EQ(shown, expected) << tab;
    }
    std::vector<std::string> memorySeries;
    // The result is held in a variable because the loop below walks a member of its first element,
    // which must outlive the loop.
    const auto memory = Content::histories("memory", 7);
    for (const auto& series : memory.front().keys)
        memorySeries.push_back(series.label);
    EXPECT_EQ(memorySeries, (std::vector<std::string> { "Active", "Wired", "Compressed" }));
}

} // namespace
} // namespace tallyvane
