/*
 * Checks how rows are collected from the process table, with the output of ps as a substitute for
 * figures the table lacks. The first two tests cover the text parsing alone; the others run the
 * collector on a fake table and an injected command runner, so no real process is started and the
 * runs can be counted.
 */
#include <gtest/gtest.h>

#include "SystemCore/LocalProcessCollector.h"
#include "SystemCore/tests/FakeProcessTable.h"

using namespace tallyvane;
using fixtures::FakeProcessTable;

TEST(LocalProcessCollector, MemoryBytes)
{
    struct Case {
        const char* text;
        std::optional<std::uint64_t> bytes;
    };
    // Units are powers of 1024, so "12M+" is 12 × 1,048,576, and plus or minus signs at either end
    // are ignored. The last case is 2^64 − 1, which a double cannot hold exactly, so plain bytes
    // must not pass through one.
    const Case cases[] = {
        { "12M+", 12'582'912 },
        { "1.5K", 1536 },
        { "900B", 900 },
        { "4096", 4096 },
        { "2G-", 2'147'483'648 },
        { "-+3K", 3072 },
        { "abc", std::nullopt },
        { "", std::nullopt },
        { "+-", std::nullopt },
        { "12T", std::nullopt },
        { "20000000000G", std::nullopt }, // beyond 64 bits
        { "infK", std::nullopt },
        { "18446744073709551615", 18'446'744'073'709'551'615u },
    };
    for (const auto& c : cases)
        EXPECT_EQ(LocalProcessCollector::memoryBytes(c.text), c.bytes) << c.text;
}

TEST(LocalProcessCollector, PsOutputKeepsOtherUsersWholeLines)
{
    LocalProcessCollector::Others previous { { 30, { 1, 1, 12'582'912 } }, { 31, { 1, 1, 99 } } };
    // The last column is in KiB: 2048 becomes 2,097,152 bytes. For pid 36 it is 2^54, and times
    // 1024 that is 2^64, one more than 64 bits hold.
    const auto others = LocalProcessCollector::parseOthers("   30     0  1.5  2048\n"
                                                           "   31  1000  0.0   100\n" // our own user
                                                           "   32     0  2.0\n" // 3 pieces
                                                           "   33     0  2.0  1 9\n" // 5 pieces
                                                           "  abc     0  2.0  100\n"
                                                           "   34     0  lots 100\n"
                                                           "   35     0  0.1  -5\n"
                                                           "   36     0  0.1  18014398509481984\n" // bytes overflow
                                                           "   37   101  0.3   0\n",
        1000, previous);
    // Pid 31 was in the previous result but belongs to our own user now, so it is dropped along
    // with its footprint. A resident size of 0 is a valid figure, and pid 37 has no earlier
    // footprint to carry.
    const LocalProcessCollector::Others expected {
        { 30, { 1.5, 2'097'152, 12'582'912 } }, // the footprint carries forward while the pid stays
        { 37, { 0.3, 0, std::nullopt } },
    };
    EXPECT_EQ(others, expected);
}

TEST(LocalProcessCollector, RowsFromTheTableAndPsOnlyWhenTheKernelRefused)
{
    FakeProcessTable table;
    // The fraction is there to show that a row's start is cut to whole seconds: .75 would round
    // up.
    const Date start = dateFromUnixSeconds(1'700'000'000.75);
    table.add(10, 1, "own", start, 5000).childNanos = 70;
    table.add(11, 1, "root-daemon", start, 1, 0);
    int runs = 0;
    LocalProcessCollector collector(1000, [&](const std::string& path, const std::vector<std::string>& arguments) {
        ++runs;
        EXPECT_EQ(path, "/bin/ps");
        EXPECT_EQ(arguments, (std::vector<std::string> { "-eo", "pid=,uid=,pcpu=,rss=" }));
        return std::string("11 0 3.5 10\n12 0 1.0 20\n");
    });
    const Date now = dateFromUnixSeconds(1'700'000'100);

    const auto readable = collector.readProcesses(table.table(), now);
    // A process of another user is no reason to run ps as long as the table gives its figures.
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(readable.version, 1);
    EXPECT_EQ(readable.helperVersion, "built-in");
    EXPECT_EQ(readable.time, now);
    ASSERT_EQ(readable.processes.size(), 2u);
    EXPECT_EQ(readable.processes[0], (HelperRow { 10, 1'700'000'000, 1000, 2048, 5000, {}, 4096, 70 }));

    // A hidepid mount: the daemon's figures are refused, so ps fills them in.
    table.processes[11].cpuNanos.reset();
    table.processes[11].resident.reset();
    const auto refused = collector.readProcesses(table.table(), now);
    EXPECT_EQ(runs, 1);
    ASSERT_EQ(refused.processes.size(), 2u);
    // Percentage and resident size come from ps, 10 KiB being 10,240 bytes. Pid 12, which only ps
    // reports, adds no row.
    EXPECT_EQ(refused.processes[1], (HelperRow { 11, 1'700'000'000, 0, {}, {}, 3.5, 10'240, {} }));

    // Refused and unknown to ps (it exited in between): left out.
    table.processes[11].pid = 13;
    table.processes[13] = table.processes[11];
    table.processes.erase(11);
    EXPECT_EQ(collector.readProcesses(table.table(), now).processes.size(), 1u);
}

TEST(LocalProcessCollector, AFailingToolLeavesNoOtherUsers)
{
    FakeProcessTable table;
    // A missing resident size alone is enough to need ps, even though the CPU time is there.
    table.add(11, 1, "root-daemon", dateFromUnixSeconds(1), 1, 0).resident.reset();
    // Empty output stands for the failed run: the process is left out instead of being listed with
    // made-up zeros.
    LocalProcessCollector collector(
        1000, [](const std::string&, const std::vector<std::string>&) { return std::string(); });
    EXPECT_TRUE(collector.readProcesses(table.table(), dateFromUnixSeconds(2)).processes.empty());
    EXPECT_TRUE(collector.others().empty());
}
