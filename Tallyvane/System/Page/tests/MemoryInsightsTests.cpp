/*
 * Checks the short answers worked out from a swap gauge, the installed memory, a process snapshot
 * and a core count. Each test builds its input with the helpers above it and picks answers by
 * position: shortage of memory first, then the application holding most memory, then CPU. The
 * middle answer can drop out, and a measuring answer takes the second place when the snapshot has
 * no estimates or is absent, so a position is right just for the input beside it.
 */
#include <gtest/gtest.h>

#include "Tallyvane/System/Page/MemoryInsights.h"
#include "Tallyvane/System/Page/SystemFormat.h"
#include "Tallyvane/System/Page/tests/SystemPageTestSupport.h"

namespace tallyvane {
namespace {

constexpr double kSixteen = 16 * SystemFormat::kGiB;

// Setting estimatedAt is what makes the snapshot count as measured;
// MeasuringUntilTheProcessTableReadingHasEstimates builds its own without it.
ProcessUsageSnapshot estimated(std::vector<AppUsage> apps, double unattributed = 0)
{
    ProcessUsageSnapshot snapshot;
    snapshot.apps = std::move(apps);
    snapshot.unattributedCPU = unattributed;
    snapshot.estimatedAt = dateFromUnixSeconds(1);
    return snapshot;
}

SystemReadings::Values swap(double bytes)
{
    return { { "memory.swap", bytes } };
}

TEST(MemoryInsights, ShortOfMemoryFromMoreThanTwoGigabytesSwappedOrAppsHoldingMoreThanInstalled)
{
    const auto two = 2 * SystemFormat::kGiB;
    const auto snapshot = estimated({ SystemPageTests::app("editor", 1'000'000'000, 1) });
    auto answers = MemoryInsights::memoryInsights(swap(two), kSixteen, snapshot, 8);
    EXPECT_EQ(answers[0],
        (InsightAnswer {
            "Short of memory?", "No", "2.0 GB swapped \u00b7 16 GB installed", InsightAnswer::Tone::good }));
    // One byte above the limit turns the answer, though the rounded text still reads 2.0 GB. The
    // editor's 1,000,000,000 bytes / 1,048,576 = 953.7, shown as 954 MB.
    answers = MemoryInsights::memoryInsights(swap(two + 1), kSixteen, snapshot, 8);
    EXPECT_EQ(answers[0],
        (InsightAnswer { "Short of memory?", "Yes \u00b7 2.0 GB swapped", "Apps hold 954 MB \u00b7 16 GB installed",
            InsightAnswer::Tone::warning }));
    // Installed memory is one byte less than the editor holds, so this condition alone gives the
    // Yes; the missing swap gauge reads as 0 MB.
    answers = MemoryInsights::memoryInsights({}, 999'999'999, snapshot, 8);
    EXPECT_EQ(answers[0].headline, "Yes \u00b7 0 MB swapped");
    EXPECT_EQ(answers[0].detail.rfind("Apps hold ", 0), 0u);
    // Without a reading nothing is held: the detail is the installed memory alone.
    answers = MemoryInsights::memoryInsights(swap(3 * SystemFormat::kGiB), kSixteen, std::nullopt, 8);
    EXPECT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].detail, "16 GB installed");
    EXPECT_EQ(answers[1].headline, "Measuring\u2026");
}

TEST(MemoryInsights, MostMemoryLeavesOutTheSystemAndWarnsAboveAQuarter)
{
    // A quarter of the 16 GiB installed, in bytes. System gets 9/4 of it, 9 GiB, so it would win
    // if it were not left out.
    const std::uint64_t quarter = 4'294'967'296;
    auto answers = MemoryInsights::memoryInsights({}, kSixteen,
        estimated(
            { SystemPageTests::app("System", 9 * quarter / 4, 1), SystemPageTests::app("browser", quarter, 19.9) }),
        8);
    // Exactly a quarter is still neutral. The 19.9% is rounded to 20% in the text but compared
    // unrounded, so it is still mostly idle; a true 20% below loses those words.
    EXPECT_EQ(answers[1],
        (InsightAnswer {
            "Most memory", "browser \u00b7 4.0 GB", "Mostly idle \u00b7 20% CPU", InsightAnswer::Tone::neutral }));
    answers = MemoryInsights::memoryInsights(
        {}, kSixteen, estimated({ SystemPageTests::app("browser", quarter + 1, 20) }), 8);
    EXPECT_EQ(answers[1].detail, "20% CPU");
    EXPECT_EQ(answers[1].tone, InsightAnswer::Tone::warning);
    // With System as the sole application there is no candidate, so the answer is left out and CPU
    // moves up to index 1.
    answers
        = MemoryInsights::memoryInsights({}, kSixteen, estimated({ SystemPageTests::app("System", quarter, 1) }), 8);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].question, "CPU");
}

TEST(MemoryInsights, MeasuringUntilTheProcessTableReadingHasEstimates)
{
    ProcessUsageSnapshot snapshot;
    snapshot.apps = { SystemPageTests::app("editor", 100, 1) };
    EXPECT_TRUE(MemoryInsights::isMeasuringMemory(snapshot));
    EXPECT_EQ(MemoryInsights::memoryInsights({}, kSixteen, snapshot, 8)[1].headline, "Measuring\u2026");
    // A reading from the helper counts as measured even without estimatedAt.
    snapshot.fromHelper = true;
    EXPECT_FALSE(MemoryInsights::isMeasuringMemory(snapshot));
    // No snapshot is not "measuring" to this function, although memoryInsights still shows that
    // headline for it.
    EXPECT_FALSE(MemoryInsights::isMeasuringMemory(std::nullopt));
}

TEST(MemoryInsights, CoresBusyCountsEveryAppAndTheUnattributedShare)
{
    auto answers = MemoryInsights::memoryInsights(
        {}, kSixteen, estimated({ SystemPageTests::app("a", 1, 350), SystemPageTests::app("System", 1, 200) }, 50), 10);
    // 350 + 200 + 50 = 600%, which is 6.0 cores. The unattributed 50 is shown under System: 200 +
    // 50 = 250%.
    EXPECT_EQ(answers[2],
        (InsightAnswer { "CPU", "6.0 of 10 cores busy", "a 350% \u00b7 System 250%", InsightAnswer::Tone::neutral }));
    // 351 + 250 = 601% also prints as 6.0 cores, yet the tone changes, so it is decided on the
    // unrounded figures.
    answers = MemoryInsights::memoryInsights({}, kSixteen, estimated({ SystemPageTests::app("a", 1, 351) }, 250), 10);
    EXPECT_EQ(answers[2].tone, InsightAnswer::Tone::warning);
    EXPECT_EQ(answers[2].headline, "6.0 of 10 cores busy");
    answers = MemoryInsights::memoryInsights({}, kSixteen, estimated({}), 10);
    EXPECT_EQ(answers.back().detail, "");
}

} // namespace
} // namespace tallyvane
