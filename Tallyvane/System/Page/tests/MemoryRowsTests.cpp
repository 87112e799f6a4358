/*
 * Checks how process readings become memory rows and which notes and tags those rows earn. One
 * overload of memoryRows takes a live snapshot and the other takes a period's totals; period rows
 * carry neither an application nor a process count. The note depends on that application, while
 * idleToolServers and groupTags work on its items. Most cases sit on either side of a limit, so
 * changing a threshold or a comparison shows up here.
 */
#include <gtest/gtest.h>

#include "Tallyvane/System/Page/MemoryRows.h"
#include "Tallyvane/System/Page/SystemFormat.h"

namespace tallyvane {
namespace {

constexpr std::uint64_t kMiB = 1'048'576;

// CPU defaults to 0, which makes the server idle unless a test says otherwise.
ProcessItemUsage toolServer(std::int64_t count, std::uint64_t estimate, double cpu = 0)
{
    ProcessItemUsage item;
    item.label = "language server";
    item.count = count;
    item.estimate = estimate;
    item.cpu = cpu;
    item.isToolServer = true;
    return item;
}

// The name is copied into the application before the return statement moves it into the row;
// moving it earlier would leave the row without its name.
MemoryRow liveRow(std::string name, double memory, double cpu, std::vector<ProcessItemUsage> items = {})
{
    AppUsage app;
    app.name = name;
    app.cpu = cpu;
    app.resident = std::uint64_t(memory);
    app.items = std::move(items);
    return { std::move(name), memory, cpu, 1, app };
}

TEST(MemoryRows, LiveRowsUseTheEstimateAndKeepTheReadingOrderAmongEquals)
{
    ProcessUsageSnapshot snapshot;
    // An estimate of 0 stands for none, so a and c fall back to their resident 500 and tie. b
    // leads with its estimate of 900 although its resident size is the smallest.
    AppUsage a { .name = "a", .cpu = 1, .resident = 500, .estimate = 0, .processCount = 2, .items = {} };
    AppUsage b { .name = "b", .cpu = 2, .resident = 100, .estimate = 900, .processCount = 3, .items = {} };
    AppUsage c { .name = "c", .cpu = 3, .resident = 500, .estimate = 0, .processCount = 1, .items = {} };
    snapshot.apps = { a, b, c };
    const auto rows = MemoryRows::memoryRows(snapshot);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].name, "b");
    EXPECT_EQ(rows[0].memory, 900);
    EXPECT_EQ(rows[0].processes, 3);
    EXPECT_EQ(rows[1].name, "a");
    EXPECT_EQ(rows[2].name, "c");
    EXPECT_TRUE(MemoryRows::memoryRows(std::nullopt).empty());
}

TEST(MemoryRows, PeriodRowsAverageMemoryWhileRunningAndCPUOverThePeriod)
{
    using Entry = ProcessUsageArchive::Entry;
    // Memory is divided by the samples in which the application ran, 6000 / 3 = 2000, and CPU by
    // the samples of the whole period, 30 / 6 = 5. The entry with zero samples must give 0 rather
    // than a division by zero, and the unattributed entry gets no row.
    const PeriodSummaries::Summary summaries {
        { "part-time", Entry { 30, 6000, 3, 20, 6 } },
        { "never", Entry { 0, 0, 0, 0, 0 } },
        { ProcessUsageArchive::unattributedKey, Entry { 6, 0, 6, 2, 6 } },
    };
    const auto rows = MemoryRows::memoryRows(summaries);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "part-time");
    EXPECT_EQ(rows[0].memory, 2000);
    EXPECT_EQ(rows[0].cpu, 5);
    EXPECT_FALSE(rows[0].app);
    EXPECT_FALSE(rows[0].processes);
    EXPECT_EQ(rows[1].memory, 0);
    EXPECT_EQ(rows[1].cpu, 0);
}

TEST(MemoryRows, IdleToolServersAreReportedFromThreeProcessesOrAHundredMebibytes)
{
    AppUsage app;
    // Two processes with 70 MiB between them meet neither limit. Below, a third process is enough
    // at the same estimates, and then 60 + 40 = 100 MiB is enough with two. Both limits are
    // inclusive and count the servers together.
    app.items = { toolServer(1, 30 * kMiB), toolServer(1, 40 * kMiB) };
    EXPECT_TRUE(MemoryRows::idleToolServers(app).empty());
    app.items = { toolServer(1, 30 * kMiB), toolServer(2, 40 * kMiB) };
    EXPECT_EQ(MemoryRows::idleToolServers(app).size(), 2u);
    app.items = { toolServer(1, 60 * kMiB), toolServer(1, 40 * kMiB) };
    EXPECT_EQ(MemoryRows::idleToolServers(app).size(), 2u);
    // A busy server is not idle, and a plain group is no tool server.
    app.items = { toolServer(5, 400 * kMiB, 0.5), ProcessItemUsage { "worker", 5, 0, 0, 400 * kMiB, false } };
    EXPECT_TRUE(MemoryRows::idleToolServers(app).empty());
}

TEST(MemoryRows, NotesAndTheirColour)
{
    const double twoGiB = 2 * SystemFormat::kGiB;
    struct Case {
        MemoryRow row;
        std::string text;
        bool orange;
    };
    // The memory limit is exclusive: 2 GiB exactly gives no note, one byte more does. Busy starts
    // at 20% inclusive. Idle tool servers come before the other notes, even at 30% CPU and above 2
    // GiB. System and the web pages get no advice to quit, and the last row, which has no
    // application, gets no note despite its 50%.
    const Case cases[] {
        { liveRow("editor", twoGiB, 5), "", false },
        { liveRow("editor", twoGiB + 1, 5), "Idle \u00b7 quit to free 2.0 GB", true },
        { liveRow("System", twoGiB + 1, 5), "", false },
        { liveRow("Web pages (WebKit)", twoGiB + 1, 5), "", false },
        { liveRow("editor", 100, 20), "Busy", true },
        { liveRow("editor", 100, 19.9), "", false },
        { liveRow("editor", twoGiB + 1, 30, { toolServer(3, 60 * kMiB) }), "3 idle tool servers \u00b7 60 MB", true },
        { MemoryRow { "editor", twoGiB + 1, 50, std::nullopt, std::nullopt }, "", false },
    };
    for (const auto& c : cases) {
        const auto note = MemoryRows::note(c.row);
        EXPECT_EQ(note.text, c.text) << c.row.name << " " << c.row.memory;
        EXPECT_EQ(note.orange, c.orange) << c.row.name << " " << c.row.memory;
    }
}

TEST(MemoryRows, GroupTagsFromTenCopiesAndForIdleServers)
{
    ProcessItemUsage plain { "worker", 9, 1, 0, 0, false };
    EXPECT_TRUE(MemoryRows::groupTags(plain).empty());
    plain.count = 10;
    const auto copies = MemoryRows::groupTags(plain);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].text, "10 copies");
    EXPECT_FALSE(copies[0].orange);
    // Twelve copies of an idle server earn both tags, with the idle one second. The tag before it
    // is orange, unlike the plain group's.
    const auto servers = MemoryRows::groupTags(toolServer(12, 0));
    ASSERT_EQ(servers.size(), 2u);
    EXPECT_TRUE(servers[0].orange);
    EXPECT_EQ(servers[1].text, "idle");
}

} // namespace
} // namespace tallyvane
