// The analysis page's state: stored choices and their appear-time check, the day range, the series
// of each kind and the helpers the sections read.
#include <gtest/gtest.h>

#include "Tallyvane/Models/Analysis/tests/AnalysisTestSupport.h"

namespace tallyvane {
namespace {

using namespace analysistest;

// Runs one analysis frame over the fixture's model, store and defaults, without laying out a page.
// Rows reach the frame through reload() or an adopted rebuild and are cut to the stored day range;
// the visible rows, series and references are then derived from the kept ones. Readings published
// to the model supply the current rows and status texts, and narrow the series. The fixture builds
// the frame on the first frame() call and keeps it for the whole test, so choices, inspection and
// kept rows carry over from one step to the next.
class ModelAnalysisFrameTest : public AnalysisTest { };

TEST_F(ModelAnalysisFrameTest, AppearReplacesStoredChoicesNoPickerCouldHaveWritten)
{
    struct Case {
        std::string provider;
        double days;
        std::string workspace;
        std::string topic;
        std::string kind; // selected before the check
        std::string providerAfter;
        int daysAfter;
        std::string workspaceAfter;
        std::string topicAfter;
    };
    // In the first and last cases the stored provider matches no title exactly, so the selection
    // falls back to Codex. The check then writes "Codex" back, turns 14 and -3 days into 7, and
    // replaces topics such as "plan" with "consumption". The 1 and 30 days are valid and stay.
    const std::vector<Case> cases {
        { "codex", 14, "compare", "fit", "codex", "Codex", 7, "compare", "fit" },
        { "Gemini", 1, "activity", "drivers", "gemini", "Gemini", 1, "activity", "drivers" },
        { "Claude \u00b7 Team", 30, "Analysis", "plan", "claude.team", "Claude \u00b7 Team", 30, "analysis",
            "consumption" },
        { "Claude \u00b7 Gone", -3, "", "", "codex", "Codex", 7, "analysis", "consumption" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.provider);
        m_defaults->set(ModelAnalysisSettings::kProviderKey, { c.provider });
        m_defaults->set(ModelAnalysisSettings::kDaysKey, { c.days });
        m_defaults->set(ModelAnalysisSettings::kWorkspaceKey, { c.workspace });
        m_defaults->set(ModelAnalysisSettings::kTopicKey, { c.topic });
        // The frame from the first case serves the later ones too, so this passes only if the
        // selection is read from the defaults at each call.
        EXPECT_EQ(frame().selectedKind().rawValue, c.kind);
        frame().appear();
        // Read from the defaults rather than through the frame, so a correction made only on
        // reading would not pass.
        EXPECT_EQ(*m_defaults->text(ModelAnalysisSettings::kProviderKey), c.providerAfter);
        EXPECT_EQ(*m_defaults->number(ModelAnalysisSettings::kDaysKey), c.daysAfter);
        EXPECT_EQ(frame().settings().workspace(), c.workspaceAfter);
        EXPECT_EQ(frame().settings().topic(), c.topicAfter);
    }
}

TEST_F(ModelAnalysisFrameTest, KeepsTheRowsOfTheDayRangeBothEndsIncluded)
{
    m_defaults->set(ModelAnalysisSettings::kDaysKey, { 1.0 });
    // row() fills both times with the same moment; with the observation time cleared, only the
    // fetch an hour ago can place this row in the range.
    QuotaObservation unobserved = row("Codex", "5 hours", 5, ago(3'600));
    unobserved.observedAt.reset();
    // With a one-day range, the row exactly a day old stays, while the one a second older and the
    // one a second ahead drop out. Three of the five remain, in list order: 1, 5 and 4 used.
    const std::vector<QuotaObservation> rows { row("Codex", "5 hours", 1, ago(kDay)),
        row("Codex", "5 hours", 2, ago(kDay + 1)), row("Codex", "5 hours", 3, ahead(1)), unobserved,
        row("Claude", "5 hours", 4, ago(60)) };
    frame().reload(rows);
    ASSERT_EQ(frame().retained().size(), 3u);
    EXPECT_EQ(frame().retained()[0].used, 1);
    EXPECT_EQ(frame().retained()[1].used, 5);
    EXPECT_EQ(frame().retained()[2].provider, "Claude");
    // Another provider's rows stay retained but are not visible, except in the compare workspace.
    EXPECT_EQ(frame().visibleRows().size(), 2u);
    // Changing the workspace widens the visible rows from two to three without another reload,
    // since the Claude row was already kept.
    frame().settings().setWorkspace("compare");
    EXPECT_EQ(frame().visibleRows().size(), 3u);

    // A negative count stored before the appear-time check keeps nothing rather than failing.
    m_defaults->set(ModelAnalysisSettings::kDaysKey, { -3.0 });
    frame().reload(rows);
    EXPECT_TRUE(frame().retained().empty());
    m_defaults->set(ModelAnalysisSettings::kDaysKey, { 1.0 });
    frame().reload(rows);

    // The minute timer moves the domain only.
    const auto before = frame().domain();
    frame().tick(ahead(60));
    EXPECT_EQ((frame().domain().first - before.first).count(), 60);
    // The start has moved 60 seconds on, past the row that was exactly a day old, yet that row
    // stays: tick() does not sift again, reload() does.
    EXPECT_EQ(frame().retained().size(), 3u);
}

TEST_F(ModelAnalysisFrameTest, GapToleranceIsThreeIntervalsButAtLeastTenMinutes)
{
    // Three times 180 is 540, which the floor lifts to 600; 200 lands exactly on it. From there
    // the interval decides: 300 gives 900 and 400 gives 1200.
    for (const auto& [interval, tolerance] :
        std::vector<std::pair<int, double>> { { 180, 600 }, { 200, 600 }, { 300, 900 }, { 400, 1'200 } }) {
        setInterval(interval);
        EXPECT_EQ(frame().gapTolerance(), tolerance) << interval;
    }
}

TEST_F(ModelAnalysisFrameTest, SeriesOfAKindFollowTheWindowsOfItsCurrentReading)
{
    // The Codex windows are listed out of order, so the expected titles prove a sort by length
    // rather than by arrival.
    const std::vector<QuotaObservation> rows { row("Codex", "7 days", 10, ago(600)), row("Codex", "Other", 3, ago(500)),
        row("Codex", "5 hours", 20, ago(400)), row("Nobody", "5 hours", 1, ago(300)) };
    frame().reload(rows);
    const auto windows = [&] {
        std::vector<std::string> titles;
        for (const auto& series : frame().series(ModelKind::codex()))
            titles.push_back(series->window);
        return titles;
    };
    // Without a reading: every series, five-hour before weekly before unknown lengths.
    EXPECT_EQ(windows(), (std::vector<std::string> { "5 hours", "7 days", "Other" }));
    EXPECT_EQ(frame().series().size(), 3u) << "a provider that names no kind has no series";
    // No kept row has this window, so the reading matches none of the series and the whole list
    // stays instead of turning empty.
    publish("codex", reading({ window("Model:Spark", 4) }));
    EXPECT_EQ(windows(), (std::vector<std::string> { "5 hours", "7 days", "Other" }));
    // One matching window is enough to narrow the list: "5 hours" and "Other" go, and the window
    // without history adds no series.
    publish("codex", reading({ window("7 days", 11), window("Model:Spark", 4) }));
    EXPECT_EQ(windows(), (std::vector<std::string> { "7 days" }));

    // The selected series: the stored window, else the first.
    EXPECT_EQ(frame().selectedSeries()->window, "7 days");
    frame().chooseWindow("Gone");
    EXPECT_EQ(frame().selectedSeries()->window, "7 days");
    EXPECT_EQ(frame().settings().selectedWindow(), "Gone") << "the fallback is shown, not written";
}

TEST_F(ModelAnalysisFrameTest, ChangingTheProviderForgetsTheWindowAndTheInspection)
{
    frame().chooseWindow("7 days");
    frame().inspection = now();
    frame().elapsedSelection = 3;
    frame().settings().setWorkspace("compare");
    EXPECT_TRUE(frame().inspection) << "the workspace keeps the inspection";
    frame().chooseProvider("Claude");
    EXPECT_EQ(frame().settings().selectedWindow(), "");
    EXPECT_FALSE(frame().inspection);
    EXPECT_FALSE(frame().elapsedSelection);
    // Set again because the provider change cleared it; otherwise the check after
    // chooseAlignment() would pass whatever that call did.
    frame().inspection = now();
    frame().chooseAlignment("cycle");
    EXPECT_FALSE(frame().inspection);
}

TEST_F(ModelAnalysisFrameTest, CurrentRowsComeFromTheLatestReadingInKindOrder)
{
    publish("codex", reading({ window("7 days", 61, ahead(kDay)) }, 120));
    publish("claude", reading({ window("5 hours", 88), window("7 days", 35) }, 60, false));
    publish("claude.team", reading({ window("7 days", 12) }));
    const auto rows = frame().currentRows(ModelKind::claude());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].provider, "Claude");
    EXPECT_EQ(rows[0].window, "5 hours");
    // The reading is 60 seconds old but was fetched now, so the two times must not be merged.
    EXPECT_EQ(*rows[0].observedAt, ago(60));
    EXPECT_EQ(rows[0].fetchedAt, now());
    EXPECT_FALSE(rows[0].confirmed);

    EXPECT_EQ(frame().currentLimitRows().size(), 1u) << "Codex alone outside the compare workspace";
    // One Codex, two Claude and one Team window make four rows; Gemini and Lab have published no
    // reading and add none.
    frame().settings().setWorkspace("compare");
    std::vector<std::string> providers;
    for (const auto& current : frame().currentLimitRows())
        providers.push_back(current.provider);
    // The program's kind order: Codex, Claude, the further Claude accounts, Gemini.
    EXPECT_EQ(providers, (std::vector<std::string> { "Codex", "Claude", "Claude", "Claude \u00b7 Team" }));
}

TEST_F(ModelAnalysisFrameTest, ReadingStatusSaysWhyThereIsNoCurrentReading)
{
    publish("codex", reading({ window("7 days", 61) }));
    // rfind() from position 0 tests the prefix only, leaving the text after the dot open.
    EXPECT_EQ(frame().readingStatus(ModelKind::codex()).rfind("Fresh \u00b7 ", 0), 0u);
    // Gemini is both switched off and disconnected, which shows that "Updates off" takes
    // precedence over "Not connected".
    model().setProviderEnabled("gemini", false);
    model().setConnected("gemini", false);
    EXPECT_EQ(frame().readingStatus(ModelKind::gemini()), "Updates off \u00b7 retained history");
    model().setConnected("claude.lab", false);
    EXPECT_EQ(frame().readingStatus({ "claude.lab" }), "Not connected \u00b7 retained history");
}

// A rebuild made on a worker brings the shown provider's rows with it; once adopted they point
// into the kept rows, and another provider's are gathered when first asked for.
TEST_F(ModelAnalysisFrameTest, AnAdoptedRebuildBringsTheShownProvidersRows)
{
    m_defaults->set(ModelAnalysisSettings::kDaysKey, { 1.0 });
    const std::vector<QuotaObservation> list { row("Codex", "5 hours", 1, ago(600)),
        row("Claude", "5 hours", 2, ago(500)), row("Codex", "7 days", 3, ago(400)) };
    // The job is called right here, on the test's own thread, so no event loop or waiting is
    // needed.
    auto rebuilt = frame().rebuildJob(UsageRecorder::RowList(list.begin(), list.end()))();
    EXPECT_EQ(rebuilt.provider, "Codex");
    EXPECT_EQ(rebuilt.rowsOfProvider.size(), 2u);
    ASSERT_TRUE(frame().adopt(rebuilt));
    const auto& kept = frame().retained();
    const auto& shown = frame().visibleRowRefs();
    ASSERT_EQ(shown.size(), 2u);
    for (const auto* reference : shown) {
        EXPECT_EQ(reference->provider, "Codex");
        // The address is what matters: a pointer into another copy of the rows would show the same
        // provider but dangle once that copy is gone.
        EXPECT_TRUE(reference >= kept.data() && reference < kept.data() + kept.size());
    }
    frame().chooseProvider("Claude");
    ASSERT_EQ(frame().visibleRowRefs().size(), 1u);
    EXPECT_EQ(frame().visibleRowRefs().front()->used, 2);
}

} // namespace
} // namespace tallyvane
