/*
 * Feeds hand-made snapshots to an archive and checks the ten-minute buckets they add up to, the
 * summaries taken over a range of time, and the JSON form. The helpers build an application's
 * figures and a snapshot at an offset in seconds from t0, and turn bucket starts back into such
 * offsets. Each test begins with an empty archive, and the order of its record calls matters,
 * because a snapshot's place depends on the buckets already there. The last test takes the data
 * through a real file.
 */
#include <limits>

#include <gtest/gtest.h>

#include "MeterCore/AppFiles.h"
#include "MeterCore/JsonGuard.h"
#include "MeterCore/ProcessUsageArchive.h"
#include "MeterCore/tests/TimeFixtures.h"
#include "MeterCore/tests/support/TemporaryHome.h"

using namespace tallyvane;
using namespace tallyvane::fixtures;
using Entry = ProcessUsageArchive::Entry;

namespace {

// With the default estimate of 0 the archive takes resident as the memory figure.
AppUsage app(const std::string& name, double cpu, std::uint64_t resident, std::uint64_t estimate = 0)
{
    AppUsage usage;
    usage.name = name;
    usage.cpu = cpu;
    usage.resident = resident;
    usage.estimate = estimate;
    return usage;
}

// A NaN offset passes straight into the time, which is how a snapshot without a usable time is
// made.
ProcessUsageSnapshot snapshot(double offset, std::vector<AppUsage> apps, double unattributed = 0)
{
    ProcessUsageSnapshot result;
    result.time = at(offset);
    result.apps = std::move(apps);
    result.unattributedCPU = unattributed;
    return result;
}

std::vector<double> starts(const ProcessUsageArchive& archive)
{
    return startOffsets(archive.buckets);
}

} // namespace

TEST(ProcessUsageArchive, TenMinuteBuckets)
{
    ProcessUsageArchive archive;
    archive.record(snapshot(9 * 60 + 59, { app("Editor", 10, 100) }, 2), 20); // 10:09:59
    // Earlier than the snapshot before it, yet within the same ten minutes (540 and 599 both fall
    // in 0 to 599), so it joins that bucket.
    archive.record(snapshot(9 * 60, { app("Editor", 30, 300) }, 4), 20);
    archive.record(snapshot(10 * 60, {}, 1), 20); // 10:10:00
    EXPECT_EQ(starts(archive), (std::vector<double> { 0, 600 }));

    const auto& first = archive.buckets[0];
    // The sums are 10 + 30 and 100 + 300, and the peak is the larger CPU figure. periodSamples is
    // 0 in a stored entry and gets its value in summaries.
    EXPECT_EQ(first.apps.at("Editor"),
        (Entry { .cpuSum = 40, .memorySum = 400, .samples = 2, .peakCPU = 30, .periodSamples = 0 }));
    EXPECT_EQ(
        first.unattributedCPU, (Entry { .cpuSum = 6, .memorySum = 0, .samples = 2, .peakCPU = 4, .periodSamples = 0 }));
    // A snapshot without applications still counts.
    EXPECT_TRUE(archive.buckets[1].apps.empty());
    EXPECT_EQ(archive.buckets[1].unattributedCPU.samples, 1);
    // A stored entry divides by its own samples.
    EXPECT_DOUBLE_EQ(first.apps.at("Editor").averageCPU(), 20);
    EXPECT_DOUBLE_EQ(first.apps.at("Editor").averageMemory(), 200);
}

TEST(ProcessUsageArchive, RecordsTheLargestByMemoryOrByCPU)
{
    ProcessUsageArchive archive;
    archive.record(snapshot(0,
                       {
                           app("BigMemory", 1, 0, 9000), // the estimate counts when it is not 0
                           app("Busy", 90, 10),
                           app("Middle", 5, 500),
                           app("Neither", 2, 100),
                       }),
        2);
    const auto& apps = archive.buckets.at(0).apps;
    // The limit of 2 applies to each ranking, not to the total. By memory the first two are
    // BigMemory (9000) and Middle (500), by CPU Busy (90) and Middle (5), so three different names
    // are kept.
    EXPECT_EQ(apps.size(), 3u);
    EXPECT_EQ(apps.at("BigMemory").memorySum, 9000);
    EXPECT_TRUE(apps.contains("Busy"));
    EXPECT_TRUE(apps.contains("Middle")); // second by memory and by CPU
    EXPECT_FALSE(apps.contains("Neither"));

    // A limit of 0 keeps no application, but the snapshot still adds a sample to the unattributed
    // share.
    archive.record(snapshot(1, { app("Busy", 90, 10) }, 7), 0);
    EXPECT_EQ(archive.buckets.at(0).apps.at("Busy").samples, 1);
    EXPECT_EQ(archive.buckets.at(0).unattributedCPU.samples, 2);
}

