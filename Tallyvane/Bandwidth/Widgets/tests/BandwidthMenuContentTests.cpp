// The bandwidth dropdown's content builders: friendly names, signal words, the status row, the
// chart's points and geometry, the application rows and the speed-test state.

#include <gtest/gtest.h>

#include <deque>

#include "Tallyvane/Bandwidth/Widgets/BandwidthMenuChart.h"
#include "Tallyvane/Bandwidth/Widgets/BandwidthMenuNames.h"
#include "Tallyvane/Bandwidth/Widgets/BandwidthMenuRows.h"
#include "Tallyvane/Bandwidth/Widgets/BandwidthMenuStatus.h"

namespace tallyvane {
namespace {

using namespace BandwidthMenu;

// One input name with the name and icon owner it must turn into; the tables below list these in
// the order FriendlyName holds them.
struct NameCase {
    const char* name;
    FriendlyName expected;
};

TEST(BandwidthMenuNames, FriendlyNamesFollowTheRulesInOrder)
{
    const std::string system = "System";
    const std::string files(fileManagerOwner);
    const std::string web(webBrowserOwner);
    // Matching ignores case and accepts a fragment for web pages ("com.apple.WEBK"), but an
    // assistant's name must not be merely the start of a longer word: "claude-code" and "chatgptx"
    // keep their own names. A trailing " Helper" is dropped as often as it repeats, so "Firefox
    // Helper Helper" becomes "Firefox", while the lower-case " helper" stays. An empty name passes
    // through unchanged.
    const NameCase cases[] = {
        { "WebKitWebProcess", { "Web pages", web } },
        { "com.apple.WEBK", { "Web pages", web } },
        { "Web pages (WebKit)", { "Web pages", web } },
        { "CLAUDE", { "Claude", "Claude" } },
        { "claude-code", { "claude-code", "claude-code" } },
        { "Codex Helper", { "ChatGPT", "ChatGPT" } },
        { "chatgpt", { "ChatGPT", "ChatGPT" } },
        { "ChatGPT Helper (Renderer)", { "ChatGPT", "ChatGPT" } },
        { "chatgptx", { "chatgptx", "chatgptx" } },
        { "System Services", { system, files } },
        { "system services", { system, files } },
        // Names ending in "d" are programs like any other; only a process's unit makes it a daemon.
        { "systemd-resolved", { "systemd-resolved", "systemd-resolved" } },
        { "head", { "head", "head" } },
        { "sed", { "sed", "sed" } },
        { "discord", { "discord", "discord" } },
        { "nextcloud", { "nextcloud", "nextcloud" } },
        { "my daemond", { "my daemond", "my daemond" } },
        { "Firefox Helper Helper", { "Firefox", "Firefox" } },
        { "Firefox helper", { "Firefox helper", "Firefox helper" } },
        { "Unattributed traffic", { "Unattributed traffic", "Unattributed traffic" } },
        { "", { "", "" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(friendlyName(c.name), c.expected) << c.name;
}

TEST(BandwidthMenuNames, ADaemonIsWhatRunsAsOneWhateverItsName)
{
    // A process that runs as a daemon and has no application id of its own.
    const ProcessPlace daemon { true, std::nullopt };
    for (const char* name : { "nginx", "zed", "sed" })
        EXPECT_EQ(friendlyName(name, daemon), (FriendlyName { "System", std::string(fileManagerOwner) })) << name;
    // "sed" and "discord" come back here without the daemon flag. "sed" gave "System" just above,
    // so the place decides and the spelling does not.
    for (const char* name : { "sed", "find", "fd", "ld", "discord" })
        EXPECT_EQ(friendlyName(name, ProcessPlace {}), (FriendlyName { name, name })) << name;
    // Shown by its own name, with its application's icon.
    EXPECT_EQ(friendlyName("gnome-terminal-server", ProcessPlace { false, "org.gnome.Terminal" }),
        (FriendlyName { "gnome-terminal-server", "org.gnome.Terminal" }));
    // Web pages and the assistants come first, wherever they run.
    EXPECT_EQ(friendlyName("WebKitNetworkProcess", ProcessPlace { true, "x" }).name, "Web pages");
}

TEST(BandwidthMenuNames, SignalWordsBelongToTheBetterSideOfEachBound)
{
    // Each bound belongs to the better word: -55 is still excellent, -67 good and -75 fair, and
    // anything lower is weak. NaN compares false with every bound, and it must end at the worst
    // word, not the best.
    const std::pair<double, const char*> cases[] = { { -40, "excellent" }, { -55, "excellent" }, { -55.5, "good" },
        { -67, "good" }, { -75, "fair" }, { -75.1, "weak" }, { std::numeric_limits<double>::quiet_NaN(), "weak" } };
    for (const auto& [rssi, word] : cases)
        EXPECT_EQ(signalQuality(rssi), word) << rssi;
}

// A wireless connection with no signal text of its own. The reading reaches statusRow as a
// separate argument, so a test can vary it without touching the connection.
NetworkIdentity::Connection wifi(std::string name)
{
    return {
        .id = "wlan0", .type = "Wi-Fi", .name = std::move(name), .localIP = {}, .signal = {}, .symbolName = "wifi"
    };
}

// Checks share one timestamp, so only their position in the list tells older from newer.
InternetCheck check(double ms, bool success = true)
{
    return { .time = dateFromUnixSeconds(0), .milliseconds = ms, .success = success };
}

TEST(BandwidthMenuStatus, SignalChipTruncatesTheReadingAndUsesItsOwnToneBounds)
{
    struct Case {
        double rssi;
        const char* text;
        ChipTone tone;
    };
    // The tone is chosen from the raw reading while the text drops the fraction toward zero. So
    // -60 and -60.1 both read "-60 dBm", yet only the first is at or above the -60 bound for the
    // good tone. From there down to -72 the tone is plain, and below that it warns. The words keep
    // their own bounds of -67 and -75, which is why "fair" appears with two tones.
    const Case cases[] = { { -59.9, "-59 dBm · good", ChipTone::good }, { -60, "-60 dBm · good", ChipTone::good },
        { -60.1, "-60 dBm · good", ChipTone::plain }, { -72, "-72 dBm · fair", ChipTone::plain },
        { -72.5, "-72 dBm · fair", ChipTone::warn }, { -80, "-80 dBm · weak", ChipTone::warn } };
    for (const auto& c : cases) {
        // With a successful connection state and no checks there is no response time, so the
        // signal chip stands alone.
        const auto row = statusRow({ wifi("Home") }, true, c.rssi, {});
        // ASSERT leaves the test at once on a wrong size; EXPECT would go on to index a vector
        // that may be empty.
        ASSERT_EQ(row.chips.size(), 1u) << c.rssi;
        EXPECT_EQ(row.chips[0], (Chip { c.text, c.tone, {} })) << c.rssi;
    }
}

TEST(BandwidthMenuStatus, ConnectionLabelsAndWhenChipsAppear)
{
    // A reading without a connection gives no signal chip, even a strong one such as -50.
    const auto none = statusRow({}, std::nullopt, -50, {});
    EXPECT_EQ(none, (StatusRow { "network.slash", "No connection", {} }));

    // "Unavailable" and an empty name both count as no name, and the label falls back to the
    // connection's type.
    const auto unnamed = statusRow({ wifi("Unavailable") }, std::nullopt, -50, {});
    EXPECT_EQ(unnamed.label, "Wi-Fi");
    EXPECT_EQ(unnamed.chips.size(), 1u); // the signal is still known
    EXPECT_EQ(statusRow({ wifi("") }, std::nullopt, std::nullopt, {}).label, "Wi-Fi");
    // A reading that is not finite is treated as absent, since it could not be printed as a whole
    // number of dBm.
    EXPECT_TRUE(statusRow({ wifi("Home") }, std::nullopt, std::numeric_limits<double>::infinity(), {}).chips.empty());

    const NetworkIdentity::Connection wired {
        .id = "enp3s0", .type = "Ethernet", .name = "Ethernet", .localIP = {}, .signal = "N/A", .symbolName = "network"
    };
    // The first connection in the list names the row. The wireless one behind it adds nothing, so
    // the -50 reading is not shown.
    const auto cable = statusRow({ wired, wifi("Home") }, std::nullopt, -50, { check(20) });
    EXPECT_EQ(cable.symbol, "network");
    EXPECT_EQ(cable.label, "Ethernet");
    ASSERT_EQ(cable.chips.size(), 1u); // no signal chip for a cable
    EXPECT_EQ(cable.chips[0], (Chip { "20 ms", ChipTone::plain, "Median of the last internet checks" }));

    const auto offline = statusRow({ wired }, false, std::nullopt, { check(20) });
    ASSERT_EQ(offline.chips.size(), 1u); // "Offline" stands instead of the response time
    EXPECT_EQ(offline.chips[0], (Chip { "Offline", ChipTone::bad, {} }));
}

// Bytes that flow are a link, whatever the connection list said; a failed internet check is
// "Offline" all the same.
TEST(BandwidthMenuStatus, OfflineAfterAFailedCheckWhileBytesFlow)
{
    // at() throws when there is no chip, which fails the test instead of reading past the end.
    const auto quiet = statusRow({}, false, std::nullopt, {});
    EXPECT_EQ(quiet.label, "No connection");
    EXPECT_EQ(quiet.chips.at(0).text, "Offline");

    // The last argument says that bytes are flowing. It replaces "No connection" with a generic
    // label and symbol, but the failed check still hides the 20 ms response time.
    const auto flowing = statusRow({}, false, std::nullopt, { check(20) }, true);
    EXPECT_EQ(flowing.symbol, "network");
    EXPECT_EQ(flowing.label, "Connected");
    ASSERT_EQ(flowing.chips.size(), 1u);
    EXPECT_EQ(flowing.chips[0], (Chip { "Offline", ChipTone::bad, {} }));
}

TEST(BandwidthMenuStatus, ResponseTimeIsTheUpperMiddleOfTheLastFiveSuccesses)
{
    // The failed 99 is left out, and 10, 20, 30, 40 remain. With an even count the upper of the
    // two middle values is taken: index 4 / 2 = 2, which is 30.
    EXPECT_EQ(medianResponse({ check(40), check(10), check(99, false), check(30), check(20) }), 30);
    // Halves round up here, 12.5 to 13, unlike the signal reading, which is truncated. The chip
    // also appears when the connection list is empty.
    EXPECT_EQ(statusRow({}, true, std::nullopt, { check(12.5) }).chips.at(0).text, "13 ms");
    // Six checks: the first one no longer counts.
    EXPECT_EQ(medianResponse({ check(1000), check(10), check(20), check(30), check(40), check(50) }), 30);
    EXPECT_EQ(medianResponse({ check(1000), check(5, false) }), 1000);
    // No success gives no value, which is different from a median of 0 ms.
    EXPECT_EQ(medianResponse({ check(5, false) }), std::nullopt);
    EXPECT_EQ(medianResponse({}), std::nullopt);
}

// Upload is half of download in each sample, so expected upload figures can be worked out from the
// download alone.
std::deque<TrafficSample> samplesAt(const std::vector<std::pair<double, double>>& timesAndDown)
{
    std::deque<TrafficSample> samples;
    for (const auto& [time, down] : timesAndDown)
        samples.push_back({ .time = dateFromUnixSeconds(time), .download = down, .upload = down / 2 });
    return samples;
}

TEST(BandwidthMenuStatus, SparklinesTakeTheLastFortySamples)
{
    // The counts cover an empty history, one just under the limit of forty and one just over it.
    for (const std::size_t count : { 0u, 39u, 41u }) {
        std::vector<std::pair<double, double>> values;
        // Each value equals its index, so the first value of the line tells how many samples were
        // dropped: 41 - 40 = 1, and 39 - 39 = 0.
        for (std::size_t i = 0; i < count; ++i)
            values.push_back({ double(i), double(i) });
        const auto line = sparkline(samplesAt(values), true);
        ASSERT_EQ(line.size(), std::min<std::size_t>(count, 40));
        // front() on an empty vector is undefined, so the empty case checks the size alone.
        if (count > 0) {
            EXPECT_EQ(line.front(), double(count - line.size()));
        }
        EXPECT_EQ(sparkline(samplesAt(values), false).size(), line.size());
    }
}

TEST(BandwidthMenuStatus, SpeedTestStates)
{
    const Date now = dateFromUnixSeconds(100'000);
    EXPECT_EQ(speedTestState(true, {}, std::nullopt, now), (SpeedTestState { true, {}, "Testing…" }));
    EXPECT_EQ(speedTestState(false, {}, std::nullopt, now).detail, "Not run yet");
    EXPECT_EQ(speedTestState(false, {}, "Collection paused.", now).detail, "Collection paused.");
    SpeedTestResult newest;
    newest.timestamp = now - Seconds(300);
    newest.downloadMbps = 120.4;
    newest.uploadMbps = 35.6;
    // The copy keeps the same timestamp, so the result used is picked by its place at the front of
    // the list.
    SpeedTestResult older = newest;
    older.downloadMbps = 1;
    // Speeds round to whole numbers, 120.4 to 120 and 35.6 to 36, and 300 seconds read as 5
    // minutes.
    EXPECT_EQ(speedTestState(false, { newest, older }, std::nullopt, now),
        (SpeedTestState { false, "120↓ 36↑", "Mbps · 5 minutes ago" }));
    // The newest result stands before a message left by a later failed run; a running test before both.
    EXPECT_EQ(speedTestState(false, { newest }, "Speed test failed: timed out.", now),
        (SpeedTestState { false, "120↓ 36↑", "Mbps · 5 minutes ago" }));
    EXPECT_EQ(speedTestState(true, { newest }, "Speed test failed: timed out.", now).detail, "Testing…");
    // Ages under a second and times in the future both read "now". One day and one week have words
    // of their own in place of a count.
    const std::pair<double, const char*> ages[]
        = { { 0.5, "now" }, { 1, "1 second ago" }, { 60, "1 minute ago" }, { 7200, "2 hours ago" },
              { 86400, "yesterday" }, { 3 * 86400, "3 days ago" }, { 8 * 86400, "last week" }, { -50, "now" } };
    for (const auto& [age, text] : ages)
        EXPECT_EQ(relativeDate(now - Seconds(age), now), text) << age;
}

TEST(BandwidthMenuChart, TenMinutesIncludeASampleExactlyAtTheCutOff)
{
    const double now = 1'000'000;
    const auto samples = samplesAt({ { now - 600.5, 1 }, { now - 600, 2 }, { now - 1, 3 } });
    // The sample 600.5 seconds old is dropped and the one exactly 600 seconds old stays. The live
    // range keeps samples as separate points, without averaging.
    const auto live = points(samples, "10m", dateFromUnixSeconds(now));
    ASSERT_EQ(live.size(), 2u);
    EXPECT_EQ(live[0], (Point { dateFromUnixSeconds(now - 600), 2, 1 }));
    EXPECT_TRUE(points({}, "10m", dateFromUnixSeconds(now)).empty());
}

TEST(BandwidthMenuChart, DayRangeAveragesQuarterHoursOfUniversalTime)
{
    // 10:14:59 and 10:15:00 UTC on 2025-12-06 fall into different buckets.
    const double quarter = 1'765'015'200; // 10:00:00
    const double now = quarter + 3600;
    // The first sample is half a second too old. The second, exactly a day old, opens its own
    // bucket. 899 and 100 seconds share one, though listed out of order: (2 + 4) / 2 = 3 down and
    // 1.5 up. 900 seconds starts the next.
    const auto samples = samplesAt({ { now - 86'400.5, 500 }, { now - 86'400, 10 }, { quarter + 899, 2 },
        { quarter + 100, 4 }, { quarter + 900, 6 } });
    // Any stored text but "10m" counts as the day.
    for (const char* range : { "24h", "hand-written" }) {
        const auto day = points(samples, range, dateFromUnixSeconds(now));
        ASSERT_EQ(day.size(), 3u) << range;
        // A point carries the start of its bucket; a day is 96 whole quarters, so this one equals
        // the cut-off itself.
        EXPECT_EQ(day[0], (Point { dateFromUnixSeconds(quarter - 86'400 + 3600), 10, 5 }));
        EXPECT_EQ(day[1], (Point { dateFromUnixSeconds(quarter), 3, 1.5 }));
        EXPECT_EQ(day[2], (Point { dateFromUnixSeconds(quarter + 900), 6, 3 }));
    }
}

TEST(BandwidthMenuChart, PeakIsTheFirstLargestDownload)
{
    const auto at = [](double t, double down) { return Point { dateFromUnixSeconds(t), down, 0 }; };
    EXPECT_EQ(peak({}), std::nullopt);
    // A flat zero line still has a peak, at the first point; only an empty list has none.
    EXPECT_EQ(peak({ at(0, 0), at(1, 0) }), 0u);
    EXPECT_EQ(peak({ at(0, 1), at(1, 5), at(2, 5), at(3, 2) }), 1u);
}

TEST(BandwidthMenuChart, GeometryOnASquareRootScale)
{
    // A single point leaves no gap to divide the width by, so it sits at x = 0.
    const auto single = geometry({ Point { {}, 0, 0 } }, 220);
    EXPECT_EQ(single.x, std::vector<double> { 0 });
    EXPECT_DOUBLE_EQ(single.base, 0.6 * 92);
    EXPECT_DOUBLE_EQ(single.down[0], single.base); // all zero: on the baseline
    EXPECT_DOUBLE_EQ(single.scale, 1); // a top below 1 counts as 1

    const auto shape = geometry({ Point { {}, 400, 100 }, Point { {}, 100, 0 }, Point { {}, 0, 0 } }, 200);
    EXPECT_EQ(shape.x, (std::vector<double> { 0, 100, 200 }));
    // The scale is the square root of the largest value, 400, and both directions share it. A
    // value of 100 therefore reaches 10 / 20, half of the room: half the way up to the 4-point
    // margin for download, and half the way down to a 2-point margin for upload.
    EXPECT_DOUBLE_EQ(shape.scale, 20);
    EXPECT_DOUBLE_EQ(shape.down[0], 4); // the top reaches 4 points below the top edge
    EXPECT_DOUBLE_EQ(shape.down[1], shape.base - (shape.base - 4) / 2);
    EXPECT_DOUBLE_EQ(shape.up[0], shape.base + (92 - shape.base - 2) / 2);
}

TEST(BandwidthMenuChart, PointerPicksTheNearestPoint)
{
    // Eleven points leave ten gaps of 22, and 33 / 22 = 1.5.
    EXPECT_EQ(inspectedIndex(33, 220, 11), 2u); // 1.5 rounds away from zero
    EXPECT_EQ(inspectedIndex(0, 220, 11), 0u);
    EXPECT_EQ(inspectedIndex(220, 220, 11), 10u);
    // With fewer than two points there is no spacing to measure, so no point is picked.
    EXPECT_EQ(inspectedIndex(100, 220, 1), std::nullopt);
    EXPECT_EQ(inspectedIndex(100, 220, 0), std::nullopt);
}

AppBandwidth app(std::string name, double down, double up, std::int64_t day = 0)
{
    AppBandwidth record;
    // The id must be copied before the next line moves the string away.
    record.id = name;
    record.displayName = std::move(name);
    record.downloadBps = down;
    record.uploadBps = up;
    record.download24h = day;
    return record;
}

TEST(BandwidthMenuRows, RecordsMergeUnderTheirFriendlyNamesBusiestFirst)
{
    std::vector<AppBandwidth> source { app("kernel_task", 10, 0), app("firefox", 500, 100), app("configd", 5, 5),
        app("idle", 0, 0), app("negative", -3, 1), app("trustd", 20, 0), app("Web pages (WebKit)", 1000, 0) };
    // Everything but firefox is marked as a daemon. The web record still becomes "Web pages",
    // because that rule comes first.
    for (auto& record : source)
        record.place.daemon = record.displayName != "firefox";
    const auto rows = BandwidthMenu::rows(source, true);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].name, "Web pages");
    EXPECT_EQ(rows[1].name, "firefox");
    EXPECT_EQ(rows[2].name, "System");
    EXPECT_EQ(rows[2].id, "System");
    EXPECT_EQ(rows[2].icon, fileManagerOwner);
    // 10 + 5 + 20 from kernel_task, configd and trustd. The record with -3 down and 1 up is left
    // out whole: counting it would give 32, and counting just its upload would make the next
    // figure 6.
    EXPECT_EQ(rows[2].down, 35);
    EXPECT_EQ(rows[2].up, 5);
    // Stops here if the record is missing, since the next line dereferences it.
    ASSERT_TRUE(rows[2].app);
    EXPECT_EQ(rows[2].app->displayName, "kernel_task"); // the first record in source order

    // The day's bytes in the 24-hour range.
    const auto day = BandwidthMenu::rows(source, false);
    // These records have live speeds but no bytes for the day, so the live figures must not leak
    // into this range.
    ASSERT_EQ(day.size(), 0u);
    const auto dayRows = BandwidthMenu::rows({ app("curl", 0, 0, 2'000) }, false);
    ASSERT_EQ(dayRows.size(), 1u);
    EXPECT_EQ(dayRows[0].down, 2'000);
}

TEST(BandwidthMenuRows, ShownRowsScaleAndSentences)
{
    // Five rows are shown when collapsed and at most ten when expanded.
    EXPECT_EQ(shownCount(5, false), 5u);
    EXPECT_EQ(shownCount(6, false), 5u);
    EXPECT_EQ(shownCount(6, true), 6u);
    EXPECT_EQ(shownCount(12, true), 10u);

    const std::vector<Row> rows { { "a", "a", "a", 30, 10, {} }, { "b", "b", "b", 20, 0, {} } };
    const double scale = barScale(rows);
    // The busiest row sets the scale with both directions added: 30 + 10 = 40. That row fills the
    // full bar, and the second gets 20 / 40 of it.
    EXPECT_EQ(scale, 40);
    const auto first = barWidths(rows[0], scale);
    EXPECT_DOUBLE_EQ(first.first + first.second, kBarWidth);
    EXPECT_DOUBLE_EQ(barWidths(rows[1], scale).first, 25);
    // The scale never drops below 1, which keeps the division defined for no rows and stops a
    // total of 0.5 from filling the bar.
    EXPECT_EQ(barScale({}), 1);
    EXPECT_EQ(barScale({ { "c", "c", "c", 0.25, 0.25, {} } }), 1);

    EXPECT_EQ(emptySentence(true, true), "No app traffic right now");
    EXPECT_EQ(emptySentence(true, false), "Per-app traffic is off in Settings");
    EXPECT_EQ(emptySentence(false, false), "No app traffic in the last 24 h");
    // Unknown stored text counts as the day range, as it does for the chart.
    EXPECT_FALSE(isLiveApps("hand-written"));

    EXPECT_EQ(figure(1500, true, UnitPreference::bytes, UnitScale::automatic), "1.50 KB/s");
    // Units are decimal. The amount is rounded to whole bytes before it is scaled: 1,499,999.6
    // becomes 1,500,000 and then 2 MB, while 1,499,999.4 becomes 1,499,999 and stays at 1 MB.
    EXPECT_EQ(figure(1'499'999.4, false, UnitPreference::bytes, UnitScale::automatic), "1 MB");
    EXPECT_EQ(figure(1'499'999.6, false, UnitPreference::bytes, UnitScale::automatic), "2 MB");
}

} // namespace
} // namespace tallyvane
