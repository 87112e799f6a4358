/*
 * Puts an earlier run's files into the cache folder, starts a store on them and compares files and
 * memory before and after the load comes in. The seeded bytes serve twice: they restore the folder
 * for each round of a test, and they are what an untouched file must still equal. The order
 * matters throughout: the old store ends before its files are replaced, and pending writes are
 * flushed, or the store ended, before a file is read back. The last test writes its own large
 * history and checks a load and save of it byte for byte.
 */
#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "MeterCore/AppFiles.h"
#include "MeterCore/StoredFile.h"
#include "Tallyvane/Bandwidth/tests/StoreFixture.h"

using namespace tallyvane;
using nlohmann::json;

namespace {

// A file that cannot be opened reads as an empty string, so a missing cache file shows up as a
// mismatch or a JSON parse error in the tests.
std::string cacheBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), {} };
}

// The store's four files, each holding one record from an earlier run.
class BandwidthCacheLoadTest : public BandwidthModelTest {
protected:
    void SetUp() override
    {
        BandwidthModelTest::SetUp();
        std::filesystem::create_directories(cache());
        // Rounded down to a whole minute, then an hour back: a clock at 1'765'000'000 gives
        // 1'764'999'960 and so 1'764'996'360. That is recent enough for the bucket to stay a
        // minute of its own when a save compacts older days into hours.
        const Date hourAgo = dateFromUnixSeconds(std::floor(unixSeconds(m_clock.now()) / 60) * 60 - 3'600);
        m_bucket = { .minute = hourAgo, .id = "77:rsync", .name = "rsync", .pid = 77, .download = 5, .upload = 6 };
        m_test = { .id = "6F9619FF-8B86-D011-B42D-00C04FC964FF",
            .timestamp = hourAgo,
            .downloadMbps = 90,
            .uploadMbps = 9,
            .latencyMs = 12,
            .jitterMs = 1,
            .packetLoss = std::nullopt,
            .serverName = "loopback",
            .isp = "none",
            .resultURL = std::nullopt };
        m_traffic = { .start = hourAgo, .seconds = 60, .download = 700, .upload = 70, .observedSeconds = 60 };
        m_event = { hourAgo, "Wake", "Monitoring interval boundary" };
        seed(BandwidthModel::kBucketsFile, json::array({ m_bucket }));
        seed(BandwidthModel::kSpeedTestsFile, json::array({ m_test }));
        seed(BandwidthModel::kArchiveFile, TrafficArchive({ m_traffic }, hourAgo));
        seed(BandwidthModel::kEventsFile, json::array({ m_event }));
    }
    void seed(const char* name, const json& document)
    {
        AppFiles::writeBytes(document.dump(), cache() / name);
        // Read back from the disk, so later comparisons are with what the file really held.
        m_seeded.push_back({ name, cacheBytes(cache() / name) });
    }
    // Every file still holds the earlier run's records, the store's too.
    void expectEarlierRecordsKept()
    {
        store().flushWrites();
        const auto buckets = json::parse(cacheBytes(cache() / BandwidthModel::kBucketsFile));
        // Searched for, not compared as a whole list, since the running store may add buckets of
        // its own. The speed tests below must match exactly, as nothing here runs one.
        EXPECT_NE(std::find(buckets.begin(), buckets.end(), json(m_bucket)), buckets.end()) << buckets;
        EXPECT_EQ(json::parse(cacheBytes(cache() / BandwidthModel::kSpeedTestsFile)), json::array({ m_test }));
        const auto archive = json::parse(cacheBytes(cache() / BandwidthModel::kArchiveFile)).get<TrafficArchive>();
        ASSERT_FALSE(archive.buckets().empty());
        EXPECT_EQ(archive.buckets().front(), m_traffic);
        const auto events = json::parse(cacheBytes(cache() / BandwidthModel::kEventsFile));
        // Two at least: the seeded event and the one recorded during the load. With a single
        // event, front and back would be the same record and one of the checks below would have to
        // fail.
        ASSERT_GE(events.size(), 2u);
        EXPECT_EQ(events.front(), json(m_event));
        EXPECT_EQ(events.back().at("kind"), "Sleep") << "the event recorded while loading is kept after them";
        EXPECT_EQ(store().speedTests(), std::vector<SpeedTestResult> { m_test });
        EXPECT_EQ(store().events().front(), m_event);
    }

    ActivityBucket m_bucket;
    SpeedTestResult m_test;
    TrafficBucket m_traffic;
    BandwidthEvent m_event;
    std::vector<std::pair<const char*, std::string>> m_seeded;
};

// The load's delivery comes at a later turn of the event loop; until then every save the store is
// asked for waits, whether the load is then taken in by hand (before sleep, at the end) or arrives.
TEST_F(BandwidthCacheLoadTest, SavesWaitForTheLoadAndThenKeepTheEarlierRecords)
{
    for (const bool delivered : { false, true }) {
        SCOPED_TRACE(delivered ? "delivered by the event loop" : "taken in by hand");
        m_store.reset();
        // The first round's saves changed the files, so the second has to start from the seeded
        // bytes again.
        for (const auto& [name, bytes] : m_seeded)
            AppFiles::writeBytes(bytes, cache() / name);

        auto& started = startedStore();
        ASSERT_FALSE(started.loaded());
        started.recordEvent("Sleep", "Monitoring interval boundary");
        started.save();
        // Without the flush a write still in the queue would go unseen, and the comparison below
        // would pass too early.
        started.flushWrites();
        for (const auto& [name, bytes] : m_seeded)
            EXPECT_EQ(cacheBytes(cache() / name), bytes) << name << " was written before the load was in";

        if (delivered) {
            QElapsedTimer waited;
            waited.start();
            // Only this loop lets the delivery arrive; the ten seconds keep a lost delivery from
            // hanging the test.
            while (!started.loaded() && waited.elapsed() < 10'000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            ASSERT_TRUE(started.loaded());
        }
        expectEarlierRecordsKept();
    }
}

TEST_F(BandwidthCacheLoadTest, WhatIsClearedWhileLoadingStaysCleared)
{
    auto& started = startedStore();
    // Both clears come before the load is taken in, so the records read from the files must not
    // bring back what was cleared.
    started.clearUsageHistory();
    started.clearSpeedTests();
    started.finishLoading();
    EXPECT_TRUE(started.buckets().empty());
    EXPECT_TRUE(started.speedTests().empty());
    // The archive may hold buckets of this session, so the check is that the seeded one is gone,
    // not that the archive is empty.
    for (const auto& bucket : started.archive().buckets())
        EXPECT_NE(bucket, m_traffic);
    EXPECT_EQ(started.events().front(), m_event) << "the event log is not part of the usage history";
}

// A load that fails for no fault of the files (here the journal runs out of memory in saying that a
// FIFO stands in one's place) leaves every file as it is for the whole session, whatever the store
// is asked to save, and says so once per file.
TEST_F(BandwidthCacheLoadTest, ALoadThatThrowsLeavesEveryFileAsItIsForTheSession)
{
    for (const char* fifo : { BandwidthModel::kBucketsFile, BandwidthModel::kEventsFile }) {
        SCOPED_TRACE(fifo);
        m_store.reset();
        for (const auto& [name, bytes] : m_seeded)
            AppFiles::writeBytes(bytes, cache() / name);
        std::filesystem::remove(cache() / fifo);
        ASSERT_EQ(::mkfifo((cache() / fifo).c_str(), 0600), 0);

        std::mutex mutex;
        bool thrown = false;
        std::vector<StoredFile::Notice> notices;
        StoredFile::setNoticeSink([&](const StoredFile::Notice& notice) {
            std::lock_guard lock(mutex);
            // The exchange returns the old value, so the first FIFO notice throws and later ones
            // are recorded. The notice that throws never reaches the list.
            if (notice.reason == "fifo" && !std::exchange(thrown, true))
                throw std::bad_alloc();
            notices.push_back(notice);
        });

        auto& started = startedStore();
        started.recordEvent("Sleep", "Monitoring interval boundary");
        started.finishLoading();
        ASSERT_TRUE(started.loaded());
        // Holds in the events round too, where the buckets file itself is readable: one failure
        // discards the whole load.
        EXPECT_TRUE(started.buckets().empty()) << "nothing of the files was taken in";
        started.save();
        started.clearSpeedTests();
        started.clearUsageHistory();
        // Twice the save interval, so that a save held back for being too soon after the last one
        // would be due by now.
        m_clock.advance(Seconds(BandwidthModel::kSaveEverySeconds * 2));
        started.save();
        emit m_sleep.willSleep();
        emit m_sleep.didWake();
        m_store.reset(); // the writer's last jobs run as the store ends

        for (const auto& [name, bytes] : m_seeded) {
            // The FIFO is left out because opening it for reading would block with no writer at
            // the other end; its type is checked instead.
            if (std::string_view(name) != fifo) {
                EXPECT_EQ(cacheBytes(cache() / name), bytes) << name << " was written over";
            }
        }
        EXPECT_TRUE(std::filesystem::is_fifo(cache() / fifo));
        std::lock_guard lock(mutex);
        EXPECT_TRUE(thrown);
        std::vector<std::string> kept;
        for (const auto& notice : notices) {
            if (notice.reason == "notLoaded") {
                EXPECT_EQ(notice.event, "storedFileLeftAlone");
                kept.push_back(notice.file);
            }
        }
        // The order of the notices is not part of the test. A file reported twice would make the
        // list longer than the four names and fail.
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(kept,
            (std::vector<std::string> { BandwidthModel::kArchiveFile, BandwidthModel::kBucketsFile,
                BandwidthModel::kEventsFile, BandwidthModel::kSpeedTestsFile }))
            << "each file is said once";
    }
    // The sink refers to locals of the loop body, so it must not stay in place for later tests.
    StoredFile::setNoticeSink({});
}

// A history near the size the store keeps for months of many applications loads and is written
// back unchanged, byte for byte, by the record-at-a-time reader and writer.
TEST_F(BandwidthModelTest, ALargeAppHistoryIsWrittenBackAsItWasRead)
{
    // Hourly buckets before the last day, as saving leaves them, for 28 days and 50 applications,
    // then a minute of the last hour.
    const double now = unixSeconds(m_clock.now());
    // Starts 29 days before the current full hour. The 672 hours added from here end with one that
    // starts 25 hours before it, so each lies outside the last day and is already in its compacted
    // form.
    const double firstHour = std::floor(now / 3'600) * 3'600 - 29 * 86'400.0;
    std::vector<ActivityBucket> buckets;
    const auto addHour = [&](double start, int hour) {
        for (int app = 0; app < 50; ++app) {
            const std::string name = "application-" + std::to_string(app);
            const int pid = 10'000 + app;
            // The download differs for each hour and application, as in hour 2 and application 7
            // with 2'000'013, so swapped or merged records would change the bytes.
            buckets.push_back({ .minute = dateFromUnixSeconds(start),
                .id = std::to_string(pid) + ":" + name,
                .name = name,
                .pid = pid,
                .download = std::int64_t(hour) * 1'000'003 + app,
                .upload = app });
        }
    };
    for (int hour = 0; hour < 28 * 24; ++hour)
        addHour(firstHour + hour * 3'600.0, hour);
    addHour(std::floor(now / 60) * 60 - 120, 0);
    std::filesystem::create_directories(cache());
    const auto written = json(buckets).dump();
    // Keeps the test meaningful: 33'650 records must really make a large file.
    ASSERT_GT(written.size(), 3'000'000u);
    AppFiles::writeBytes(written, cache() / BandwidthModel::kBucketsFile);

    store().save();
    store().flushWrites();
    EXPECT_EQ(store().buckets().size(), buckets.size());
    const auto reread = cacheBytes(cache() / BandwidthModel::kBucketsFile);
    EXPECT_EQ(reread.size(), written.size());
    // Compared as a boolean so that a failure does not print megabytes of JSON.
    EXPECT_TRUE(reread == written) << "the saved history differs from the one loaded";
}

} // namespace
