/*
 * Checks how quota rows are grouped into cycles by provider, window and reset, and what is then
 * computed from them: coverage, completeness and the change between neighbouring readings. Rows
 * are built from a time, a use and a reset in seconds after a fixed base, so a window can be
 * placed to the second. Hand-picked cases fix the edges, and a seeded random run compares the
 * grouping with a plain full scan. That comparison includes the order of cycles and rows, so a
 * change of sorting shows there too.
 */
#include "ModelsCore/AllowanceAnalysis.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "ModelsCore/QuotaHistory.h"
#include "ModelsCore/tests/QuotaRowFixtures.h"

namespace tallyvane {
namespace {

using fixtures::at;
using fixtures::row;

constexpr double kReset = 18'000; // a five-hour window from base to base + 18,000 s

TEST(AllowanceAnalysis, CyclesSelectTheRowsOfTheirWindow)
{
    auto unobserved = row(200, 10, kReset);
    unobserved.observedAt.reset();
    auto unconfirmed = row(300, 10, kReset);
    unconfirmed.confirmed = false;
    // The row at 600 s comes before the one at 0 s, so the checks below also need the rows to be
    // sorted by time. A use of exactly 100 is still valid, 100.5 and infinity are not.
    const auto cycles = AllowanceAnalysis::cycles({ row(600, 100, kReset), row(0, 10, kReset), row(kReset, 10, kReset),
        row(700, 100.5, kReset), row(800, std::numeric_limits<double>::infinity(), kReset), unobserved, unconfirmed,
        row(100, 10, kReset, "Model: opus") });
    ASSERT_EQ(cycles.size(), 1u) << "a per-model window has no length";
    const auto& cycle = cycles[0];
    EXPECT_EQ(cycle.start, at(0));
    // The id joins provider, window and the reset in Unix seconds: base 1,718,000,000 plus 18,000.
    EXPECT_EQ(cycle.id, "Claude:5 hours:1718018000.0");
    ASSERT_EQ(cycle.rows.size(), 2u) << "the start is in, the reset is out";
    EXPECT_EQ(cycle.rows[0].time(), at(0));
    EXPECT_EQ(cycle.rows[1].used, 100);
    EXPECT_EQ(cycle.peakUsed(), 100);
}

TEST(AllowanceAnalysis, ARowBelongsToACycleWhoseResetIsAtMostTwoSecondsOff)
{
    // The row at 10 s lies inside the window whichever of the two resets names the cycle; at 0 s
    // it would fall before a start derived from kReset + 2.
    auto cycles = AllowanceAnalysis::cycles({ row(10, 10, kReset), row(100, 20, kReset + 2) });
    ASSERT_EQ(cycles.size(), 1u);
    EXPECT_EQ(cycles[0].rows.size(), 2u);
    cycles = AllowanceAnalysis::cycles({ row(0, 10, kReset), row(100, 20, kReset + 2.5) });
    ASSERT_EQ(cycles.size(), 2u);
    EXPECT_EQ(cycles[1].rows.size(), 1u);
}

TEST(AllowanceAnalysis, CyclesComeNewestFirstAndInPeakOrderForEqualResets)
{
    // Codex is passed first but Claude must come out first: for equal resets the order of the
    // reset peaks decides, not that of the input.
    const auto cycles = AllowanceAnalysis::cycles({ row(0, 10, kReset, "5 hours", "Codex"),
        row(0, 10, kReset, "5 hours", "Claude"), row(kReset + 10, 5, 2 * kReset, "5 hours", "Claude") });
    ASSERT_EQ(cycles.size(), 3u);
    EXPECT_EQ(cycles[0].reset, at(2 * kReset));
    EXPECT_EQ(cycles[1].id.substr(0, 6), "Claude");
    EXPECT_EQ(cycles[2].id.substr(0, 5), "Codex");
}

// The straightforward form: every row tested against every peak. The cycles must match it row for row.
std::vector<AllowanceCycle> cyclesByFullScan(const std::vector<QuotaObservation>& rows)
{
    std::vector<AllowanceCycle> result;
    for (const auto& peak : QuotaHistory::resetPeaks(rows)) {
        const auto length = AllowanceAnalysis::windowLength(peak.window);
        if (!length)
            continue;
        const Date start = peak.reset - Seconds(*length);
        std::vector<QuotaObservation> selected;
        // The window is half open: a reading at the start counts, one at the reset does not. A
        // reset that is no number fails the two-second test, because a comparison with NaN is
        // false.
        for (const auto& row : rows)
            if (row.provider == peak.provider && row.window == peak.window && row.confirmed && row.observedAt
                && isValidPercent(row.used) && row.reset && std::fabs((*row.reset - peak.reset).count()) <= 2
                && row.time() >= start && row.time() < peak.reset)
                selected.push_back(row);
        // A peak can end up without rows, for instance when its one reading was taken after the
        // reset it names.
        if (selected.empty())
            continue;
        // Stable, so that rows with equal times keep their input order; the row lists are compared
        // element by element.
        std::stable_sort(
            selected.begin(), selected.end(), [](const auto& a, const auto& b) { return a.time() < b.time(); });
        result.push_back({ peak.id(), peak.reset, start, std::move(selected) });
    }
    std::stable_sort(result.begin(), result.end(), [](const auto& a, const auto& b) { return a.reset > b.reset; });
    return result;
}

TEST(AllowanceAnalysis, CyclesMatchAFullScanOfEveryRow)
{
    // Shuffled rows of two providers and three windows; times on a 50 s grid so several share one
    // time; resets that drift by up to 3 s around the window boundaries; some rows unconfirmed,
    // unobserved, out of range, without a reset or with a reset that is no number.
    const std::vector<std::string> providers { "Claude", "Codex" };
    const std::vector<std::string> windows { "5 hours", "7 days", "Model: opus" };
    const std::vector<double> drifts { 0, 0, 0, 0.5, 1.5, 2, 2.5, 3, -2, -2.5 };
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 random(seed);
        const auto pick
            = [&](std::size_t count) { return std::uniform_int_distribution<std::size_t>(0, count - 1)(random); };
        std::vector<QuotaObservation> rows;
        for (int i = 0; i < 400; ++i) {
            const std::string& window = windows[pick(windows.size())];
            const double length = window == "7 days" ? kWeeklyWindowSeconds : kFiveHourWindowSeconds;
            const double time = 50.0 * static_cast<double>(pick(4'000));
            // The reset is the boundary at or before the time, or the next one. For 20,000 s in a
            // five-hour window that is 18,000 or 36,000; the first puts the row outside its own
            // window.
            const double boundary = length * (std::floor(time / length) + static_cast<double>(pick(2)));
            auto entry = row(time, static_cast<double>(pick(101)), boundary + drifts[pick(drifts.size())], window,
                providers[pick(providers.size())]);
            // Five of the twelve values spoil one field each, so on average seven rows in twelve
            // stay intact.
            switch (pick(12)) {
            case 0:
                entry.confirmed = false;
                break;
            case 1:
                entry.observedAt.reset();
                break;
            case 2:
                entry.used = 100.5;
                break;
            case 3:
                entry.reset.reset();
                break;
            case 4:
                entry.reset = dateFromUnixSeconds(std::nan(""));
                break;
            default:
                break;
            }
            rows.push_back(std::move(entry));
        }
        const auto expected = cyclesByFullScan(rows);
        const auto cycles = AllowanceAnalysis::cycles(rows);
        ASSERT_FALSE(expected.empty());
        ASSERT_EQ(cycles.size(), expected.size()) << "seed " << seed;
        for (std::size_t i = 0; i < cycles.size(); ++i) {
            EXPECT_EQ(cycles[i].id, expected[i].id) << "seed " << seed;
            EXPECT_EQ(cycles[i].start, expected[i].start) << "seed " << seed;
            EXPECT_EQ(cycles[i].rows, expected[i].rows) << "seed " << seed << " cycle " << cycles[i].id;
        }
    }
}

TEST(AllowanceAnalysis, CoverageCountsOnlyCloseGaps)
{
    AllowanceCycle cycle { "c", at(kReset), at(0), {} };
    EXPECT_EQ(cycle.coverage(600), 0);
    cycle.rows = { row(100, 1, kReset) };
    EXPECT_EQ(cycle.coverage(600), 0);
    // The gaps are 600, 0 and 4,300 s. The limit itself still counts as close, so 600 s are
    // covered, divided by the 5,000 s from the cycle's start to the last reading, not from the
    // first reading.
    cycle.rows = { row(100, 1, kReset), row(700, 2, kReset), row(700, 2, kReset), row(5'000, 3, kReset) };
    EXPECT_DOUBLE_EQ(cycle.coverage(600), 600.0 / 5'000);
    // Readings every 300 s over the whole window but one silent hour: the hour is the only gap
    // that does not count. The last reading (17,700 s) ends the span.
    cycle.rows.clear();
    for (double t = 0; t < kReset; t += 300)
        if (t <= 6'000 || t >= 9'600)
            cycle.rows.push_back(row(t, 1, kReset));
    EXPECT_DOUBLE_EQ(cycle.coverage(600), (17'700.0 - 3'600) / 17'700);
    EXPECT_FALSE(cycle.isComplete(at(kReset), 600)) << "below 90 % covered";
    cycle.rows.clear();
    for (double t = 0; t < kReset; t += 300)
        cycle.rows.push_back(row(t, 1, kReset));
    EXPECT_DOUBLE_EQ(cycle.coverage(600), 1.0);
    EXPECT_TRUE(cycle.isComplete(at(kReset), 600));
    EXPECT_FALSE(cycle.isComplete(at(kReset - 1), 600)) << "not over yet";
    // The first reading is now at 600 s. Coverage is still 17,100 / 17,700, about 97 %, so it is
    // the late beginning alone that fails against the limit of 500 s.
    cycle.rows.erase(cycle.rows.begin());
    cycle.rows.erase(cycle.rows.begin());
    EXPECT_FALSE(cycle.isComplete(at(kReset), 500)) << "first reading too late";
}

TEST(AllowanceAnalysis, ChangeSincePreviousStaysWithinOneRun)
{
    const auto first = row(0, 10, kReset);
    const auto second = row(300, 15, kReset);
    const auto otherWindow = row(350, 90, kReset, "7 days");
    const auto afterGap = row(2'000, 20, kReset);
    const auto sameTime = row(2'000, 25, kReset);
    auto sameTimeDistinct = sameTime;
    // The later fetch does not move the observation time. No time lies between the uses 20 and 25,
    // so no change is reported rather than one of 5.
    sameTimeDistinct.fetchedAt = at(2'000.5);
    const std::vector<QuotaObservation> rows { first, second, otherWindow, afterGap, sameTimeDistinct };
    EXPECT_FALSE(AllowanceAnalysis::changeSincePrevious(first, rows, 600));
    EXPECT_DOUBLE_EQ(*AllowanceAnalysis::changeSincePrevious(second, rows, 600), 5);
    EXPECT_FALSE(AllowanceAnalysis::changeSincePrevious(afterGap, rows, 600)) << "previous reading in another run";
    EXPECT_FALSE(AllowanceAnalysis::changeSincePrevious(sameTimeDistinct, rows, 600)) << "same observation time";
    EXPECT_FALSE(AllowanceAnalysis::changeSincePrevious(row(9, 9), rows, 600)) << "not in the list";
}

} // namespace
} // namespace tallyvane