TEST(ProcessUsageArchive, KeepsAWeekAnchoredAtTheSnapshot)
{
    const double week = ProcessUsageArchive::retentionSeconds;
    ProcessUsageArchive archive;
    archive.record(snapshot(-600, {}), 20);
    archive.record(snapshot(0, {}), 20);
    // The cutoff is the snapshot's own time less the retention: here -600, so the oldest bucket
    // just stays. At week + 1 the cutoff is 1 and the bucket at 0 goes.
    archive.record(snapshot(week - 600, {}), 20);
    EXPECT_EQ(starts(archive), (std::vector<double> { -600, 0, week - 600 }));
    archive.record(snapshot(week, {}), 20); // the bucket at exactly a week earlier stays
    EXPECT_EQ(starts(archive), (std::vector<double> { 0, week - 600, week }));
    archive.record(snapshot(week + 1, {}), 20); // one second later it goes
    EXPECT_EQ(starts(archive), (std::vector<double> { week - 600, week }));
}

TEST(ProcessUsageArchive, AClockSetBackOpensANewBucket)
{
    ProcessUsageArchive archive;
    archive.record(snapshot(0, {}), 20);
    archive.record(snapshot(1200, {}), 20);
    // Offset 30 belongs to the ten minutes from 0, but the last bucket starts at 1200. A second
    // bucket with start 0 is appended, so starts may repeat and need not ascend.
    archive.record(snapshot(30, {}), 20);
    EXPECT_EQ(starts(archive), (std::vector<double> { 0, 1200, 0 }));
    EXPECT_EQ(archive.buckets[0].unattributedCPU.samples, 1);
}

TEST(ProcessUsageArchive, NonFiniteFiguresNeverReachTheArchive)
{
    const double notANumber = std::numeric_limits<double>::quiet_NaN();
    ProcessUsageArchive archive;
    archive.record(snapshot(notANumber, { app("Editor", 1, 1) }), 20);
    EXPECT_TRUE(archive.buckets.empty());
    // With a limit of 1, Editor is kept for its memory (10) and Other for its CPU (5); the NaN
    // does not win the CPU ranking and is stored as 0.
    archive.record(
        snapshot(0, { app("Editor", notANumber, 10), app("Other", 5, 1) }, std::numeric_limits<double>::infinity()), 1);
    const auto& bucket = archive.buckets.at(0);
    EXPECT_EQ(bucket.apps.at("Editor").cpuSum, 0);
    EXPECT_EQ(bucket.apps.at("Other").cpuSum, 5);
    EXPECT_EQ(bucket.unattributedCPU.cpuSum, 0);
    // Checked on the JSON value and not on its text, because dump would write a non-finite number
    // as null.
    EXPECT_NO_THROW(requireFiniteNumbers(nlohmann::json(archive)));
}

TEST(ProcessUsageArchive, SummariesOfARange)
{
    ProcessUsageArchive archive;
    // Six snapshots in three buckets; Editor is in three of them with CPU 10 each time.
    archive.record(snapshot(0, { app("Editor", 10, 100), app("Shell", 4, 50) }, 1), 20);
    archive.record(snapshot(60, {}, 3), 20);
    archive.record(snapshot(600, { app("Editor", 10, 300) }, 2), 20);
    archive.record(snapshot(660, {}, 5), 20);
    archive.record(snapshot(1200, { app("Editor", 10, 200) }, 0), 20);
    archive.record(snapshot(1260, {}, 0), 20);

    // The range is compared with bucket starts, so the snapshot at 1260 counts as well: its bucket
    // starts at 1200.
    const auto all = archive.summaries(at(0), at(1200));
    EXPECT_EQ(all.size(), 3u);
    const auto& editor = all.at("Editor");
    EXPECT_EQ(editor, (Entry { .cpuSum = 30, .memorySum = 600, .samples = 3, .peakCPU = 10, .periodSamples = 6 }));
    // CPU is averaged over all snapshots of the period, 30 / 6, as an absent application used
    // none. Memory is averaged over the snapshots that list it, 600 / 3.
    EXPECT_DOUBLE_EQ(editor.averageCPU(), 5);
    EXPECT_DOUBLE_EQ(editor.averageMemory(), 200);
    EXPECT_EQ(all.at("Shell").periodSamples, 6);
    EXPECT_EQ(all.at(ProcessUsageArchive::unattributedKey),
        (Entry { .cpuSum = 11, .memorySum = 0, .samples = 6, .peakCPU = 5, .periodSamples = 6 }));

    // Both ends are included; a bucket starting after the end is not.
    const auto middle = archive.summaries(at(600), at(1199));
    EXPECT_EQ(middle.at("Editor").samples, 1);
    EXPECT_EQ(middle.at("Editor").periodSamples, 2);
    EXPECT_FALSE(middle.contains("Shell"));

    // A reversed range gives an empty result, without even the unattributed entry. So does one
    // that begins at 1201, although the last bucket covers that second.
    EXPECT_TRUE(archive.summaries(at(1200), at(0)).empty());
    EXPECT_TRUE(archive.summaries(at(1201), at(5000)).empty());
}

