/*
 * Checks how raw system readings become the figures, labels and colours shown to a user. Every
 * test builds its input by hand and compares the result with exact values, apart from one memory
 * reading measured elsewhere. The CPU average takes the current time as an argument, so no test
 * waits on a clock. The rankings go through two small helpers, one building an app's usage and one
 * reducing the rows to name and label pairs, so that a single comparison covers both order and
 * text.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "SystemCore/SystemReadings.h"
#include "SystemCore/tests/MeasuredMemory.h"

using namespace tallyvane;
namespace SR = tallyvane::SystemReadings;

TEST(SystemReadings, CPUAverageOverThe30SecondWindow)
{
    const Date now = dateFromUnixSeconds(1'700'000'000);
    const std::vector<SR::CPUReading> recent { { now - Seconds(40), 90 }, { now - Seconds(31), 20 },
        { now - Seconds(5), 40 } };
    // The reading 31 s old still counts and the one 40 s old does not: (20 + 40) / 2 = 30, where
    // all three would give 50.
    EXPECT_EQ(SR::cpuAverage(true, recent, now), 30);
    EXPECT_FALSE(SR::cpuAverage(false, recent, now));
    EXPECT_EQ(SR::cpuAverage(true, { { now - Seconds(31), 12 } }, now), 12);
    // The cut-off has some slack past 30 s: a lone reading 31 s old gives a value, one 33 s old
    // gives none.
    EXPECT_FALSE(SR::cpuAverage(true, { { now - Seconds(33), 12 } }, now));
    EXPECT_FALSE(SR::cpuAverage(true, {}, now));
}

TEST(SystemReadings, MemoryUsedAndSwap)
{
    const SR::Values full { { "memory.physical", 100 }, { "memory.wired", 10 }, { "memory.compressed", 5 },
        { "memory.active", 25 }, { "memory.swap", 7 } };
    // Wired, compressed and active add up to 10 + 5 + 25 = 40 of 100; swap stays out of the sum.
    EXPECT_EQ(SR::memoryUsedPercent(full), 40);
    auto over = full;
    // The sum is now 515 of 100, and the result is capped at 100.
    over["memory.active"] = 500;
    EXPECT_EQ(SR::memoryUsedPercent(over), 100);
    auto zero = full;
    zero["memory.physical"] = 0;
    EXPECT_FALSE(SR::memoryUsedPercent(zero));
    auto missing = full;
    // A missing part leaves the percentage without a value instead of counting as 0; swap, below,
    // does read as 0 when absent.
    missing.erase("memory.compressed");
    EXPECT_FALSE(SR::memoryUsedPercent(missing));
    EXPECT_EQ(SR::swapBytes(full), 7);
    EXPECT_EQ(SR::swapBytes({}), 0);

    // What free(1) calls used, from the measured reading.
    EXPECT_NEAR(*SR::memoryUsedPercent(MeasuredMemory::latest()), MeasuredMemory::kUsedPercent, 1e-9);
}

TEST(SystemReadings, Gigabytes)
{
    const double g = 1'073'741'824.0;
    EXPECT_EQ(SR::gigabytes(10'737'418'240.0), "10 GB");
    // This is about 9.97 GB. The decimal is chosen before rounding, so a value under 10 keeps it
    // and shows "10.0", while exactly 10 shows "10".
    EXPECT_EQ(SR::gigabytes(10'700'000'000.0), "10.0 GB");
    EXPECT_EQ(SR::gigabytes(536'870'912.0), "0.5 GB");
    EXPECT_EQ(SR::gigabytes(536'870'912.0, true), "0.5G");
    EXPECT_EQ(SR::gigabytes(0), "0.0 GB");
    EXPECT_EQ(SR::gigabytes(16 * g, true), "16G");
}

namespace {

// An estimate of 0 stands for none, and the memory ranking then uses the resident size.
AppUsage app(std::string name, double cpu, std::uint64_t resident, std::uint64_t estimate = 0)
{
    AppUsage usage;
    usage.name = std::move(name);
    usage.cpu = cpu;
    usage.resident = resident;
    usage.estimate = estimate;
    return usage;
}

std::vector<std::pair<std::string, std::string>> namesAndLabels(const std::vector<SR::AppRow>& rows)
{
    std::vector<std::pair<std::string, std::string>> result;
    for (const auto& row : rows)
        result.emplace_back(row.name, row.label);
    return result;
}

} // namespace

TEST(SystemReadings, TopAppsByCPU)
{
    ProcessUsageSnapshot snapshot;
    snapshot.apps = { app("Editor", 12.5, 1), app("System", 5.0, 1), app("Tie", 0.4, 1), app("Tie2", 0.4, 1) };
    // Added to the existing System row: 5.0 + 3.2 = 8.2, labelled "8%".
    snapshot.unattributedCPU = 3.2;
    using Rows = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(namesAndLabels(SR::topApps(snapshot, true, 10)),
        (Rows { { "Editor", "13%" }, { "System", "8%" }, { "Tie", "0%" }, { "Tie2", "0%" } }));
    EXPECT_DOUBLE_EQ(SR::topApps(snapshot, true, 10)[1].value, 8.2);
    EXPECT_TRUE(SR::topApps(snapshot, true, 0).empty());
    EXPECT_TRUE(SR::topApps(std::nullopt, true, 5).empty());

    ProcessUsageSnapshot noSystem;
    noSystem.apps = { app("Editor", 1, 1) };
    EXPECT_EQ(SR::topApps(noSystem, true, 5).size(), 1u);
    // With no System row to add to, the remainder gets a row of its own and is ranked like the
    // others.
    noSystem.unattributedCPU = 2;
    EXPECT_EQ(namesAndLabels(SR::topApps(noSystem, true, 5)), (Rows { { "System", "2%" }, { "Editor", "1%" } }));

    ProcessUsageSnapshot helper;
    helper.fromHelper = true;
    helper.apps = { app("Editor", 1, 1) };
    // Too small for a row: 0.6 adds nothing, 1.0 does.
    helper.unattributedCPU = 0.6;
    EXPECT_EQ(SR::topApps(helper, true, 5).size(), 1u);
    helper.unattributedCPU = 1.0;
    // Equal values keep their order: the appended row comes last.
    EXPECT_EQ(
        namesAndLabels(SR::topApps(helper, true, 5)), (Rows { { "Editor", "1%" }, { "Short-lived processes", "1%" } }));

    // Inside a container the rest is mostly the host's and other containers' processes.
    helper.partialTable = true;
    helper.unattributedCPU = 632;
    EXPECT_EQ(namesAndLabels(SR::topApps(helper, true, 5)),
        (Rows { { "Outside this container", "632%" }, { "Editor", "1%" } }));
    // It survives the snapshot's round trip, and a snapshot stored before it reads as a full table.
    auto json = nlohmann::json(helper);
    EXPECT_EQ(json.get<ProcessUsageSnapshot>(), helper);
    json.erase("partialTable");
    EXPECT_FALSE(json.get<ProcessUsageSnapshot>().partialTable);
}

TEST(SystemReadings, TopAppsByMemory)
{
    ProcessUsageSnapshot snapshot;
    snapshot.apps = { app("Small", 0, 1'073'741'824, 0), app("Big", 0, 1, 2'147'483'648) };
    // Unattributed CPU must add no row to a ranking by memory.
    snapshot.unattributedCPU = 50;
    const auto rows = SR::topApps(snapshot, false, 5);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "Big");
    EXPECT_EQ(rows[0].label, "2.0 GB");
    EXPECT_EQ(rows[1].label, "1.0 GB"); // ranked by its resident size
}

TEST(SystemReadings, PressureColor)
{
    EXPECT_EQ(SR::pressureColor(1), "systemGreen");
    EXPECT_EQ(SR::pressureColor(2), "systemOrange");
    EXPECT_EQ(SR::pressureColor(4), "systemRed");
    EXPECT_EQ(SR::pressureColor(std::nullopt), "tertiaryLabelColor");
    // Only 1, 2 and 4 have colours of their own; 3 is treated like an absent level, not rounded to
    // a neighbour.
    EXPECT_EQ(SR::pressureColor(3), "tertiaryLabelColor");
}
