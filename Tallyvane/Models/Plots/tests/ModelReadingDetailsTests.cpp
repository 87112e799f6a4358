/*
 * Checks the text behind a provider's reading details: its current limits, the table of recorded
 * readings, and the refresh attempts with their summary. The details object is built for one kind
 * with a fixed UTC calendar, 12-hour clock and US format, so the expected strings do not depend on
 * the machine. The same readings, rows or journal are also asked for through other kinds, to show
 * that entries do not leak between providers.
 */
#include <gtest/gtest.h>

#include "Tallyvane/Charts/MeterWindowLabels.h"
#include "Tallyvane/Models/Plots/ModelReadingDetails.h"
#include "Tallyvane/Models/Plots/tests/PlotTestSupport.h"

using namespace tallyvane;
using namespace tallyvane::plottest;

namespace {

ModelReadingDetails detailsOf(ModelKind kind)
{
    return { std::move(kind), Calendar::utc(), ClockText::HourCycle::twelveHour, usFormat() };
}

TEST(ModelReadingDetails, CurrentLimitsWordEachWindowsReset)
{
    ModelReadings readings;
    // The three windows cover the choices for the reset text: a reset time, a stored note when
    // there is no time, and a fixed phrase when there is neither.
    readings["codex"].windows = { { "7 days", 42.5, at(30), std::nullopt },
        { "5 hours", 7, std::nullopt, "Legacy history · reset not stored" },
        { "Model:Spark", 1, std::nullopt, std::nullopt } };
    const auto lines = detailsOf(ModelKind::codex()).currentLimits(readings);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].label, "7-day window");
    EXPECT_EQ(lines[0].value,
        "42.5% used · resets "
            + MeterWindowLabels::readingTime(at(30), Calendar::utc(), ClockText::HourCycle::twelveHour));
    EXPECT_EQ(lines[1].value, "7.0% used · Legacy history · reset not stored");
    EXPECT_EQ(lines[2].label, "Spark model");
    EXPECT_EQ(lines[2].value, "1.0% used · reset not reported");
    EXPECT_TRUE(detailsOf(ModelKind::claude()).currentLimits(readings).empty());
}

TEST(ModelReadingDetails, ReadingsKeepTheNewestTwoThousandOfTheKindNewestFirst)
{
    const TwoClaudeAccounts accounts;
    std::vector<QuotaObservation> rows;
    // Three providers share each time step, so filtering has to come before the limit of 2,000;
    // cutting the mixed list first would leave Claude too few rows.
    for (int i = 0; i < 2500; ++i) {
        rows.push_back(reading("Claude", "7 days", i / 100.0, i % 100));
        rows.push_back(reading("Claude · Work", "7 days", i / 100.0, 1));
        rows.push_back(reading("Codex", "7 days", i / 100.0, 1));
    }
    rows.back().provider = "Claude"; // the newest row of all is Claude's, unconfirmed and unobserved
    rows.back().confirmed = false;
    rows.back().observedAt.reset();
    rows.back().used = 3.25;
    const UsageRecorder::RowList recorded(rows.begin(), rows.end());
    const auto table = detailsOf(ModelKind::claude()).readings(recorded);
    EXPECT_EQ(
        table.columns, (std::vector<std::string> { "Window", "Used", "Observed", "Fetched", "Reset", "Quality" }));
    ASSERT_EQ(table.rows.size(), 2000u);
    // The altered row and Claude's last regular row share hour 24.99, and the one stored later is
    // listed first. Its 3.25 rounds to the even 3.2, the missing observation time reads Unknown,
    // and the fetch time is still shown.
    EXPECT_EQ(table.rows[0],
        (std::vector<std::string> { "7-day window", "3.2%", "Unknown",
            MeterWindowLabels::readingTime(at(24.99), Calendar::utc(), ClockText::HourCycle::twelveHour),
            "Not reported", "Cached / unconfirmed" }));
    EXPECT_EQ(table.rows[1][1], "99.0%"); // Claude's row 2499
    EXPECT_EQ(table.rows[1][5], "Confirmed");
    // Claude now has 2,501 rows. After the altered row, the remaining 1,999 places run from row
    // 2499 down to row 501, whose use is 501 % 100 = 1.
    EXPECT_EQ(table.rows.back()[1], "1.0%"); // row 501: the oldest kept
    EXPECT_TRUE(detailsOf(ModelKind::gemini()).readings(recorded).rows.empty());
}

TEST(ModelReadingDetails, RefreshesMatchTheKindCaseInsensitively)
{
    // The attempts differ in provider casing, outcome, confirmation and duration. The launch entry
    // names no provider and must not count as an attempt.
    std::deque<RefreshObservation> journal { { at(1), "refreshSucceeded", "Codex", std::nullopt, 1.25 },
        { at(2), "refreshFailed", "codex", std::nullopt, std::nullopt },
        { at(3), "refreshSucceeded", "claude", true, 2 }, { at(4), "refreshSucceeded", "codex", false, 0.5 },
        { at(5), "launched", std::nullopt, std::nullopt, std::nullopt } };
    const auto details = detailsOf(ModelKind::codex());
    // The unconfirmed attempt at hour 4 counts towards the three but not as failed.
    EXPECT_EQ(details.refreshSummary(journal), "3 recorded attempts · 1 failed");
    const auto table = details.refreshes(journal);
    ASSERT_EQ(table.rows.size(), 3u);
    // Newest first, the reverse of the journal. An attempt without a duration shows a dash, and
    // 1.25 seconds rounds to the even 1.2.
    EXPECT_EQ(table.rows[0], (std::vector<std::string> { "Dec 7, 2026, 4:00:00 AM", "Unconfirmed", "0.5 s" }));
    EXPECT_EQ(table.rows[1], (std::vector<std::string> { "Dec 7, 2026, 2:00:00 AM", "Failed", "—" }));
    EXPECT_EQ(table.rows[2], (std::vector<std::string> { "Dec 7, 2026, 1:00:00 AM", "Succeeded", "1.2 s" }));
    EXPECT_EQ(detailsOf(ModelKind::gemini()).refreshSummary(journal), "0 recorded attempts · 0 failed");
    EXPECT_EQ(detailsOf(ModelKind::claude()).refreshSummary(journal), "1 recorded attempt · 0 failed");
}

} // namespace