TEST(ProcessUsageArchive, TheUnattributedShareIsPresentEvenWhenZero)
{
    ProcessUsageArchive archive;
    archive.record(snapshot(0, {}), 20);
    const auto summary = archive.summaries(at(0), at(0));
    ASSERT_EQ(summary.size(), 1u);
    // The key is spelled out here, so a changed constant fails the test.
    EXPECT_EQ(summary.at("__unattributed"),
        (Entry { .cpuSum = 0, .memorySum = 0, .samples = 1, .peakCPU = 0, .periodSamples = 1 }));
    // No samples must give 0, not the NaN of 0 / 0.
    EXPECT_EQ(Entry {}.averageCPU(), 0);
    EXPECT_EQ(Entry {}.averageMemory(), 0);
}

TEST(ProcessUsageArchive, JsonRoundTripAndStrictDecoding)
{
    ProcessUsageArchive archive;
    archive.record(snapshot(0, { app("Editor", 12.5, 100), app("Shell", 4, 50) }, 1.5), 20);
    archive.record(snapshot(700, { app("Editor", 1, 1) }), 20);
    const auto document = nlohmann::json::parse(nlohmann::json(archive).dump());
    // The start is stored as seconds from the reference epoch, not from the Unix epoch.
    EXPECT_EQ(document.at("buckets").at(0).at("start").get<double>(), t0 - kReferenceEpochUnixSeconds);
    EXPECT_TRUE(document.at("buckets").at(0).at("apps").is_object());
    EXPECT_EQ(document.get<ProcessUsageArchive>(), archive);
    EXPECT_EQ(nlohmann::json(ProcessUsageArchive {}), nlohmann::json::parse(R"({"buckets":[]})"));

    // Every case changes its own copy, so each document has just one fault.
    const auto broken = [&](auto change) {
        auto copy = nlohmann::json(archive);
        change(copy);
        return copy;
    };
    // A missing key is an error and not a default, at every level from buckets down to a single
    // figure; so are a wrong container and a number or time given as text.
    const nlohmann::json bad[] = {
        nlohmann::json::object(),
        broken([](auto& j) { j["buckets"][0].erase("unattributedCPU"); }),
        broken([](auto& j) { j["buckets"][0]["unattributedCPU"].erase("periodSamples"); }),
        broken([](auto& j) { j["buckets"][0]["apps"]["Editor"].erase("peakCPU"); }),
        broken([](auto& j) { j["buckets"][0]["apps"] = nlohmann::json::array(); }),
        broken([](auto& j) { j["buckets"][0]["apps"]["Editor"]["samples"] = "1"; }),
        broken([](auto& j) { j["buckets"][0]["start"] = "2025-03-01T10:00:00Z"; }),
    };
    for (const auto& j : bad)
        EXPECT_THROW(j.get<ProcessUsageArchive>(), nlohmann::json::exception) << j.dump();
}

// GoogleTest does not allow TEST and TEST_F under one suite name, so the test with a fixture needs
// its own.
class ProcessUsageArchiveFile : public TemporaryHome { };

TEST_F(ProcessUsageArchiveFile, SurvivesTheCacheFile)
{
    ProcessUsageArchive archive;
    // Ten snapshots three minutes apart fill three buckets with 4, 3 and 3 samples. The CPU
    // figures are multiples of 0.5, so their sums are exact.
    for (int minute = 0; minute < 30; minute += 3)
        archive.record(snapshot(minute * 60.0, { app("org.example.Editor", minute * 0.5, 1u << 30) }, 0.25), 20);
    const auto file = AppFiles::folder("cache") / "process-usage.json";
    AppFiles::write(archive, file);
    const auto bytes = AppFiles::readBytes(file, 1 << 20);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(nlohmann::json::parse(*bytes).get<ProcessUsageArchive>(), archive);
}
