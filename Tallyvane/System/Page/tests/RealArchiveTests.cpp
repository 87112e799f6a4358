// The page's rows, series and read-outs over archives of this machine's own readings
// (data/PROVENANCE.md), checked against sums taken straight from the stored JSON.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "MeterCore/GaugeArchive.h"
#include "MeterCore/ProcessUsageArchive.h"
#include "Tallyvane/System/Page/CPURows.h"
#include "Tallyvane/System/Page/MemoryRows.h"
#include "Tallyvane/System/Page/SystemHistoryContent.h"

namespace tallyvane {
namespace {

// Returns an empty string when the file cannot be opened. The JSON parser throws on empty text, so
// a missing process-usage.json fails in SetUp.
std::string readData(const std::string& name)
{
    std::ifstream file(std::string(TALLYVANE_TEST_DATA) + "/" + name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Loads both archives anew for each test. The raw JSON is kept beside the decoded usage archive so
// that expected figures can be summed without the code under test; the tests rely on both listing
// their buckets in the same order.
class RealArchives : public ::testing::Test {
protected:
    void SetUp() override
    {
        raw = nlohmann::json::parse(readData("process-usage.json"));
        usage = raw.get<ProcessUsageArchive>();
        gauges = GaugeArchive::decode(readData("system-gauges.json"));
        // The series test starts at the second bucket and needs one left to draw. A fatal failure
        // here also keeps the test body from running, so front() and back() there have a bucket to
        // return.
        ASSERT_GE(usage.buckets.size(), 2u);
        ASSERT_GE(gauges.buckets.size(), 10u);
    }
    // Seconds since 1970 of a stored start (the files count from 2001).
    static Date stored(double seconds) { return dateFromReferenceSeconds(seconds); }

    nlohmann::json raw;
    ProcessUsageArchive usage;
    GaugeArchive gauges;
};

TEST_F(RealArchives, PeriodRowsAverageWhatTheFileHolds)
{
    // The whole file as one period.
    const Date start = usage.buckets.front().start;
    // The open end keeps the newest bucket in the period, whatever its length.
    const auto summaries = usage.summaries(start, Date::max());
    std::map<std::string, std::array<double, 3>> sums; // cpu, memory, samples
    // The unattributed share's sample count serves as the number of readings in the period, the
    // divisor for every CPU average below.
    double readings = 0, unattributed = 0;
    for (const auto& bucket : raw["buckets"]) {
        readings += bucket["unattributedCPU"]["samples"].get<double>();
        unattributed += bucket["unattributedCPU"]["cpuSum"].get<double>();
        for (const auto& [name, entry] : bucket["apps"].items()) {
            // A name met for the first time starts as three zeros, since the map value-initialises
            // its array.
            sums[name][0] += entry["cpuSum"].get<double>();
            sums[name][1] += entry["memorySum"].get<double>();
            sums[name][2] += entry["samples"].get<double>();
        }
    }
    const auto memory = MemoryRows::memoryRows(summaries);
    // The unattributed share is not among the names summed above, so equal sizes also show that it
    // got no memory row.
    ASSERT_EQ(memory.size(), sums.size());
    for (std::size_t i = 0; i < memory.size(); ++i) {
        const auto& expected = sums.at(memory[i].name);
        // Memory is averaged over the samples in which the application appears, CPU over all
        // readings. With 2 samples out of 10 readings, memory is divided by 2 and CPU by 10. The
        // looser tolerance for memory suits its much larger sums, counted in bytes.
        EXPECT_NEAR(memory[i].memory, expected[1] / expected[2], 1e-3) << memory[i].name;
        EXPECT_NEAR(memory[i].cpu, expected[0] / readings, 1e-9) << memory[i].name;
        if (i > 0) {
            EXPECT_GE(memory[i - 1].memory, memory[i].memory);
        }
    }
    const auto cpu = CPURows::fromSummaries(summaries);
    const auto system = std::find_if(cpu.begin(), cpu.end(), [](const CPURow& row) { return row.name == "System"; });
    ASSERT_NE(system, cpu.end());
    // CPU rows have no line for the unattributed share; it is added to System before the average
    // is taken.
    EXPECT_NEAR(system->cpu, (sums.at("System")[0] + unattributed) / readings, 1e-9);
    for (std::size_t i = 1; i < cpu.size(); ++i) {
        EXPECT_GE(cpu[i - 1].cpu, cpu[i].cpu);
    }
}

TEST_F(RealArchives, ArchiveSeriesKeepsEveryBucketsCPU)
{
    const auto rows = CPURows::fromSummaries(usage.summaries(usage.buckets.front().start, Date::max()));
    // Chosen from the whole file, including the first bucket, which the series leaves out.
    const auto named = CPURows::namedApps(rows);
    ASSERT_FALSE(named.empty());
    const auto points = CPURows::archiveSeries(usage, usage.buckets[1].start, named);
    // Each bucket gives one point for each named application and one more for the rest. With 3
    // buckets and 5 names that is 2 × 6 = 12 points.
    ASSERT_EQ(points.size(), (usage.buckets.size() - 1) * (named.size() + 1));
    // Each time step's bands add up to the bucket's per-application averages and its unattributed share.
    for (std::size_t b = 1; b < usage.buckets.size(); ++b) {
        const auto& bucket = raw["buckets"][b];
        // The max keeps a bucket without unattributed samples from dividing by zero; its share is
        // then its sum as it stands.
        double expected = bucket["unattributedCPU"]["cpuSum"].get<double>()
            / std::max(1.0, bucket["unattributedCPU"]["samples"].get<double>());
        for (const auto& [name, entry] : bucket["apps"].items())
            expected += entry["cpuSum"].get<double>() / entry["samples"].get<double>();
        double total = 0;
        // Points come grouped by time step. With 5 names, bucket 1 owns points 0 to 5 and bucket 2
        // points 6 to 11, hence b - 1, because bucket 0 is not drawn.
        for (std::size_t p = (b - 1) * (named.size() + 1); p < b * (named.size() + 1); ++p) {
            EXPECT_EQ(points[p].time, stored(bucket["start"].get<double>()));
            total += points[p].cores;
        }
        // The file holds percent of one core and the points hold cores, so 250% must come out as
        // 2.5.
        EXPECT_NEAR(total, expected / 100, 1e-9) << b;
    }
}

TEST_F(RealArchives, HistoryChartsDrawTheMinutesAndTheCompactedHoursAsSeparateRuns)
{
    // The readings again 30 hours earlier, folded into hourly buckets as the monitor keeps them.
    GaugeArchive archive;
    // Copies are shifted, not the originals, because the unshifted minutes are appended further
    // down.
    for (const auto& bucket : gauges.buckets) {
        auto earlier = bucket;
        earlier.start -= Seconds(30 * 3600);
        archive.buckets.push_back(earlier);
    }
    const Date now = gauges.buckets.back().start + Seconds(30);
    archive.compact(30, now);
    const std::size_t hourly = archive.buckets.size();
    // Fewer buckets than before proves that folding took place; otherwise the test would compare
    // minutes with minutes.
    ASSERT_LT(hourly, gauges.buckets.size());
    // Appended after compacting so that the minutes stay as they are, and at the end so that the
    // buckets remain in order of time.
    archive.buckets.insert(archive.buckets.end(), gauges.buckets.begin(), gauges.buckets.end());

    const auto recent = SystemHistoryContent::recentBuckets(archive.buckets, now);
    // Nothing may be dropped as too old, since the checks below count on the whole archive.
    ASSERT_EQ(recent.size(), archive.buckets.size());
    const auto cpu = SystemHistoryContent::points(recent, "cpu.total", "Average", 1);
    // Buckets without a CPU sample give no point, so the expected number is counted rather than
    // taken from the archive's size.
    std::size_t withCPU = 0;
    for (const auto& bucket : archive.buckets)
        withCPU += bucket.counts.contains("cpu.total") && bucket.counts.at("cpu.total") > 0;
    ASSERT_EQ(cpu.size(), withCPU);
    // Runs are numbered from 0, so a last run of 1 means that the line breaks exactly once.
    EXPECT_EQ(cpu.front().run, 0);
    EXPECT_EQ(cpu.back().run, 1) << "29 hours between the hourly buckets and the minutes break the line";
    for (const auto& point : cpu) {
        EXPECT_GE(point.value, 0);
        EXPECT_LE(point.value, 100);
    }
    // The newest bucket was not folded, so its point must equal its own average. The dereference
    // needs that bucket to hold a CPU reading.
    const auto last = *gauges.buckets.back().average("cpu.total");
    EXPECT_DOUBLE_EQ(cpu.back().value, last);

    const auto blocks = SystemHistoryContent::blocks(recent, now);
    // The axis runs to the present moment, 30 s past the start of the last bucket, and not to the
    // last point.
    EXPECT_EQ(blocks[0].content.xDomain, std::pair(unixSeconds(archive.buckets.front().start), unixSeconds(now)));
    // This machine has no battery: no battery chart, and no battery in the read-out.
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[1].title, "Memory");
    ASSERT_FALSE(SystemHistoryContent::holdsBattery(recent));
    const auto text = SystemHistoryContent::readout(*SystemHistoryContent::nearest(recent, now), false,
        *Calendar::named("UTC"), ClockText::HourCycle::twentyFourHour);
    EXPECT_EQ(text.find("battery"), std::string::npos) << text;
}

} // namespace
} // namespace tallyvane
