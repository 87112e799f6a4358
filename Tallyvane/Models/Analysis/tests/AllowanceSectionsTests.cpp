// Plan fit across resets and the observation inspector over hand-made reset cycles.
#include <gtest/gtest.h>

#include "Tallyvane/Models/Analysis/InspectorContent.h"
#include "Tallyvane/Models/Analysis/PlanFitContent.h"
#include "Tallyvane/Models/Analysis/tests/AnalysisTestSupport.h"

namespace tallyvane {
namespace {

using namespace analysistest;

class AllowanceSectionsTest : public AnalysisTest {
protected:
    PlanFitContent planFit()
    {
        return PlanFitContent::build(
            frame().selectedSeries().get(), frame().now(), frame().gapTolerance(), frame().format());
    }
    // Completed weekly cycles, newest ending `endsAgo` before now, observed every 5 minutes.
    std::vector<std::pair<Date, double>> completed(std::size_t count, double peak, double endsAgo = kDay)
    {
        std::vector<std::pair<Date, double>> resets;
        for (std::size_t i = 0; i < count; ++i)
            resets.emplace_back(ago(endsAgo + double(i) * 7 * kDay), peak);
        return resets;
    }
};

TEST_F(AllowanceSectionsTest, PlanFitJudgesOnlyFromThreeWellObservedCompletedCycles)
{
    m_defaults->set(ModelAnalysisSettings::kDaysKey, { 30.0 });
    // Two completed cycles and the current one: not enough.
    auto resets = completed(2, 100);
    resets.emplace_back(ahead(2 * kDay), 40);
    frame().reload(weeklyCycles("Codex", resets, 300));
    auto content = planFit();
    ASSERT_TRUE(content.hasCycles);
    EXPECT_EQ(content.assessment.rfind("Not enough complete cycles to assess plan fit yet.", 0), 0u);
    ASSERT_EQ(content.rows.size(), 3u);
    EXPECT_EQ(content.rows[0].label.rfind("Current cycle \u00b7 resets ", 0), 0u);
    EXPECT_TRUE(content.rows[0].caption.ends_with("Partial observations")) << "an open cycle is never complete";
    EXPECT_EQ(content.rows[1].label.rfind("Reset ", 0), 0u);
    EXPECT_TRUE(content.rows[1].caption.ends_with("Well-observed completed cycle")) << content.rows[1].caption;
    EXPECT_EQ(content.rows[1].peakText, "100% peak observed");
    EXPECT_NE(content.caption.find("no more than 10 minutes apart"), std::string::npos);

    // A third completed cycle (peaking at 60%) makes the count.
    resets.emplace_back(ago(kDay + 14 * kDay), 60);
    frame().reload(weeklyCycles("Codex", resets, 300));
    EXPECT_EQ(planFit().assessment, "2 of 3 well-observed completed cycles reached 100% in a recorded reading.");

    // An interval of 250 s gives a tolerance of 750 s, 12 whole minutes.
    setInterval(250);
    EXPECT_NE(planFit().caption.find("no more than 12 minutes apart"), std::string::npos);
}

TEST_F(AllowanceSectionsTest, PlanFitListsTheNewestTwelveButCountsEveryCycle)
{
    // Fifteen completed cycles fit in no 30-day range, so the rows go straight to a series.
    const auto series = ModelAllowanceSeries::build(weeklyCycles("Codex", completed(15, 100, 60), 600), 600).front();
    ASSERT_EQ(series.cycles.size(), 15u);
    const auto content = PlanFitContent::build(&series, now(), 600, frame().format());
    EXPECT_EQ(content.rows.size(), 12u);
    EXPECT_EQ(content.assessment, "15 of 15 well-observed completed cycles reached 100% in a recorded reading.");
}

TEST_F(AllowanceSectionsTest, PlanFitCaptionsOfThinCyclesAndUnknownWindows)
{
    m_defaults->set(ModelAnalysisSettings::kDaysKey, { 30.0 });
    frame().reload({ row("Codex", "7 days", 12, ago(3 * kDay), ago(kDay)) });
    ASSERT_EQ(planFit().rows.size(), 1u);
    EXPECT_EQ(planFit().rows[0].caption, "0% time coverage \u00b7 1 reading \u00b7 Partial observations");

    frame().reload({ row("Codex", "Monthly", 12, ago(3 * kDay), ago(kDay)) });
    EXPECT_FALSE(planFit().hasCycles);
    EXPECT_EQ(planFit().empty.rfind("No cycles with a recognized duration and reset identity in this period.", 0), 0u);
    EXPECT_FALSE(PlanFitContent::build(nullptr, now(), 600, frame().format()).hasCycles);
}

TEST_F(AllowanceSectionsTest, InspectorSelectsTheNearestReadingWithinTheTolerance)
{
    // Readings at -10 h, -9.5 h (a gap of 30 minutes > T = 600 s), -9.5 h + 600 s.
    const Date a = ago(10 * kHourSeconds);
    const Date b = ago(9.5 * kHourSeconds);
    const Date c = b + Seconds(600);
    frame().reload({ row("Codex", "5 hours", 10, a), row("Codex", "5 hours", 8, b), row("Codex", "5 hours", 11.5, c) });

    struct Case {
        std::optional<Date> inspection;
        std::optional<double> used;
    };
    const std::vector<Case> cases {
        { std::nullopt, 11.5 }, // no pointer: the newest point
        { a + Seconds(600), 10 }, // exactly T away still counts
        { a + Seconds(900), std::nullopt }, // inside a gap longer than 2 T
        { b + Seconds(300), 8 }, // a tie: the earlier reading
    };
    for (const auto& c2 : cases) {
        frame().inspection = c2.inspection;
        const auto selected = InspectorContent::selectedObservation(frame());
        ASSERT_EQ(selected.has_value(), c2.used.has_value());
        if (selected) {
            EXPECT_EQ(selected->used, *c2.used);
        }
    }

    // The change since the preceding continuous reading; none after a fall or a gap.
    frame().inspection = c;
    EXPECT_EQ(*InspectorContent::build(frame()).observation->change, "+3.5 pp");
    EXPECT_EQ(InspectorContent::build(frame()).observation->used, "11.5%");
    frame().inspection = b;
    EXPECT_FALSE(InspectorContent::build(frame()).observation->change);
    frame().inspection = a;
    EXPECT_FALSE(InspectorContent::build(frame()).observation->change);
}

TEST_F(AllowanceSectionsTest, AlignedInspectionSearchesOnlyTheNewestCycle)
{
    // The current cycle started 40 h ago; the previous one has a reading at its own 30 h mark.
    const Date reset = ahead(7 * kDay - 40 * kHourSeconds);
    const Date start = reset - Seconds(7 * kDay);
    const Date previousReset = start;
    frame().reload({ row("Codex", "7 days", 30, previousReset - Seconds(7 * kDay - 30 * kHourSeconds), previousReset),
        row("Codex", "7 days", 21, start + Seconds(30 * kHourSeconds + 500), reset),
        row("Codex", "7 days", 25, start + Seconds(39 * kHourSeconds), reset) });
    frame().chooseAlignment("cycle");
    frame().elapsedSelection = 30;
    EXPECT_EQ(InspectorContent::selectedObservation(frame())->used, 21);
    frame().elapsedSelection = 20;
    EXPECT_FALSE(InspectorContent::selectedObservation(frame())) << "readings of the previous cycle are never chosen";
    frame().chooseAlignment("date");
    EXPECT_EQ(InspectorContent::selectedObservation(frame())->used, 25);
}

TEST_F(AllowanceSectionsTest, InspectorNotesFollowTheProvider)
{
    publish("codex", reading({ window("5 hours", 41.6, ahead(2 * kHourSeconds)) }));
    auto analysis = model().state().accountAnalysis;
    analysis.codexDetails = CodexAllowanceDetails { ago(120), std::nullopt, std::nullopt, std::nullopt };
    model().setAccountAnalysis(analysis);

    auto content = InspectorContent::build(frame());
    EXPECT_EQ(content.headline, "Codex \u00b7 now");
    ASSERT_EQ(content.windows.size(), 1u);
    EXPECT_EQ(content.windows[0].label, "5-hour window");
    EXPECT_EQ(content.windows[0].usedText, "42% used");
    EXPECT_FALSE(content.qualityWarning);
    EXPECT_FALSE(content.paused);
    EXPECT_FALSE(content.observation) << "no retained series";
    EXPECT_TRUE(content.codexDetails);
    EXPECT_FALSE(content.availableResets);
    EXPECT_EQ(content.detailsChecked.rfind("Allowance details checked ", 0), 0u);
    analysis.codexDetails->availableResets = 2;
    model().setAccountAnalysis(analysis);
    EXPECT_EQ(*InspectorContent::build(frame()).availableResets, "2");

    frame().chooseProvider("Claude");
    EXPECT_TRUE(InspectorContent::build(frame()).sharedCapNote);
    frame().chooseProvider("Claude \u00b7 Team");
    content = InspectorContent::build(frame());
    EXPECT_FALSE(content.sharedCapNote);
    EXPECT_FALSE(content.codexDetails);

    // Switched off: no card, while the current windows still come from the latest reading.
    publish("gemini", reading({ window("Weekly", 12) }));
    m_defaults->set("provider.gemini.enabled", { false });
    frame().chooseProvider("Gemini");
    auto settings = model().state().settings;
    settings.models.collect = false;
    model().setSettings(settings);
    content = InspectorContent::build(frame());
    EXPECT_EQ(content.quality, "No current reading");
    EXPECT_TRUE(content.qualityWarning);
    EXPECT_EQ(content.windows.size(), 1u);
    EXPECT_TRUE(content.paused);
}

} // namespace
} // namespace tallyvane

