/*
 * Checks what the bandwidth store records and shows when its inputs are scripted. Per-process
 * traffic comes in by two routes: pass() samples cumulative counters with the real sampler and so
 * needs a first pass as a baseline, while updateApps() is handed finished interval figures.
 * Interface traffic instead goes through the central model's trafficPass(). The tests then read
 * back buckets, app lists, rates, events and cache files. The clock is moved by hand, so intervals
 * and minute borders fall where a test puts them.
 */
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "BandwidthCore/ProcessTrafficSampler.h"
#include "Tallyvane/Bandwidth/tests/StoreFixture.h"
#include "Tallyvane/Bandwidth/tests/TrafficFeedFixture.h"

using namespace tallyvane;
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

TEST_F(BandwidthModelTest, AProcessFirstIntervalReachesTheBucketsWhole)
{
    pass(0); // the sampler's own baseline
    // curl was absent from the baseline pass, so its whole counter, 3'000'000 received plus 20'000
    // sent, belongs to its first interval. Row 0 stays the unattributed one and row 1 is curl,
    // which the later index writes rely on.
    m_source->rows = { ProcessTraffic::unattributed(), row("curl", 812, 3'000'000, 20'000) };
    m_source->rows[0].received = 4'000;
    pass(1);
    EXPECT_EQ(bucketBytes("812:curl"), 3'020'000);
    EXPECT_EQ(bucketBytes("0:Unattributed traffic"), 4'000);

    // Counters are cumulative: going from 3'000'000 to 4'000'000 adds 1'000'000, which makes
    // 4'020'000 with the first interval.
    m_source->rows[1].received = 4'000'000;
    pass(1);
    EXPECT_EQ(bucketBytes("812:curl"), 4'020'000);
    ASSERT_EQ(store().apps().size(), 1u); // only curl moved bytes in the last interval
    EXPECT_EQ(store().apps()[0].id, "812:curl");
    // Downloads only: the 20'000 bytes sent count in the bucket sum above but not here.
    EXPECT_EQ(store().apps()[0].download24h, 4'000'000);
    // Same minute: one bucket per key.
    EXPECT_EQ(std::count_if(store().buckets().begin(), store().buckets().end(),
                  [](const ActivityBucket& bucket) { return bucket.id == "812:curl"; }),
        1);
}

// The sampling loop's ticks land a little late or early, so the sample a step back is a few
// hundredths of a second more or less than the step old. The shown rate averages the samples its
// smoothing window spans on the sampling schedule: the one at the window's edge counts, one a step
// beyond it does not.
TEST_F(TrafficFeedTest, TheShownRateAveragesTheSamplesItsWindowSpansOnTheSchedule)
{
    struct Case {
        int interval;
        int smoothing;
        double lateness;
        int averaged;
    };
    // The expected count is the whole steps that fit in the window, plus the newest sample. A 10 s
    // window over 3 s steps spans ages 0, 3, 6 and 9, so 4 samples; a 1 s window over 3 s steps
    // leaves just the newest.
    const Case cases[] = { { 3, 3, 0.08, 2 }, { 3, 3, -0.08, 2 }, { 1, 3, 0.04, 4 }, { 2, 10, 0.06, 6 },
        { 3, 10, 0.08, 4 }, { 3, 5, 0.08, 2 }, { 3, 5, -0.08, 2 }, { 2, 5, 0.06, 3 }, { 3, 1, 0.08, 1 } };
    for (const auto& [interval, smoothing, lateness, averaged] : cases) {
        auto settings = store().settings();
        settings.samplingIntervalSeconds = interval;
        settings.rateSmoothingSeconds = smoothing;
        store().setSettings(settings);
        // The counters keep growing from case to case, so the history is cleared and one pass is
        // made before new bytes move. Otherwise the fast samples of the case before could enter
        // this average.
        model().clearTrafficHistory();
        model().trafficPass();
        // Samples of 1 to 8 MB/s, the fastest the newest.
        const double gap = interval + lateness;
        for (int n = 1; n <= 8; ++n) {
            // Bytes are scaled by the real gap, not the nominal interval, so sample n is n MB/s
            // however late the tick lands.
            m_counters->received += std::uint64_t(n * 1'000'000 * gap);
            m_clock.advance(Seconds(gap));
            model().trafficPass();
        }
        // Mean of the newest rates 8, 7, 6 and so on, taken from its two ends: 8 and 9 - averaged.
        // For 4 samples that is (8 + 5) / 2 = 6.5 MB/s. The tolerance of 1 covers the cut to whole
        // bytes.
        const double newestMean = (17 - averaged) / 2.0 * 1'000'000;
        EXPECT_NEAR(store().currentDownloadRate(), newestMean, 1)
            << interval << " s steps, " << lateness << " s off, " << smoothing << " s window";
    }
}

TEST_F(BandwidthModelTest, AfterSuspendTheNextPassOnlyLaysTheSamplersBaseline)
{
    pass(0);
    m_source->rows.push_back(row("curl", 812, 1'000, 0));
    pass(1);
    store().suspend();
    store().resume();
    // The 8'000 bytes between 1'000 and 9'000 span the suspension, so they go to no bucket. The
    // next pass counts from 9'000 and adds 1'000.
    m_source->rows[1].received = 9'000;
    pass(1);
    EXPECT_EQ(bucketBytes("812:curl"), 1'000);
    m_source->rows[1].received = 10'000;
    pass(1);
    EXPECT_EQ(bucketBytes("812:curl"), 2'000);
    EXPECT_TRUE(file(BandwidthModel::kBucketsFile).is_array());
}

TEST_F(BandwidthModelTest, BucketsFollowMinutesRetentionAndHiddenSystemServices)
{
    m_defaults->set("hideSystemServices", { true });
    // These rows skip the sampler, so the interval's bytes are set directly and the cumulative
    // counters can stay 0.
    auto rates = [](ProcessTraffic traffic, std::uint64_t interval) {
        traffic.download = 10;
        traffic.receivedInInterval = interval;
        return traffic;
    };
    store().updateApps({ rates(row("systemd-resolved", 5, 0, 0), 100), rates(row("curl", 9, 0, 0), 50) });
    ASSERT_EQ(store().apps().size(), 1u);
    EXPECT_EQ(store().apps()[0].id, "9:curl");
    EXPECT_EQ(bucketBytes("5:systemd-resolved"), 100); // hidden from lists, still recorded
    // A full minute always lands in the next bucket, so curl's 50 and 70 bytes stay in two buckets
    // that sum to 120.
    m_clock.advance(Seconds(60));
    store().updateApps({ rates(row("curl", 9, 0, 0), 70) });
    EXPECT_EQ(bucketBytes("9:curl"), 120);
    EXPECT_EQ(std::count_if(store().buckets().begin(), store().buckets().end(),
                  [](const ActivityBucket& bucket) { return bucket.id == "9:curl"; }),
        2);
    const auto activity = store().appActivity(dateFromUnixSeconds(0));
    ASSERT_FALSE(activity.empty());
    for (const auto& app : activity)
        EXPECT_NE(app.displayName, "System Services");
}

// A daemon is told by the unit its own process ran in, as the system meter tells it; its name ends
// in "d" or not, and another process of its name is not one for it.
TEST_F(BandwidthModelTest, DaemonsAreToldByTheUnitOfTheirProcess)
{
    m_defaults->set("groupApps", { false });
    const auto moved = [](const char* name, std::int64_t pid, const char* cgroup) {
        auto traffic = row(name, pid, 0, 0);
        traffic.download = 100;
        traffic.receivedInInterval = 100;
        if (cgroup) {
            traffic.origin.path = std::string("/usr/bin/") + name;
            traffic.origin.cgroup = cgroup;
        }
        return traffic;
    };
    const auto session = "/user.slice/user-1000.slice/session-2.scope";
    store().updateApps({ moved("head", 1, session), moved("discord", 2, session),
        moved("nginx", 3, "/system.slice/docker-4f1c2a9e0b7d.scope"),
        moved("colord", 4, "/system.slice/colord.service"),
        moved("curl", 5, "/user.slice/user-1000.slice/user@1000.service/app.slice/app-Downloader-77.scope"),
        moved("sed", 6, nullptr), moved("python3.11", 7, session), moved("python3.11", 8, "/system.slice/a.service") });
    const auto placeOf = [this](const char* id) {
        for (const auto& app : store().apps()) {
            if (app.id == id)
                return app.place;
        }
        // Without this failure a missing app would return the default place and could pass as a
        // non-daemon.
        ADD_FAILURE() << id << " is not listed";
        return ProcessPlace {};
    };
    for (const auto& [id, daemon] : { std::pair("1:head", false), std::pair("2:discord", false),
             std::pair("3:nginx", true), std::pair("4:colord", true), std::pair("5:curl", false),
             std::pair("7:python3.11", false), std::pair("8:python3.11", true) })
        EXPECT_EQ(placeOf(id).daemon, daemon) << id;
    EXPECT_EQ(placeOf("5:curl").application, "Downloader");
    EXPECT_EQ(placeOf("1:head").application, std::nullopt);
    EXPECT_EQ(placeOf("6:sed"), ProcessPlace {}) << "no origin, nothing known";

    // Grouped, the daemon goes with the system's services and the user's process keeps its name.
    m_defaults->set("groupApps", { true });
    store().updateApps({ moved("python3.11", 7, session), moved("python3.11", 8, "/system.slice/a.service") });
    std::set<std::string> grouped;
    for (const auto& app : store().apps())
        grouped.insert(app.displayName);
    EXPECT_EQ(grouped, (std::set<std::string> { "python3.11", "System Services" }));
    for (const auto& app : store().appActivity(dateFromUnixSeconds(0)))
        EXPECT_EQ(app.place.daemon, app.displayName == "System Services") << app.displayName;
}

TEST_F(BandwidthModelTest, ConstructionSavesAllFourCachesAndTheArchiveIsSeededFromTheHistory)
{
    store();
    // file() flushes the store's pending writes before it parses, so the check doesn't race the
    // save.
    EXPECT_TRUE(file(BandwidthModel::kArchiveFile).is_object());
    EXPECT_EQ(file(BandwidthModel::kEventsFile), json::array());
    EXPECT_EQ(file(BandwidthModel::kBucketsFile), json::array());
    EXPECT_EQ(file(BandwidthModel::kSpeedTestsFile), json::array());
}

TEST_F(BandwidthModelTest, EventLogKeepsThirtyDaysAndTwoThousandAndLogsOnlyChanges)
{
    NetworkIdentity::Connection wifi {};
    wifi.id = "wlan0";
    wifi.type = "Wi-Fi";
    NetworkIdentity::Connection unnamed {};
    unnamed.id = "veth-c";
    unnamed.type = "veth-c";
    store().setNetworkConnections({ wifi });
    // Repeats log nothing, and neither does the unknown state below. That leaves three interface
    // events, two connectivity events and one for sleep, in the order they happened.
    store().setNetworkConnections({ wifi });
    store().setNetworkConnections({ unnamed });
    store().setNetworkConnections({});
    store().setInternetAvailable(true);
    store().setInternetAvailable(true);
    store().setInternetAvailable(std::nullopt);
    store().setInternetAvailable(false);
    emit m_sleep.willSleep();
    std::vector<std::string> details;
    for (const auto& event : store().events())
        details.push_back(event.kind + ":" + event.detail);
    EXPECT_EQ(details,
        (std::vector<std::string> { "Interfaces:Wi-Fi (wlan0)", "Interfaces:veth-c (veth-c)", "Interfaces:No active interface",
            "Connectivity:HTTP check reachable", "Connectivity:HTTP check failed",
            "Sleep:Monitoring interval boundary" }));
    EXPECT_EQ(file(BandwidthModel::kEventsFile).size(), 6u);

    m_clock.advance(Seconds(BandwidthModel::kEventSeconds));
    // recordEvent() keeps identical entries, unlike the setters above, so this loop can fill the
    // log past its cap.
    for (int i = 0; i < 2'001; ++i)
        store().recordEvent("Wake", "Monitoring interval boundary");
    EXPECT_EQ(store().events().size(), BandwidthModel::kMaxEvents);
    EXPECT_EQ(store().events().front().kind, "Wake"); // the 30-day-old ones went first
}

} // namespace
