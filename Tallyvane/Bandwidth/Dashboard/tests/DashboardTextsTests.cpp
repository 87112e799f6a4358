/*
 * Checks the words and figures the dashboard shows: rate and total summaries, the connection row
 * and status line, network details, speed test lines and the app activity list. The tests feed
 * plain values to static functions and compare the returned texts, rows or order, so a changed
 * word, rounding or sequence fails. The current time, the time format and the activity store are
 * passed in by the tests, which keeps the expected strings fixed.
 */
#include <gtest/gtest.h>

#include "Tallyvane/Bandwidth/Dashboard/AppActivityList.h"
#include "Tallyvane/Bandwidth/Dashboard/DashboardStatus.h"
#include "Tallyvane/Bandwidth/Dashboard/NetworkDetails.h"
#include "Tallyvane/Bandwidth/Dashboard/RateSummaryTexts.h"
#include "Tallyvane/Bandwidth/Dashboard/SpeedTestLines.h"

namespace tallyvane {
namespace {

// Serves as the current time in these tests. Its last two digits are 00, which the footer check
// relies on.
const Date kAt = dateFromUnixSeconds(1'765'600'000);

NetworkIdentity::Connection wifi()
{
    return { "wlan0", "Wi-Fi", "Café Ünïcode 5G", "192.168.1.20", "70% (-65 dBm)", "wifi" };
}

NetworkIdentity::Connection wired()
{
    return { "eth0", "Ethernet", "Ethernet", "10.0.0.5", "N/A", "network" };
}

TEST(RateSummaryTexts, NumberUnitAndTotalFollowTheSettings)
{
    BandwidthUISettings bytes;
    BandwidthUISettings bits;
    bits.units = UnitPreference::bits;
    BandwidthUISettings mega;
    mega.unitScale = UnitScale::mega;
    struct Case {
        double value;
        std::int64_t total;
        BandwidthUISettings settings;
        bool hasReading, compactTotals, compact;
        RateSummaryTexts expected;
    };
    // 1'250'000 bytes per second gives 1.25 MB/s; without a reading a dash replaces the number but
    // the unit stays. In bits, 125'000 times 8 is 1'000'000, so 1.00 Mbps, yet the total is still
    // in bytes. The fixed mega scale turns 12'000 into 0.012, shown as 0.01, and does not reach
    // the total, which reads 1.00 KB. The last two rows tell the two compact layouts apart: a line
    // break, or one short line when compact is set too.
    const Case cases[] = {
        { 1'250'000, 3'500'000'000, bytes, true, false, false, { "1.25", "MB/s", "3.50 GB in the last 24h" } },
        { 1'250'000, 3'500'000'000, bytes, false, false, false, { "\u2014", "MB/s", "3.50 GB in the last 24h" } },
        { 125'000, 0, bits, true, false, false, { "1.00", "Mbps", "0 B in the last 24h" } },
        { 12'000, 1'000, mega, true, true, false, { "0.01", "MB/s", "1.00 KB\nin the last 24h" } },
        { 12'000, 1'000, bytes, true, true, true, { "12.0", "KB/s", "1.00 KB \u00b7 24h" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            RateSummaryTexts::make(c.value, c.total, c.settings, c.hasReading, c.compactTotals, c.compact), c.expected)
            << c.value;
}

TEST(DashboardStatus, ConnectionRowNamesOneOrSumsUp)
{
    EXPECT_EQ(DashboardStatus::connection({}), (DashboardStatus::Label { "Network traffic", "network", false }));
    EXPECT_EQ(DashboardStatus::connection({ wifi() }).text, "Café Ünïcode 5G");
    EXPECT_EQ(DashboardStatus::connection({ wifi() }).symbol, "wifi");
    // With two connections the text names neither of them.
    EXPECT_EQ(DashboardStatus::connection({ wifi(), wired() }),
        (DashboardStatus::Label { "All connections", "wifi", false }));
}

TEST(DashboardStatus, StatusLinePrefersInternetDownThenStaleThenWaiting)
{
    // Gives the last two digits of the Unix time, so kAt becomes "0" in the footer.
    const auto time = [](Date date) { return std::to_string(long(unixSeconds(date)) % 100); };
    struct Case {
        bool up;
        std::optional<double> age;
        int interval;
        std::optional<std::string> text;
        bool collecting = true;
    };
    // The ages sit on both sides of the stale limit: at interval 3, 10 s is fresh and 10.5 s
    // stale; at interval 4, 12 s is fresh and 12.5 s stale. The row with internet down is 600 s
    // old, so it would also count as stale, which proves the precedence. Without a sample, the
    // collecting flag chooses between waiting and paused.
    const Case cases[] = {
        { true, 10, 3, std::nullopt },
        { true, 10.5, 3, "Reading stale \u00b7 Last received 99" },
        { true, 12, 4, std::nullopt },
        { true, 12.5, 4, "Reading stale \u00b7 Last received 99" },
        { false, 600, 3, "Internet down" },
        { true, std::nullopt, 3, "Waiting for a traffic reading" },
        { true, std::nullopt, 3, "Collection paused", false },
    };
    for (const auto& c : cases) {
        DashboardStatus::Readings readings { c.up, "Internet down", std::nullopt, c.interval, c.collecting };
        // An empty age leaves latestSampleDate unset, which stands for no reading received yet.
        if (c.age)
            readings.latestSampleDate = kAt - Seconds(*c.age);
        // The formatter ignores its date and returns 99, so the stale text does not depend on how
        // a time is written.
        const auto line = DashboardStatus::statusLine(readings, kAt, [](Date) { return std::string("99"); });
        EXPECT_EQ(line ? std::optional(line->text) : std::nullopt, c.text) << c.age.value_or(-1) << " " << c.interval;
        if (line && !c.up) {
            EXPECT_EQ(line->symbol, "exclamationmark.wifi");
        }
    }
    EXPECT_EQ(DashboardStatus::footer(std::nullopt, time), "Waiting for a reading");
    EXPECT_EQ(DashboardStatus::footer(kAt, time), "Updated 0");
}

TEST(NetworkDetails, ConnectionsComeFirstThenIdentityAndSources)
{
    // A second Wi-Fi connection whose name is withheld but whose address and signal are known, so
    // its detail rows must still appear.
    auto withheld = wifi();
    withheld.id = "wlan1";
    withheld.name = "Unavailable";
    const std::vector connections { wifi(), wired(), withheld };
    const std::string address = "Checking";
    const std::string location = "Unavailable";
    const std::string collector = "Measuring app traffic\u2026";
    // The 1 is the sampling interval, which the Sampling row words as "Every second".
    const auto rows = NetworkDetails::rows({ connections, address, location, 1, collector });
    using Row = NetworkDetails::Row;
    const std::vector<Row> expected {
        { "Café Ünïcode 5G \u00b7 Wi-Fi", {}, Row::Kind::heading },
        { "Local address", "192.168.1.20" },
        { "Signal", "70% (-65 dBm)" },
        // A name that repeats the type, or is withheld, is shown as it is: no placeholder of its own.
        { "Ethernet \u00b7 Ethernet", {}, Row::Kind::heading },
        { "Local address", "10.0.0.5" },
        { "Signal", "N/A" },
        { "Unavailable \u00b7 Wi-Fi", {}, Row::Kind::heading },
        { "Local address", "192.168.1.20" },
        { "Signal", "70% (-65 dBm)" },
        { "Public address", "Checking" },
        { "Reported location", "Unavailable" },
        { "Source", "Interface counters" },
        { "Sampling", "Every second" },
        { "App collector", collector },
        { "Totals include traffic observed while Trafficor was running.", {}, Row::Kind::note },
    };
    EXPECT_EQ(rows, expected);
    // Without connections there are no headings, and the list starts at the public address.
    EXPECT_EQ(NetworkDetails::rows({ {}, address, location, 3, collector }).front().title, "Public address");
}

TEST(SpeedTestLines, PresenceRulesAndOneDecimalInTheLocale)
{
    using Line = SpeedTestLines::SpeedResultLine;
    const std::vector<SpeedTestResult> none;
    const std::optional<SpeedTestResult> noBest;
    const std::optional<std::pair<double, double>> noAverage;
    const std::optional<std::string> noMessage;
    const std::optional<std::string> failure = "The speed test failed.";
    EXPECT_EQ(SpeedTestLines::lines({ none, noBest, noAverage, noMessage }),
        (std::vector<Line> { { "Last", "No completed tests" } }));
    // With no completed test, a failure message takes the place of the default text.
    EXPECT_EQ(SpeedTestLines::lines({ none, noBest, noAverage, failure }),
        (std::vector<Line> { { "Last", "The speed test failed." } }));

    // The values carry more or fewer digits than are shown: 93.44 becomes 93.4, 18.24 becomes 18.2
    // and 12 becomes 12.0.
    SpeedTestResult latest;
    latest.downloadMbps = 93.44;
    latest.uploadMbps = 12;
    latest.latencyMs = 18.24;
    latest.jitterMs = 2;
    const std::vector tests { latest };
    const std::optional<std::pair<double, double>> average = std::pair(1'234.56, 7.0);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // No best result is given, so there is no Capable line. The average 1'234.56 rounds to
    // 1,234.6, with the English group separator.
    EXPECT_EQ(SpeedTestLines::lines({ tests, noBest, average, noMessage }, english),
        (std::vector<Line> { { "Last", "93.4 down / 12.0 up Mbps" }, { "Latency", "18.2 ms, jitter 2.0 ms" },
            { "Average", "1,234.6 down / 7.0 up Mbps" } }));
    const std::optional<SpeedTestResult> best = latest;
    // Now a best result is present and the average is not, so Capable follows Last and Latency.
    // The decimal comma comes from the German locale, while the words stay English.
    const auto german = SpeedTestLines::lines({ tests, best, noAverage, noMessage }, QLocale(QLocale::German));
    // Stops the test here if the count differs, because the lines below index into the result.
    ASSERT_EQ(german.size(), 3u);
    EXPECT_EQ(german[0].detail, "93,4 down / 12,0 up Mbps");
    EXPECT_EQ(german[2], (Line { "Capable", "93,4 down / 12,0 up Mbps" }));
}

// Builds a row from the live rates and then the 24-hour totals, download before upload in both
// pairs.
AppBandwidth app(std::string name, double downRate, double upRate, std::int64_t down, std::int64_t up)
{
    AppBandwidth row;
    // The id copies the name before the next line moves it away; swapping the two would leave the
    // id with a moved-from string.
    row.id = name;
    row.displayName = std::move(name);
    row.downloadBps = downRate;
    row.uploadBps = upRate;
    row.download24h = down;
    row.upload24h = up;
    return row;
}

// Returns the display names of the first count rows. The index is unchecked, so count must not
// exceed the number of rows.
std::vector<std::string> names(const std::vector<AppBandwidth>& rows, std::size_t count)
{
    std::vector<std::string> result;
    for (std::size_t i = 0; i < count; ++i)
        result.push_back(rows[i].displayName);
    return result;
}

TEST(AppActivityList, OrderIsStableAndFollowsTheChosenFigure)
{
    using enum DashboardActivityWindow;
    // Each app leads or trails by a different figure: Alpha has the top upload rate but no
    // download, Delta the top download rate but the smallest download total, and Beta and Gamma
    // tie at 500.
    const std::vector rows { app("Alpha", 0, 900, 10, 1), app("Beta", 500, 0, 30, 2), app("Gamma", 500, 100, 20, 9),
        app("Delta", 800, 10, 5, 5) };
    // Equal download rates keep the store's order; zero rates go last.
    EXPECT_EQ(names(AppActivityList::sorted(rows, live, true), 4),
        (std::vector<std::string> { "Delta", "Beta", "Gamma", "Alpha" }));
    // By upload, collapsed to three: another set of applications.
    EXPECT_EQ(
        names(AppActivityList::sorted(rows, live, false), 3), (std::vector<std::string> { "Alpha", "Gamma", "Delta" }));
    // Periods order by their totals, not the rates.
    EXPECT_EQ(names(AppActivityList::sorted(rows, day, true), 4),
        (std::vector<std::string> { "Beta", "Gamma", "Alpha", "Delta" }));
}

TEST(AppActivityList, TrimmingExpandTitlesAndEmptyTexts)
{
    // Three apps fit without an expand button; the fourth is the first to be hidden and to bring a
    // title.
    EXPECT_EQ(AppActivityList::shownCount(3, false), 3u);
    EXPECT_FALSE(AppActivityList::expandTitle(3, false));
    EXPECT_EQ(AppActivityList::shownCount(4, false), 3u);
    EXPECT_EQ(AppActivityList::expandTitle(4, false), "Show all 4 apps");
    EXPECT_EQ(AppActivityList::shownCount(4, true), 4u);
    EXPECT_EQ(AppActivityList::expandTitle(4, true), "Show fewer apps");
    EXPECT_EQ(AppActivityList::emptyText(DashboardActivityWindow::live),
        "No app traffic reported. Apps appear after collection completes.");
    EXPECT_EQ(AppActivityList::emptyText(DashboardActivityWindow::day), "No observed app activity in this period.");
    // The loading flag changes the text for a period, but not for the live window below.
    EXPECT_EQ(AppActivityList::emptyText(DashboardActivityWindow::day, true), "Loading history\u2026");
    EXPECT_EQ(AppActivityList::emptyText(DashboardActivityWindow::live, true),
        "No app traffic reported. Apps appear after collection completes.");
    // Each offered window must survive the trip through its raw value and back.
    for (auto window : AppActivityList::kWindows)
        EXPECT_EQ(AppActivityList::fromRawValue(AppActivityList::rawValue(window)), window);
    EXPECT_FALSE(AppActivityList::fromRawValue("live"));
}

TEST(AppActivityList, PeriodsReadTheStoreSinceTheirLookBackAndShowTotals)
{
    using enum DashboardActivityWindow;
    // Records the start date of each store read, so the test sees both whether the store was asked
    // and for what.
    std::vector<Date> asked;
    const auto activity = [&](Date since) {
        asked.push_back(since);
        return std::vector { app("Backup", 0, 0, 2'500'000, 1'000) };
    };
    const std::vector current { app("Browser", 1'000, 10, 0, 0) };
    // The live window returns the current rows as they are and never reads the store.
    EXPECT_EQ(AppActivityList::refresh(live, current, activity, kAt), current);
    EXPECT_TRUE(asked.empty());
    // The look-back is in seconds: 1, 12 and 24 hours before kAt.
    for (auto [window, seconds] :
        { std::pair(hour, 3'600.0), std::pair(twelveHours, 43'200.0), std::pair(day, 86'400.0) }) {
        EXPECT_EQ(AppActivityList::refresh(window, current, activity, kAt).front().displayName, "Backup");
        EXPECT_EQ(asked.back(), kAt - Seconds(seconds));
    }
    BandwidthUISettings bits;
    bits.units = UnitPreference::bits;
    const auto backup = app("Backup", 1'000, 10, 2'500'000, 1'000);
    // A period shows totals in bytes even with bits chosen, so 2'500'000 reads 2.50 MB. Live shows
    // rates in bits: 1'000 times 8 is 8.00 Kbps and 10 times 8 is 80 bps.
    EXPECT_EQ(AppActivityList::figures(backup, hour, bits), std::pair(std::string("2.50 MB"), std::string("1.00 KB")));
    EXPECT_EQ(AppActivityList::figures(backup, live, bits), std::pair(std::string("8.00 Kbps"), std::string("80 bps")));
}

} // namespace
} // namespace tallyvane