namespace tallyvane {
namespace {

// The inspector finds the change in the series' own points exactly as the analytics do from the
// rows: over gaps, falls, moved resets, unconfirmed and unobserved readings.
TEST(InspectorChangeTest, ChangeFromTheSeriesPointsMatchesTheAnalytics)
{
    const Date start = dateFromUnixSeconds(1'797'000'000);
    const Date reset = start + Seconds(18'000);
    std::vector<QuotaObservation> rows;
    const std::vector<std::tuple<double, double, double, bool, bool>> readings {
        // at, used, reset shift, confirmed, observed
        { 0, 10, 0, true, true }, { 300, 12, 0, true, true }, { 600, 11, 0, true, true }, { 900, 15, 0, true, true },
        { 2'000, 16, 0, true, true }, { 2'300, 18, 5, true, true }, { 2'600, 19, 5, false, true },
        { 2'900, 20, 5, true, true }, { 3'200, 21, 5, true, false }, { 3'500, 22, 5, true, true }
    };
    for (const auto& [at, used, shift, confirmed, observed] : readings) {
        auto reading
            = analysistest::row("Codex", "5 hours", used, start + Seconds(at), reset + Seconds(shift), confirmed);
        if (!observed)
            reading.observedAt.reset();
        rows.push_back(reading);
    }
    const auto series = ModelAllowanceSeries::build(rows, 600).front();
    for (const auto& reading : rows)
        EXPECT_EQ(InspectorContent::changeSincePrevious(series.points, reading),
            AllowanceAnalysis::changeSincePrevious(reading, rows, 600))
            << unixSeconds(reading.fetchedAt) - unixSeconds(start);
    EXPECT_EQ(*InspectorContent::changeSincePrevious(series.points, rows[1]), 2);
}

} // namespace
} // namespace tallyvane
