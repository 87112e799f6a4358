// The reading details: the current limits, the reading ledger, and service and freshness with the
// journal's refresh attempts.
#include <gtest/gtest.h>

#include "Tallyvane/Models/Analysis/ReadingLedgerModel.h"
#include "Tallyvane/Models/Analysis/ReadingTables.h"
#include "Tallyvane/Models/Analysis/ServiceFreshnessContent.h"
#include "Tallyvane/Models/Analysis/tests/AnalysisTestSupport.h"

namespace tallyvane {
namespace {

using namespace analysistest;

// Checks the text and ordering that the reading details show, by feeding known quota readings and
// journal entries in and comparing exact strings. Table tests build observations by hand and
// format them through one fixed set of calendar, clock and locale choices. The service and refresh
// tests instead write through the fixture, move its clock forward and build the content from the
// shared frame. Order matters there: where the clock stands at each write decides which entries
// fall inside the selected range.
class ReadingDetailsTest : public AnalysisTest {
protected:
    // UTC, the twelve-hour clock and US English are fixed here so that expected strings such as
    // "Dec 6, 3:05 PM" do not depend on the machine running the tests.
    ReadingTables tables() const
    {
        ReadingTables result;
        result.calendar = Calendar::utc();
        result.hourCycle = ClockText::HourCycle::twelveHour;
        result.format = { QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone::utc() };
        return result;
    }
    // No time is passed, so a test places an attempt by advancing m_clock before the call. An
    // empty confirmed or duration means nothing was reported, which the tests keep distinct from
    // false and from zero. The provider must not be null, because it is turned into a std::string.
    void journal(const char* event, const char* provider, std::optional<bool> confirmed, std::optional<double> duration)
    {
        m_journal->record(
            { .event = event, .provider = std::string(provider), .confirmed = confirmed, .durationSeconds = duration });
    }
};

TEST_F(ReadingDetailsTest, TablesNameMissingValuesInWords)
{
    QuotaObservation texted = row("Codex", "Weekly", 42.4, ago(60));
    texted.resetText = "Resets Monday";
    // Covers the absent values together: no reset date, no reset text, not confirmed and, after
    // the next line, no observation time.
    QuotaObservation bare = row("Codex", "Model:Spark", 7, ago(60), std::nullopt, false);
    bare.observedAt.reset();
    const auto limits
        = tables().limits({ row("Codex", "5 hours", 41.6, ago(60), dateFromUnixSeconds(1'765'033'500)), texted, bare });
    EXPECT_EQ(limits[0].limit, "5-hour window");
    EXPECT_EQ(limits[0].used, "42%");
    // 1'765'033'500 is 15:05:00 UTC on December 6. The later value is 40 seconds further on, at
    // 15:05:40, and so rounds up to 3:06.
    EXPECT_EQ(limits[0].reset, "Dec 6, 3:05 PM");
    // A reset's time reads the minute it rounds to, as in every other reset text.
    const auto late = row("Codex", "5 hours", 41.6, ago(60), dateFromUnixSeconds(1'765'033'540));
    EXPECT_EQ(tables().limits({ late }).front().reset, "Dec 6, 3:06 PM");
    EXPECT_EQ(tables().ledgerRow(late).reset, "Dec 6, 3:06 PM");
    EXPECT_EQ(limits[1].limit, "7-day window");
    EXPECT_EQ(limits[1].reset, "Resets Monday");
    EXPECT_EQ(limits[2].limit, "Model:Spark");
    EXPECT_EQ(limits[2].reset, "Not reported");

    const auto textedCells = tables().ledgerRow(texted);
    EXPECT_EQ(textedCells.resetHelp, "Resets Monday");
    const auto bareCells = tables().ledgerRow(bare);
    EXPECT_EQ(bareCells.observed, "Unknown");
    EXPECT_EQ(bareCells.observedHelp, "Unknown observation time");
    // Losing the observation time must not blank the fetch time, which is a separate value.
    EXPECT_FALSE(bareCells.fetched.empty());
    EXPECT_EQ(bareCells.reset, "Not reported");
    EXPECT_EQ(bareCells.resetHelp, "Reset not reported");
    EXPECT_EQ(bareCells.quality, "Cached / unconfirmed");

    // Going from three rows to four adds 25. At that step twelve rows would take 330, so the
    // expected 260 pins that the height stops growing in proportion, while zero rows still get 70.
    for (const auto& [rows, height] :
        std::vector<std::pair<std::size_t, int>> { { 0, 70 }, { 3, 105 }, { 4, 130 }, { 12, 260 } })
        EXPECT_EQ(ReadingTables::limitsHeight(rows), height) << rows;
}

TEST_F(ReadingDetailsTest, LedgerListsTheNewestFetchFirst)
{
    // The vector is const and filled before any address is taken, so the pointers collected below
    // stay valid for the whole test.
    const std::vector<QuotaObservation> rows { row("Claude", "5 hours", 1, ago(300)),
        row("Codex", "5 hours", 2, ago(200)), row("Claude", "5 hours", 3, ago(100)) };
    std::vector<const QuotaObservation*> refs;
    for (const auto& r : rows)
        refs.push_back(&r);
    ReadingLedgerModel ledger(refs, tables());
    ASSERT_EQ(ledger.rowCount(), 3);
    EXPECT_EQ(ledger.columnCount(), 7);
    // The rows go in oldest first, fetched 300, 200 and 100 seconds ago, so the last one, with 3
    // percent, must come out on top.
    EXPECT_EQ(ledger.data(ledger.index(0, 2), Qt::DisplayRole).toString(), QStringLiteral("3%"));
    EXPECT_EQ(ledger.data(ledger.index(1, 0), Qt::DisplayRole).toString(), QStringLiteral("Codex"));
    EXPECT_EQ(ledger.headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Observed"));
    // This also leaves row 0 as the last row read, so the first lookup after setRows asks for the
    // same index and would expose stale text.
    EXPECT_FALSE(ledger.data(ledger.index(0, 5), Qt::ToolTipRole).toString().isEmpty());

    // Other rows of the same count: the row just shown is formatted from the new ones.
    const std::vector<QuotaObservation> others { row("Codex", "7 days", 7, ago(90)),
        row("Claude", "7 days", 8, ago(80)), row("Codex", "7 days", 9, ago(70)) };
    ledger.setRows({ &others[0], &others[1], &others[2] });
    EXPECT_EQ(ledger.data(ledger.index(0, 2), Qt::DisplayRole).toString(), QStringLiteral("9%"));
    EXPECT_EQ(ledger.data(ledger.index(0, 1), Qt::DisplayRole).toString(), QStringLiteral("7-day window"));
    EXPECT_EQ(ledger.data(ledger.index(1, 0), Qt::DisplayRole).toString(), QStringLiteral("Claude"));
}

TEST_F(ReadingDetailsTest, RefreshAttemptsOfTheSelectedProviderWithinTheRange)
{
    m_defaults->set(ModelAnalysisSettings::kDaysKey, { 1.0 });
    journal("refreshSucceeded", "codex", true, 12.06); // exactly one day before `now` below
    // The remaining attempts are one second younger than the first. Once the clock has moved a
    // further kDay - 1 seconds they lie just inside the one-day range, while the first lies
    // exactly on its edge and is left out.
    m_clock.advance(Seconds(1));
    journal("refreshSucceeded", "codex", std::nullopt, std::nullopt);
    journal("refreshFailed", "codex", std::nullopt, 0.04);
    journal("refreshSucceeded", "codex", false, 1);
    journal("refreshSucceeded", "claude", true, 1);
    journal("refreshSucceeded", "claude.team", true, 1);
    m_clock.advance(Seconds(kDay - 1));
    frame().reload();

    const auto content = ServiceFreshnessContent::build(frame());
    // Of the four codex attempts the one on the edge is dropped, leaving three. Only an explicit
    // false counts as unconfirmed; the attempt with no confirmation value reads "Succeeded".
    EXPECT_EQ(content.counts, "3 retained attempts \u00b7 1 failed \u00b7 1 unconfirmed result");
    ASSERT_EQ(content.attempts.size(), 3u);
    EXPECT_EQ(content.attempts[0].result, "Unconfirmed") << "newest first";
    EXPECT_EQ(content.attempts[1].result, "Failed");
    EXPECT_EQ(content.attempts[1].duration, "0.0 s");
    EXPECT_EQ(content.attempts[2].result, "Succeeded");
    // The dash identifies this as the attempt without a duration, not the 12.06 second one on the
    // range's edge.
    EXPECT_EQ(content.attempts[2].duration, "\u2014");
    EXPECT_EQ(content.attempts[2].provider, "Codex");

    m_defaults->set(ModelAnalysisSettings::kProviderKey, { std::string("all") });
    const auto every = ServiceFreshnessContent::build(frame());
    ASSERT_EQ(every.attempts.size(), 5u);
    // All five attempts share one timestamp, so the order here also pins ties: the last one
    // recorded comes first, putting claude.team at 0 and claude at 1.
    EXPECT_EQ(every.attempts[1].provider, "Claude");

    // A further account's attempts are journalled under its kind, which its display name maps to.
    m_defaults->set(ModelAnalysisSettings::kProviderKey, { std::string("Claude \u00b7 Team") });
    const auto team = ServiceFreshnessContent::build(frame());
    // The match is on the whole kind, so the plain claude attempt is not counted for the team
    // account.
    ASSERT_EQ(team.attempts.size(), 1u);
    EXPECT_EQ(team.attempts[0].provider, "Claude.Team");
    EXPECT_EQ(team.counts, "1 retained attempt \u00b7 0 failed \u00b7 0 unconfirmed results");
}

TEST_F(ReadingDetailsTest, ServiceCardsCountRetainedReadingsOfTheRange)
{
    // Twelve readings over six days, two of them cached.
    for (int i = 0; i < 12; ++i) {
        if (i > 0)
            m_clock.advance(Seconds(12 * kHourSeconds));
        // The last argument is false for i = 5 and i = 11, which gives the two cached readings and
        // leaves ten confirmed.
        publish("codex", reading({ window("7 days", 10.0 + i) }, 60, i % 6 != 5));
    }
    auto content = ServiceFreshnessContent::build(frame());
    ASSERT_EQ(content.cards.size(), 1u);
    EXPECT_EQ(content.cards[0].name, "Codex");
    EXPECT_EQ(content.cards[0].retained, "Retained window readings: 12 \u00b7 Confirmed: 10");
    // rfind with position 0 tests only the prefix, so the time that follows is not pinned.
    EXPECT_EQ(content.cards[0].lastObserved.rfind("Last observed: ", 0), 0u);

    m_defaults->set(ModelAnalysisSettings::kDaysKey, { 1.0 });
    content = ServiceFreshnessContent::build(frame());
    // The clock still stands at the last reading, i = 11. One day back takes in that cached
    // reading and the confirmed i = 10 from twelve hours earlier; i = 9, published a full 24 hours
    // before, is out.
    EXPECT_EQ(content.cards[0].retained, "Retained window readings: 2 \u00b7 Confirmed: 1");
}

} // namespace
} // namespace tallyvane
