/*
 * Checks the words, figures, tones and warning flags that MeterCards turns an OverviewBriefing and
 * a MeterCardContext into, for the models, network, system and weather panels. The fixture
 * supplies a briefing built from empty sources at a fixed moment and a context with fixed zone and
 * locale; a test writes just the fields it needs, builds a card and reads its readouts, lead, list
 * and chart. Some tests go one step further and put the card into a MeterPanel to check line
 * breaks and accessible names, or compare it with the texts of the system and weather dropdowns.
 * Changes to the briefing and context add up within a test, so the order of steps inside one
 * matters.
 */
#include "SystemCore/tests/MeasuredMemory.h"
#include "Tallyvane/Overview/Page/DayChart.h"
#include "Tallyvane/Overview/Page/MeterCardContent.h"
#include "Tallyvane/Overview/Page/MeterPanel.h"
#include "Tallyvane/Overview/Page/ReadoutValueLabel.h"
#include "Tallyvane/Overview/tests/BriefingFixture.h"
#include "Tallyvane/System/SystemDropdownTexts.h"
#include "Tallyvane/Weather/Widgets/WeatherMenuSections.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace tallyvane {
namespace {

using Tone = OverviewBriefing::Tone;

// The one zone behind both the instants the tests create and the clock times they expect. The
// lookup result is dereferenced directly, so the zone has to be available where the tests run.
Calendar cardCalendar()
{
    return *Calendar::named("America/New_York");
}

// Times are given as a day of June 2026 in the card's zone. The 10th is a Wednesday and serves as
// today; the 12th is the Friday that resets fall on.
Date cardLocal(int day, int hour, int minute = 0)
{
    return cardCalendar().instant(2026, 6, day, hour, minute);
}

// Qt's locale data separates the AM/PM marker with a plain or a narrow no-break space, by version.
std::string cardSpaces(std::string text)
{
    // The narrow no-break space takes three bytes in UTF-8, hence the length in the replace.
    // Searching again from the start ends because the replacement holds no such character. The
    // ordinary no-break space is left alone, so a test can still tell it from a plain one.
    for (auto at = text.find("\u202f"); at != std::string::npos; at = text.find("\u202f"))
        text.replace(at, 3, " ");
    return text;
}

// GoogleTest constructs a fresh fixture for each test, so what one test writes into the briefing
// or the context never reaches another.
struct CardFixture : ::testing::Test {
    CardFixture()
        : brief(BriefingSources {}, cardLocal(10, 14, 30))
    {
        // Calendar, locale and zone are all set, so that expected texts such as "6:00 PM" do not
        // depend on the settings of the machine running the tests.
        context.time.calendar = cardCalendar();
        context.time.format.locale = QLocale(QLocale::English, QLocale::UnitedStates);
        context.time.format.zone = QTimeZone("America/New_York");
        context.weather.calendar = cardCalendar();
    }

    // Returns the first readout with this label, or null if the card has none. The pointer leads
    // into the card's own list, so the card must outlive it: tests keep the card in a variable, or
    // use the result within the same expression.
    const Readout* find(const MeterCardContent& card, std::string_view label) const
    {
        for (const auto& readout : card.readouts)
            if (readout.label == label)
                return &readout;
        return nullptr;
    }

    // Comparing the whole list of labels checks three things at once: which readouts are there,
    // which are left out, and their order.
    std::vector<std::string> labels(const MeterCardContent& card) const
    {
        std::vector<std::string> names;
        for (const auto& readout : card.readouts)
            names.push_back(readout.label);
        return names;
    }

    // Stands at Wednesday the 10th, 2:30 PM. Empty sources leave the figures unset, which is what
    // the tests of missing values start from.
    OverviewBriefing brief;
    MeterCardContext context;
};

// An absent window means there is no reading for that period, which differs from a window with 0
// percent used. No projection is set here; pace tests add one to the lead themselves.
ModelInsights insightsFor(std::string kind, std::optional<UsageWindow> weekly, std::optional<UsageWindow> shortWindow)
{
    ModelInsights insights;
    insights.kind = { std::move(kind) };
    insights.weekly = std::move(weekly);
    insights.shortWindow = std::move(shortWindow);
    return insights;
}

// The figure is the percentage used, though a week's readout shows what is left: 38 here becomes
// "62%" in the lead. Without a reset time the readout has no "resets" note.
UsageWindow usageWindow(double used, std::optional<Date> reset = std::nullopt)
{
    UsageWindow window;
    window.used = used;
    window.reset = reset;
    return window;
}

// A week three days in, resetting on Friday at 9, with `used` percent used and no projected pace.
AllowanceProjection weekProjection(double used)
{
    AllowanceProjection projection;
    projection.used = used;
    projection.reset = cardLocal(12, 9);
    projection.duration = 7 * 86'400;
    projection.elapsed = 3 * 86'400;
    return projection;
}

// ---- Models ---------------------------------------------------------------------------------------

TEST_F(CardFixture, ModelsWithoutReadingsShowMissingNotZero)
{
    // Even without readings the card keeps its chart, while the project list gives way to a note.
    // The dash in the lead matters: a "0%" would claim an allowance that is spent.
    const auto card = MeterCards::modelsPanel(brief, context);
    EXPECT_TRUE(card.readouts.empty());
    EXPECT_EQ(card.leadValue, "\u2014");
    EXPECT_EQ(card.leadText, "No allowance readings yet. Check Settings \u2192 Accounts.");
    ASSERT_TRUE(card.chart);
    EXPECT_EQ(card.chart->title, "Tokens per hour, today");
    EXPECT_FALSE(card.list);
    EXPECT_TRUE(card.listNote);
    EXPECT_EQ(card.reason, std::nullopt);
}

TEST_F(CardFixture, ModelsReadoutsFollowTheirOrderAndConditions)
{
    // Between them the four entries cover a week with a reset, a fraction that needs rounding, a
    // short window without a reset and one with it.
    brief.insights = { insightsFor("claude", usageWindow(38, cardLocal(12, 9)), std::nullopt),
        // 40 s into 17:59: the reset reads the minute it rounds to.
        insightsFor("codex", usageWindow(12.5, cardLocal(10, 17, 59) + Seconds(40)), std::nullopt),
        insightsFor("claude.work", std::nullopt, usageWindow(40)),
        insightsFor("claude.home", std::nullopt, usageWindow(7.5, cardLocal(10, 16))) };
    // The lead is told by the card's large figure, so Claude's week is not repeated among the
    // readouts.
    brief.lead = brief.insights.front();
    brief.burnPerHour = 2.4;
    brief.budgetPerHour = 1.8;
    // After the name come today's tokens, the usual count by this hour and the earlier total. The
    // note compares sums over the models: 60,000 + 15,000 against 30,000 + 20,000 gives 1.5.
    brief.tokensToday = { { "claude", 60'000, 30'000, 500'000 }, { "codex", 15'000, 20'000, 300'000 } };
    // The third provider is down, yet it gets no readout: the expected labels hold the status of
    // the first two alone.
    brief.providers = { { "Anthropic", "https://a", ProviderStatus::Level::minor, "Elevated errors", {} },
        { "OpenAI", "https://o", ProviderStatus::Level::ok, "All good", {} },
        { "Third", "https://t", ProviderStatus::Level::major, "Down", {} } };
    brief.modelsVerdict = { "Burning fast", Tone::warn };

    const auto card = MeterCards::modelsPanel(brief, context);
    // Claude has no five-hour window: its readout is left out, the accounts follow Codex.
    EXPECT_EQ(labels(card),
        (std::vector<std::string> { "Codex, week", ModelKind { "claude.work" }.displayName() + ", 5 hours",
            ModelKind { "claude.home" }.displayName() + ", 5 hours", "Pace", "Tokens today", "Anthropic status",
            "OpenAI status" }));
    // A week reads as what is left and a five-hour window as what is used. So 12.5 used turns into
    // 87.5 left and "88% left", while 7.5 used turns into "8% used".
    EXPECT_EQ(card.readouts[0].value, "88% left"); // 87.5 rounds away from zero
    EXPECT_EQ(cardSpaces(*card.readouts[0].note), "resets 6:00 PM");
    EXPECT_EQ(card.readouts[2].value, "8% used");
    EXPECT_EQ(card.readouts[1].note, std::nullopt);

    // Burning 2.4 an hour against a budget of 1.8 does not warn by itself. The two rates only fill
    // the note; the value and the warning depend on the projection.
    const auto* pace = find(card, "Pace");
    EXPECT_EQ(pace->value, "Lasts until the reset") << "no projection: no run-out time";
    EXPECT_FALSE(pace->warn);
    EXPECT_EQ(pace->note, "using 2.4%/h of 1.8%/h");

    const auto* tokens = find(card, "Tokens today");
    EXPECT_EQ(tokens->note, "1.5\u00d7 your usual by now");
    EXPECT_TRUE(tokens->warn);

    // A provider in trouble is quoted in its own words. One at level ok reads "Operational"
    // whatever its text says, here "All good".
    EXPECT_EQ(card.readouts[5].value, "Elevated errors");
    EXPECT_TRUE(card.readouts[5].warn);
    EXPECT_EQ(card.readouts[6].value, "Operational");
    EXPECT_TRUE(card.readouts[6].good);

    EXPECT_EQ(card.leadValue, "62%");
    // A reset on another day names the weekday, while the one later today, checked above, gives
    // the clock time alone.
    EXPECT_EQ(cardSpaces(card.leadText), "of Claude's week left \u00b7 resets Fri 9:00 AM");
    EXPECT_EQ(card.reason, "Burning fast");
}

TEST_F(CardFixture, ModelsPaceAndTokenNotes)
{
    brief.lead = insightsFor("claude", usageWindow(50), std::nullopt);
    // With 100 percent used there is nothing left to burn, so the run-out time is the briefing's
    // own moment, 2:30 PM.
    brief.lead->projection = weekProjection(100);
    brief.burnPerHour = 2.4; // the budget is missing: no note
    // The ratio needs a usual count above zero: 75,000 / 50,000 is 1.5 and warns, 4,000 / 50,000
    // is 0.08 and only gets words. With a usual count of zero the earlier total decides between
    // "no history yet" and "usually none by now".
    const struct {
        std::int64_t today;
        std::int64_t usual;
        std::int64_t earlier;
        const char* note;
        bool warn;
    } tokenCases[] { { 4'000, 50'000, 400'000, "well below your usual by now", false },
        { 75'000, 50'000, 400'000, "1.5\u00d7 your usual by now", true }, { 10, 0, 0, "no history yet", false },
        // Days of logs, none of them busy by this hour (the small hours): history all the same.
        { 10, 0, 900'000, "usually none by now", false } };
    for (const auto& one : tokenCases) {
        brief.tokensToday = { { "claude", one.today, one.usual, one.earlier } };
        const auto card = MeterCards::modelsPanel(brief, context);
        const auto* pace = find(card, "Pace");
        ASSERT_TRUE(pace);
        EXPECT_EQ(cardSpaces(pace->value), "Runs out 2:30 PM");
        EXPECT_TRUE(pace->warn);
        EXPECT_EQ(pace->note, std::nullopt);
        const auto* tokens = find(card, "Tokens today");
        EXPECT_EQ(tokens->note, one.note);
        EXPECT_EQ(tokens->warn, one.warn);
    }
}

// Only a projected run-out time before the reset warns: no projection, one without a projected
// pace and one that stays below 100 % by the reset all last.
TEST_F(CardFixture, PaceRunsOutOnlyByAProjectedTime)
{
    brief.lead = insightsFor("claude", usageWindow(50), std::nullopt);
    const auto projection = weekProjection(50);
    // The last case can be worked out by hand. From now, Wednesday 2:30 PM, to the reset on Friday
    // at 9 is 42.5 hours, in which use goes from 50 to 150. The 50 points that are left last half
    // of that, 21.25 hours, which ends on Thursday at 11:45 AM.
    const struct {
        std::optional<AllowanceProjection> projection;
        std::optional<double> atReset;
        const char* value;
        bool warn;
    } cases[] { { std::nullopt, std::nullopt, "Lasts until the reset", false },
        { projection, std::nullopt, "Lasts until the reset", false },
        { projection, 80, "Lasts until the reset", false }, { projection, 150, "Runs out Thu 11:45 AM", true } };
    for (const auto& one : cases) {
        // Assigned anew in each round, so a pace set for one case does not stay for the next. The
        // check that follows is needed because the first case has no projection to write into.
        brief.lead->projection = one.projection;
        if (brief.lead->projection)
            brief.lead->projection->averageAtReset = one.atReset;
        const auto card = MeterCards::modelsPanel(brief, context);
        const auto* pace = find(card, "Pace");
        ASSERT_TRUE(pace);
        EXPECT_EQ(cardSpaces(pace->value), one.value);
        EXPECT_EQ(pace->warn, one.warn);
    }
}

TEST_F(CardFixture, ProjectSharesAreOfAllProjectsAndNamesHideWhileCapturing)
{
    // The five projects add up to 1,000 tokens and the list keeps three rows. Shares are taken of
    // all five, so alpha reads 50%; of the three rows shown it would be 59%.
    brief.projectsToday = { { "claude", "alpha", 500 }, { "claude", "beta", 250 }, { "codex", "gamma", 100 },
        { "codex", "delta", 100 }, { "codex", "epsilon", 50 } };
    // While previews are captured the card still carries its rows and only sets the flag that asks
    // for the names to be hidden.
    context.capturingPreviews = true;
    const auto card = MeterCards::modelsPanel(brief, context);
    ASSERT_TRUE(card.list);
    ASSERT_EQ(card.list->rows.size(), 3U);
    EXPECT_TRUE(card.list->redactNames);
    EXPECT_EQ(card.list->rows[0].second, "50%");
    EXPECT_EQ(card.list->rows[1].second, "25%");
    EXPECT_EQ(card.list->rows[2].second, "10%");
    // The bar's length is measured against the top row, not the total: 250 of 500 is 0.5, beside a
    // share that reads 25%.
    EXPECT_DOUBLE_EQ(card.list->rows[1].fraction, 0.5);
    EXPECT_FALSE(card.listNote);
}

// ---- Network --------------------------------------------------------------------------------------

TEST_F(CardFixture, NetworkWithoutDataShowsZeroRatesAndWords)
{
    // A location still being looked up adds no "Public IP" readout, as the list of labels below
    // shows.
    context.publicLocation = "Checking";
    const auto card = MeterCards::networkPanel(brief, context);
    EXPECT_EQ(labels(card),
        (std::vector<std::string> { "Right now", "Drops today", "Latency", "Wi-Fi signal", "Last speed test" }));
    // Rates and drops show a real zero, whereas latency shows a dash, because no measurement is
    // not the same as 0 ms.
    EXPECT_EQ(card.readouts[0].value, "0 B/s down");
    EXPECT_EQ(card.readouts[0].note, "0 B/s up");
    EXPECT_EQ(card.readouts[1].note, "none");
    EXPECT_EQ(card.readouts[2].value, "\u2014");
    EXPECT_EQ(card.readouts[2].note, std::nullopt);
    EXPECT_EQ(card.readouts[3].value, "Not on Wi-Fi");
    // Set after the first card was built, so that card keeps "Not on Wi-Fi" and the new one alone
    // shows the dash.
    context.wifiSampled = false; // nothing reads the link: missing, not "off Wi-Fi"
    EXPECT_EQ(MeterCards::networkPanel(brief, context).readouts[3].value, "\u2014");
    EXPECT_EQ(card.readouts[4].value, "None yet");
    EXPECT_EQ(card.readouts[4].note, "run one from Bandwidth");
    EXPECT_EQ(card.leadValue, "0 B");
    // Here the list is present but has no rows; the models card without data has no list at all.
    ASSERT_TRUE(card.list);
    EXPECT_TRUE(card.list->rows.empty());
    EXPECT_TRUE(card.connection);
}

TEST_F(CardFixture, DropsRaiseTheNetworkToneAndName)
{
    // Three drops are the threshold. They lift a good or plain verdict to warn and then give the
    // reason themselves. A verdict that is already warn or bad keeps its tone and its own word, so
    // drops never soften a bad one.
    const struct {
        int drops;
        Tone verdict;
        Tone tone;
        std::optional<std::string> reason;
    } cases[] {
        { 2, Tone::good, Tone::good, std::nullopt },
        { 3, Tone::good, Tone::warn, "3 drops today" },
        { 3, Tone::plain, Tone::warn, "3 drops today" },
        { 3, Tone::warn, Tone::warn, "Slow" },
        { 4, Tone::bad, Tone::bad, "Slow" },
        { 0, Tone::warn, Tone::warn, "Slow" },
    };
    for (const auto& one : cases) {
        brief.networkVerdict = { "Slow", one.verdict };
        // The briefing is shared by all rounds; without clearing, the drops of earlier cases would
        // be counted again.
        brief.dropTimes.clear();
        // One drop an hour from 9:05 on, so with two of them the last is at 10:05, the time the
        // note is checked for below.
        for (int index = 0; index < one.drops; ++index)
            brief.dropTimes.push_back(cardLocal(10, 9 + index, 5));
        const auto card = MeterCards::networkPanel(brief, context);
        EXPECT_EQ(card.tone, one.tone) << one.drops;
        EXPECT_EQ(card.reason, one.reason) << one.drops;
        const auto& drops = card.readouts[1];
        EXPECT_EQ(drops.value, std::to_string(one.drops));
        EXPECT_EQ(drops.warn, one.drops >= 3);
        if (one.drops == 2) {
            EXPECT_EQ(cardSpaces(*drops.note), "last at 10:05 AM");
        }
    }
}

// Drops are counted from the kept internet checks. While none are kept the count was never taken:
// beside "Internet down" it must not read as no drops.
TEST_F(CardFixture, DropsReadAsNotRecordedWhileTheChecksAreNotKept)
{
    // No drop times are set in either case. The flag alone decides whether the empty list reads as
    // a count of zero or as a count that was never taken.
    brief.networkVerdict = { "Internet down", Tone::bad };
    const struct {
        bool recorded;
        std::string value;
        std::string note;
    } cases[] { { false, "\u2014", "not recorded" }, { true, "0", "none" } };
    for (const auto& one : cases) {
        context.checksRecorded = one.recorded;
        const auto card = MeterCards::networkPanel(brief, context);
        const auto* drops = find(card, "Drops today");
        ASSERT_TRUE(drops);
        EXPECT_EQ(drops->value, one.value) << one.recorded;
        EXPECT_EQ(drops->note, one.note) << one.recorded;
        EXPECT_FALSE(drops->warn);
        EXPECT_EQ(card.reason, "Internet down");
    }
}

TEST_F(CardFixture, NetworkFiguresAreRoundedOrCutAsEachReadsBest)
{
    // Latency rounds halves up: 18.5 to 19 and 23.5 to 24, where rounding halves to even would
    // give 18 for the first. Signal strength is cut toward zero instead, so -67.9 reads -67 and
    // not -68.
    brief.latencyNow = 18.5;
    brief.latencyMedian = 23.5;
    brief.rssi = -67.9;
    SpeedTestResult test;
    test.timestamp = cardLocal(10, 8, 15);
    test.downloadMbps = 412.6;
    test.uploadMbps = 38.2;
    brief.speedTest = test;
    brief.bytesToday = 1'000;
    // The two applications make up half of the day's 1,000 bytes. Their shares are 40% and 10% of
    // the whole, not 80% and 20% of what is listed.
    brief.networkAppsToday = { { "Firefox", "firefox", 400 }, { "Mail", "mail", 100 } };
    brief.networkAppsTodayBytes = 1'000; // beside the two listed, others' traffic
    // Only a real place brings up the "Public IP" readout; the empty text and the two status words
    // do not. The readouts are looked up by label here because their number varies between rounds.
    for (const auto* location : { "", "Checking", "Unavailable", "Berlin, DE" }) {
        context.publicLocation = location;
        const auto card = MeterCards::networkPanel(brief, context);
        EXPECT_EQ(find(card, "Public IP") != nullptr, std::string_view(location) == "Berlin, DE") << location;
        EXPECT_EQ(find(card, "Latency")->value, "19 ms");
        EXPECT_EQ(find(card, "Latency")->note, "usually 24 ms");
        EXPECT_EQ(find(card, "Wi-Fi signal")->value, "Fair");
        EXPECT_EQ(find(card, "Wi-Fi signal")->note, "-67 dBm");
        EXPECT_EQ(find(card, "Last speed test")->value, "413 Mbps");
        EXPECT_EQ(cardSpaces(*find(card, "Last speed test")->note), "38 Mbps up \u00b7 8:15 AM");
        ASSERT_EQ(card.list->rows.size(), 2U);
        EXPECT_EQ(card.list->rows[0].second, "40%");
        EXPECT_EQ(card.list->rows[1].second, "10%");
        EXPECT_EQ(card.list->rows[0].icon, "firefox");
    }
}

// Shares are of the day's traffic: the larger of the interface total and the applications' own,
// so they never pass 100 % and still add up with no interface traffic counted.
TEST_F(CardFixture, NetworkAppSharesAreOfTheLargerTotal)
{
    // The type has a name because the loop below runs over a braced list, whose elements must all
    // be spelled with one type.
    struct Case {
        double interfaces;
        double attributed;
        const char* firefox;
        const char* mail;
    };
    // Worked through for Firefox and Mail: of 8,000 they hold 75% and 25%, of 20,000 30% and 10%,
    // of 12,000 50% and 16.7%, shown as 17%. Of 4,000 Firefox would come to 150%, which is held at
    // 100%.
    brief.networkAppsToday = { { "Firefox", "firefox", 6'000 }, { "Mail", "mail", 2'000 } };
    for (const auto& [interfaces, attributed, firefox, mail] : {
             Case { 0, 8'000, "75%", "25%" }, // no interface traffic counted
             Case { 20'000, 8'000, "30%", "10%" }, // the rest is traffic no app was credited with
             Case { 8'000, 12'000, "50%", "17%" }, // more credited than counted: the credited whole
             Case { 4'000, 0, "100%", "50%" }, // a total behind its parts is never read past 100 %
         }) {
        brief.bytesToday = interfaces;
        brief.networkAppsTodayBytes = attributed;
        const auto card = MeterCards::networkPanel(brief, context);
        ASSERT_EQ(card.list->rows.size(), 2U);
        EXPECT_EQ(card.list->rows[0].second, firefox) << interfaces << " / " << attributed;
        EXPECT_EQ(card.list->rows[1].second, mail) << interfaces << " / " << attributed;
    }
    // With both totals at zero there is nothing to take a share of, so the row shows a dash and
    // not "0%".
    brief.networkAppsToday = { { "Mail", "mail", 0 } };
    brief.bytesToday = 0;
    brief.networkAppsTodayBytes = 0;
    EXPECT_EQ(MeterCards::networkPanel(brief, context).list->rows[0].second, "\u2014");
}

// While the stored history is read, the day's figures would be this run's alone: the card says so.
TEST_F(CardFixture, NetworkFiguresWaitForTheStoredHistory)
{
    // Set so that the first card is complete: 4,000 bytes read as "4.00 KB", counted in thousands.
    brief.bytesToday = 4'000;
    brief.bytesYesterdayByNow = 2'000;
    brief.networkAppsToday = { { "Firefox", "firefox", 3'000 } };
    brief.networkAppsTodayBytes = 3'000;
    auto card = MeterCards::networkPanel(brief, context);
    EXPECT_EQ(card.leadValue, "4.00 KB");
    EXPECT_EQ(card.leadText, "used today \u00b7 2.00 KB by this time yesterday");
    ASSERT_TRUE(card.list);

    // The figures set above stay in the briefing. Only this flag changes, so the card itself has
    // to hold them back.
    brief.networkHistoryLoading = true;
    card = MeterCards::networkPanel(brief, context);
    EXPECT_EQ(card.leadValue, "\u2014");
    EXPECT_EQ(card.leadText, "Loading history\u2026");
    // The list is absent, not empty, so that its note can take its place.
    EXPECT_FALSE(card.list);
    EXPECT_EQ(card.listNote, "Loading history\u2026");
    EXPECT_EQ(card.chart->title, "Data per hour, today \u00b7 Loading history\u2026");
}

// ---- System ---------------------------------------------------------------------------------------

TEST_F(CardFixture, SystemWithoutFiguresShowsMissingValues)
{
    brief.thermal = ThermalState::unknown;
    const auto card = MeterCards::systemPanel(brief, context);
    // Memory, pressure and thermal state keep their places with a dash. Battery, disk and the CPU
    // comparison are left out altogether until they have figures.
    EXPECT_EQ(labels(card), (std::vector<std::string> { "Memory", "Memory pressure", "Thermal" }));
    EXPECT_EQ(card.readouts[0].value, "\u2014");
    // The swap note is independent of the memory figure: it appears even though the value beside
    // it is missing.
    EXPECT_EQ(card.readouts[0].note, "nothing swapped to disk");
    EXPECT_EQ(card.readouts[1].value, "\u2014");
    EXPECT_FALSE(card.readouts[1].warn);
    // Without trip points the state is unknown: no note and no warning.
    EXPECT_EQ(card.readouts[2].value, "\u2014");
    EXPECT_EQ(card.readouts[2].note, std::nullopt);
    EXPECT_FALSE(card.readouts[2].warn);
    EXPECT_EQ(card.leadValue, "\u2014");
    EXPECT_EQ(card.leadText, "CPU now");
}

// The overview's figure and the dropdown's bar from one reading of the kernel: both are what
// free(1) calls used (18.8 % of the measured machine), not the anonymous pages nor all but MemFree.
TEST_F(CardFixture, MemoryInUseIsWhatFreeCallsUsed)
{
    // The sources take the address of this reading, so it has to be a variable that is still alive
    // when the briefing is built from them.
    const auto latest = MeasuredMemory::latest();
    BriefingSources sources;
    sources.system.latest = &latest;
    const OverviewBriefing measured(sources, brief.now);
    ASSERT_TRUE(measured.memoryUsed);
    // The percentage is the result of floating-point arithmetic, hence a tolerance. The card then
    // rounds 18.8 to "19% in use".
    EXPECT_NEAR(*measured.memoryUsed, MeasuredMemory::kUsedPercent, 1e-9);
    EXPECT_EQ(MeterCards::systemPanel(measured, context).readouts[0].value, "19% in use");

    const auto bar = SystemDropdownTexts::memoryComposition(latest, 0);
    EXPECT_DOUBLE_EQ(bar.physical, MeasuredMemory::kTotalBytes);
    // Used memory is checked from both sides: as the sum of the bar's three filled parts, and as
    // the total less the free part. A part that was counted twice or lost would show in one of
    // them.
    EXPECT_DOUBLE_EQ(bar.remainder + bar.compressed + bar.wired, MeasuredMemory::kUsedBytes) << "the bar's filled part";
    EXPECT_DOUBLE_EQ(bar.physical - bar.free, MeasuredMemory::kUsedBytes);
}

// Half an hour of a fully busy machine, all in the day's first hour of readings: the chart draws
// what the average beside it is made of.
// The day's first hour of readings is one point: the average speaks for it, the line waits for a
// second hour.
TEST_F(CardFixture, TheFirstBusyHalfHourOfTheDayIsOnePointWithoutALine)
{
    briefingfixture::FakeStores stores;
    // Thirty readings at full load, one a minute, from one to thirty minutes before the stores'
    // present moment.
    for (int minute = 0; minute < 30; ++minute)
        stores.gauge(stores.now - Seconds(60 * (minute + 1)), { { "cpu.total", 100 } });
    const auto busy = stores.build();
    const auto card = MeterCards::systemPanel(busy, context);
    EXPECT_EQ(card.leadText, "CPU now \u00b7 100% average today");
    ASSERT_TRUE(card.chart);
    // The half hour is merged into a single point with the value 100, which agrees with the
    // average in the lead text. The layout makes no line from one point.
    ASSERT_EQ(card.chart->series.size(), 1U);
    EXPECT_DOUBLE_EQ(card.chart->series.front().second, 100);
    EXPECT_TRUE(DayChartGeometry::layout(*card.chart, 240, 54).line.empty());
}

TEST_F(CardFixture, SwapPeakNoteNeedsBothBounds)
{
    // The expected texts count swap in units of 2^30 bytes, though the smallest peak worth a note
    // is a decimal 1e9 bytes. That is why 1e9 + 1 prints as "0.9 GB".
    constexpr double gib = 1'073'741'824.0;
    // A peak earns its note by being above 1e9 bytes, with exactly 1e9 not enough, and by standing
    // well clear of the present use: beside 2.5, a peak of 3 stays silent and 4 is told.
    const struct {
        double now;
        std::optional<double> peak;
        std::optional<std::string> note;
    } cases[] { { 2.5 * gib, 3 * gib, std::nullopt }, { 2.5 * gib, 4 * gib, "peak 4.0 GB swapped earlier" },
        { 0, 0.9e9, std::nullopt }, { 0, 1e9, std::nullopt }, { 0, 1e9 + 1, "peak 0.9 GB swapped earlier" } };
    for (const auto& one : cases) {
        brief.swapNow = one.now;
        brief.swapPeak = one.peak;
        EXPECT_EQ(MeterCards::systemPanel(brief, context).readouts[1].note, one.note) << one.now;
    }
    // The pressure level comes from the context, not from the briefing, and it alone sets the
    // warning here; the swap figures stay as the last case left them.
    context.pressure = SystemMonitor::PressureLevel::warning;
    EXPECT_TRUE(MeterCards::systemPanel(brief, context).readouts[1].warn);
    context.pressure = SystemMonitor::PressureLevel::normal;
    EXPECT_FALSE(MeterCards::systemPanel(brief, context).readouts[1].warn);
}

TEST_F(CardFixture, BatteryDiskThermalAndComparisonThresholds)
{
    // 19.6 shows as "20%" and warns while on battery. Plugged in, as set further down, the same
    // charge no longer does.
    brief.batteryCharge = 19.6;
    brief.batteryOnPower = false;
    brief.batteryRunsOut = cardLocal(10, 16, 45);
    auto card = MeterCards::systemPanel(brief, context);
    EXPECT_EQ(find(card, "Battery")->value, "20%");
    EXPECT_TRUE(find(card, "Battery")->warn);
    EXPECT_EQ(cardSpaces(*find(card, "Battery")->note), "lasts until ~4:45 PM");
    // The run-out time is still set, yet on power the note says "charging" instead.
    brief.batteryOnPower = true;
    brief.batteryCharging = true;
    card = MeterCards::systemPanel(brief, context);
    EXPECT_FALSE(find(card, "Battery")->warn);
    EXPECT_EQ(find(card, "Battery")->note, "charging");

    // The limit itself does not warn: exactly 20 decimal gigabytes is fine, one byte less is not.
    for (const double free : { 20e9, 20e9 - 1 }) {
        brief.diskFree = free;
        EXPECT_EQ(find(MeterCards::systemPanel(brief, context), "Disk")->warn, free < 20e9);
    }

    // The card counts disk space as the dropdown and the page do (decimal gigabytes), so one disk
    // never reads 76 GB here and 82 GB there.
    brief.diskFree = 82.3e9;
    brief.diskTotal = 251.8e9;
    card = MeterCards::systemPanel(brief, context);
    EXPECT_EQ(find(card, "Disk")->value, "82 GB free");
    EXPECT_EQ(find(card, "Disk")->note, "of 252 GB");
    // The dropdown gets the same number of bytes and must state the same "82 GB free".
    EXPECT_EQ(SystemDropdownTexts::diskChip({ { "storage.important", 82.3e9 } })->text, "Disk 82 GB free");

    // Only the two states in which the computer may slow down warn. Fair means warm, but it stays
    // without a warning.
    const struct {
        ThermalState state;
        const char* value;
        const char* note;
        bool warn;
    } thermal[] { { ThermalState::nominal, "Nominal", "no slowdown", false },
        { ThermalState::fair, "Fair", "warm, no slowdown", false },
        { ThermalState::serious, "Serious", "the computer may slow down", true },
        { ThermalState::critical, "Critical", "the computer may slow down", true } };
    for (const auto& one : thermal) {
        brief.thermal = one.state;
        const auto readoutCard = MeterCards::systemPanel(brief, context);
        const auto* readout = find(readoutCard, "Thermal");
        EXPECT_EQ(readout->value, one.value);
        EXPECT_EQ(readout->note, one.note);
        EXPECT_EQ(readout->warn, one.warn);
    }

    // The differences are -0.5, 10.1, 12.4 and -3.6 points. Only the rises of ten or more warn;
    // the fall does not, and it is written with a true minus sign, not a hyphen.
    const struct {
        double today;
        double yesterday;
        const char* value;
        bool warn;
    } comparison[] { { 30.4, 30.9, "About the same", false }, { 41, 30.9, "+10 points", true },
        { 42.4, 30, "+12 points", true }, { 26.4, 30, "\u22124 points", false } };
    for (const auto& one : comparison) {
        brief.cpuAvgToday = one.today;
        brief.cpuAvgYesterday = one.yesterday;
        const auto readoutCard = MeterCards::systemPanel(brief, context);
        const auto* readout = find(readoutCard, "CPU vs yesterday");
        EXPECT_EQ(readout->value, one.value);
        EXPECT_EQ(readout->warn, one.warn);
    }
    // Relies on the last comparison case, which leaves yesterday's average at 30. Reordering the
    // cases above can change this text.
    EXPECT_EQ(find(MeterCards::systemPanel(brief, context), "CPU vs yesterday")->note, "average 30% yesterday");
}

TEST_F(CardFixture, SystemAppListShowsMissingMemoryAsADash)
{
    // Each entry holds the shown name, the CPU figure, the memory in bytes and the name the icon
    // goes by. A memory of zero stands for no reading and becomes a dash.
    brief.appsByCPU = { { "Firefox", 40, 2 * 1'073'741'824.0, "firefox" }, { "Helper", 10, 0, "Helper" } };
    const auto card = MeterCards::systemPanel(brief, context);
    ASSERT_EQ(card.list->rows.size(), 2U);
    // The shown name, and the icon by the group's own name.
    EXPECT_EQ(card.list->rows[0].name, "Firefox");
    EXPECT_EQ(card.list->rows[0].icon, "firefox");
    EXPECT_EQ(card.list->rows[0].second, "2.0 GB");
    EXPECT_EQ(card.list->rows[1].second, "\u2014");
    // The text of a row tells memory, but its bar compares CPU with the top row: 10 of 40 is 0.25.
    EXPECT_DOUBLE_EQ(card.list->rows[1].fraction, 0.25);
}

// ---- Weather --------------------------------------------------------------------------------------

TEST_F(CardFixture, WeatherWithoutAForecast)
{
    const auto card = MeterCards::weatherPanel(brief, context);
    // Rain and wind stay as dashes without a forecast, while UV, air quality and the sun's times
    // are left out.
    EXPECT_EQ(labels(card), (std::vector<std::string> { "Rain", "Wind" }));
    EXPECT_EQ(card.readouts[0].value, "\u2014") << "no forecast: no rain verdict";
    EXPECT_EQ(card.readouts[0].note, std::nullopt);
    EXPECT_EQ(card.readouts[1].value, "\u2014");
    EXPECT_EQ(card.leadValue, "\u2014");
    EXPECT_EQ(card.leadText, "No forecast yet. Choose a location in Settings \u2192 Weather.");
    // The hour strip is part of the card even when it has no columns and no agreement text.
    ASSERT_TRUE(card.hours);
    EXPECT_FALSE(card.hours->agreement);
    EXPECT_TRUE(card.hours->columns.empty());
}

TEST_F(CardFixture, WeatherReadoutWordsAndWarnings)
{
    // A chip that names an hour is shown unchanged, warns and needs no note. The others move their
    // window into the note, so "Dry next 12 h" shrinks to "Dry", and a window of one hour drops
    // its number. An empty chip means no verdict.
    const struct {
        const char* chip;
        int hours;
        const char* value;
        std::optional<std::string> note;
        bool warn;
    } rain[] { { "Rain 4 PM \u00b7 45%", 12, "Rain 4 PM \u00b7 45%", std::nullopt, true },
        { "Up to 36%", 12, "Up to 36%", "next 12 hours", false },
        { "Possible", 12, "Possible", "next 12 hours", false }, { "Dry next 12 h", 12, "Dry", "next 12 hours", false },
        { "Dry next 1 h", 1, "Dry", "next hour", false }, { "", 0, "\u2014", std::nullopt, false } };
    for (const auto& one : rain) {
        brief.rainChip = one.chip;
        brief.rainHours = one.hours;
        // Copies the readout, because the card it comes from is gone at the end of this statement.
        const auto readout = MeterCards::weatherPanel(brief, context).readouts[0];
        EXPECT_EQ(readout.value, one.value) << one.chip;
        EXPECT_EQ(readout.note, one.note) << one.chip;
        EXPECT_EQ(readout.warn, one.warn) << one.chip;
    }

    // The number is rounded but the word follows the exact value: 7.6 and 8.0 both show 8, the
    // first as high and the second as very high with a warning. In the same way 2.9 shows 3 and is
    // still low.
    const struct {
        double peak;
        const char* value;
        bool warn;
    } uv[] { { 7.6, "8 \u00b7\u00a0high", false }, { 8.0, "8 \u00b7\u00a0very high", true },
        { 11, "11 \u00b7\u00a0extreme", true }, { 2.9, "3 \u00b7\u00a0low", false } };
    for (const auto& one : uv) {
        brief.uvTomorrowPeak = one.peak;
        const auto readoutCard = MeterCards::weatherPanel(brief, context);
        const auto* readout = find(readoutCard, "UV tomorrow");
        EXPECT_EQ(readout->value, one.value);
        EXPECT_EQ(readout->warn, one.warn);
    }
    // The two sides of the warning limit: 100 is the last moderate value and 101 the first that
    // warns.
    for (const std::int64_t value : { 100, 101 }) {
        brief.aqi = ProviderUSAirQualityIndex {};
        brief.aqi->value = value;
        const auto readoutCard = MeterCards::weatherPanel(brief, context);
        const auto* readout = find(readoutCard, "Air quality");
        EXPECT_EQ(readout->value,
            value == 100 ? "100 \u00b7\u00a0moderate" : "101 \u00b7\u00a0unhealthy for sensitive groups");
        EXPECT_EQ(readout->warn, value > 100);
    }
    // With the sunset alone the readout is called "Sunset" and has no note. Once the next sunrise
    // is known the readout is called "Sunrise" and the sunset moves into its note, so the label to
    // look for changes too.
    brief.sunset = cardLocal(10, 20, 31);
    EXPECT_EQ(find(MeterCards::weatherPanel(brief, context), "Sunset")->note, std::nullopt);
    brief.sunrise = cardLocal(11, 5, 25);
    const auto sunCard = MeterCards::weatherPanel(brief, context);
    const auto* sun = find(sunCard, "Sunrise");
    ASSERT_TRUE(sun);
    EXPECT_EQ(cardSpaces(*sun->note), "sunset 8:31 PM");
}

// The gust note as the card draws it, at every width from one line down to the first words alone:
// it breaks between words, never between a figure and its unit ("24" at a line's end, "h" below).
TEST_F(CardFixture, TheGustNoteKeepsEachFigureWithItsUnit)
{
    CombinedPoint now;
    now.time = cardLocal(10, 14);
    now.temperature = 7;
    now.condition = "Cloudy";
    now.windKph = 3;
    brief.current = now;
    brief.place = "Washington";
    brief.gustMax = 29;
    // The units differ in length, so the note breaks at different widths; both have to hold
    // together.
    for (const auto unit : { WindSpeedUnit::milesPerHour, WindSpeedUnit::kilometersPerHour }) {
        context.weather.windUnit = unit;
        MeterPanel panel(MeterCards::weatherPanel(brief, context), {}, {});
        const ReadoutValueLabel* note = nullptr;
        // Notes and values are labels of the same class, so the note is picked out by how its text
        // begins. It belongs to the panel and is valid only within this round.
        for (const auto* label : panel.findChildren<ReadoutValueLabel*>())
            if (label->text().startsWith("gusts"))
                note = label;
        ASSERT_TRUE(note);
        const QFontMetricsF metrics(note->font());
        int wrapped = 0;
        // Starts at the width where the whole note fits on one line and narrows it one pixel at a
        // time, so that no possible break is skipped.
        for (int width = int(std::ceil(metrics.horizontalAdvance(note->text())));
             width > metrics.horizontalAdvance("gusts up to"); --width) {
            // A note keeps its size (no shrinking) and wraps as it is painted.
            const auto lines = ReadoutValueLabel::fit(note->text(), note->font(), width, 1.0).lines;
            wrapped += lines.size() > 1;
            // The last line is left out, since nothing follows it that a figure could be parted
            // from. A digit at the end of any other line means its unit has slipped to the line
            // below.
            for (qsizetype i = 0; i + 1 < lines.size(); ++i)
                EXPECT_FALSE(lines[i].back().isDigit())
                    << width << ": \"" << lines[i].toStdString() << "\" above \"" << lines[i + 1].toStdString() << "\"";
        }
        // Without a single wrapped width the check inside the loop would never have run, and the
        // test would pass without proving anything.
        EXPECT_GT(wrapped, 0) << "never wrapped";
    }
}

// A figure's word after a dot wraps with the dot: at every width the value draws at, no line ends
// in "·" ("65 ·" above "moderate").
TEST_F(CardFixture, TheDotOfAFiguresWordNeverEndsALine)
{
    // 11 brings the word "extreme" and 165 a longer one, so that both values have a dot and a word
    // that could be torn apart.
    brief.uvTomorrowPeak = 11;
    brief.aqi = ProviderUSAirQualityIndex {};
    brief.aqi->value = 165;
    MeterPanel panel(MeterCards::weatherPanel(brief, context), {}, {});
    int checked = 0;
    for (const auto* value : panel.findChildren<ReadoutValueLabel*>()) {
        if (!value->text().contains(QChar(0x00b7)))
            continue;
        ++checked;
        const QFontMetricsF metrics(value->font());
        int wrapped = 0;
        // Unlike the note above, a value is fitted without a fixed scale, and the widths go on
        // down to 11 pixels, far below what the text needs.
        for (int width = int(std::ceil(metrics.horizontalAdvance(value->text()))); width > 10; --width) {
            const auto lines = ReadoutValueLabel::fit(value->text(), value->font(), width).lines;
            wrapped += lines.size() > 1;
            // Trimming also removes a no-break space, so a line that ends in the dot and a space
            // is caught as well.
            for (qsizetype i = 0; i + 1 < lines.size(); ++i)
                EXPECT_FALSE(lines[i].trimmed().endsWith(QChar(0x00b7)))
                    << width << ": \"" << lines[i].toStdString() << "\" above \"" << lines[i + 1].toStdString() << "\"";
        }
        EXPECT_GT(wrapped, 0) << value->text().toStdString() << " never wrapped";
    }
    // Makes sure the filter on the dot found both values; had it found none, the loop would have
    // passed unnoticed.
    EXPECT_EQ(checked, 2); // the UV and the air quality
}

// A screen reader is handed each readout's name with plain spaces, though the card's texts hold
// figures to their units with no-break ones.
TEST_F(CardFixture, ReadoutNamesReachAScreenReaderWithPlainSpaces)
{
    CombinedPoint now;
    now.time = cardLocal(10, 14);
    now.windKph = 3;
    brief.current = now;
    brief.gustMax = 29;
    brief.aqi = ProviderUSAirQualityIndex {};
    brief.aqi->value = 65;
    MeterPanel panel(MeterCards::weatherPanel(brief, context), {}, {});
    QStringList names;
    // The name is read through the accessibility interface, the way a screen reader gets it. The
    // widget's own accessible name serves only to pick the two readouts, and the interface is
    // tested for null before it is used.
    for (auto* widget : panel.findChildren<QWidget*>())
        if (const auto* element = QAccessible::queryAccessibleInterface(widget);
            element && (widget->accessibleName().startsWith("Wind") || widget->accessibleName().startsWith("Air")))
            names << element->text(QAccessible::Name);
    // Stops here unless both readouts were found, because the loop over an empty list would check
    // nothing.
    ASSERT_EQ(names.size(), 2);
    for (const QString& name : names) {
        EXPECT_FALSE(name.contains(QChar(0x00a0))) << name.toStdString();
        // Either wind unit is accepted, as this test sets none. The spaces in the pattern are
        // plain ones, so a no-break space left in the name would fail to match.
        EXPECT_TRUE(name.contains(
            QRegularExpression(QStringLiteral("(gusts up to \\d+ (mph|km/h) in 24 h|65 \u00b7 moderate, US AQI)$"))))
            << name.toStdString();
    }
}

TEST_F(CardFixture, WeatherAgreementAndHourColumns)
{
    CombinedPoint now;
    now.time = cardLocal(10, 14);
    now.temperature = 21;
    now.condition = "Clear";
    brief.place = "Springfield";
    // The figure is half the spread between low and high, in the shown unit: 3 degrees Celsius
    // give 1.5, or 2.7 in Fahrenheit, scaled by 1.8 without the offset of 32 since it is a
    // difference. A lone forecast has nothing to agree with, and a spread of 20.6 turns the
    // wording to "differ by".
    const struct {
        int contributors;
        double spread;
        TemperatureUnit unit;
        std::optional<std::string> text;
    } cases[] { { 1, 3, TemperatureUnit::celsius, std::nullopt },
        { 2, 0.4, TemperatureUnit::celsius, "2 forecasts agree within 0.2\u00b0" },
        { 2, 0.4, TemperatureUnit::fahrenheit, "2 forecasts agree within 0.4\u00b0" },
        { 3, 3, TemperatureUnit::celsius, "3 forecasts agree within 1.5\u00b0" },
        { 3, 3, TemperatureUnit::fahrenheit, "3 forecasts agree within 2.7\u00b0" },
        { 2, 20.6, TemperatureUnit::celsius, "2 forecasts differ by \u00b110.3\u00b0" } };
    for (const auto& one : cases) {
        now.contributors = one.contributors;
        now.low = 20;
        now.high = 20 + one.spread;
        brief.current = now;
        context.weather.temperatureUnit = one.unit;
        const auto agreement = MeterCards::weatherPanel(brief, context).hours->agreement;
        EXPECT_EQ(agreement, one.text);
        // The dropdown states the same figure for the same hour.
        if (one.contributors >= 2) {
            const auto dropdown = WeatherMenuSections::agreementText(now, context.weather);
            // Takes what follows the plus-minus sign. The sign is two bytes long in UTF-8, so its
            // size is added to step over the whole of it.
            const auto figure = dropdown.substr(dropdown.find("\u00b1") + std::string("\u00b1").size());
            EXPECT_NE(agreement->find(figure), std::string::npos) << *agreement << " beside " << dropdown;
        }
    }

    context.weather.temperatureUnit = TemperatureUnit::celsius;
    // The same hour's wind and feels-like in the card and in the dropdown: the gust figure names
    // its unit in both, the card's names its window, and a missing feels-like is missing in both.
    now.windKph = 12;
    // This hour's gust of 8 is for the dropdown, while the card tells the strongest of the next 24
    // hours, 28.4 set below and shown as 28. The two figures differ on purpose.
    now.gustKph = 8;
    brief.current = now;
    brief.gustMax = 28.4;
    const auto windCard = MeterCards::weatherPanel(brief, context);
    ASSERT_TRUE(find(windCard, "Wind"));
    // The card ties each figure to its unit with a no-break space; the dropdown's text further
    // down has plain ones.
    EXPECT_EQ(find(windCard, "Wind")->note, "gusts up to 28\u00a0km/h in 24\u00a0h");
    WeatherMenuSnapshot snap;
    snap.points = { now };
    snap.ctx = context.weather;
    const auto tiles = WeatherMenuSections::tiles(snap);
    EXPECT_EQ(tiles.gusts, "gusts 8 km/h");
    EXPECT_EQ(tiles.feelsLike, "\u2014") << "the air temperature is not a felt one";
    EXPECT_EQ(windCard.leadText.find("feels like"), std::string::npos);
    // Wind and gusts are taken out again before the hours are built, because the points for later
    // hours are copies of this one.
    brief.gustMax.reset();
    now.windKph.reset();
    now.gustKph.reset();
    brief.current = now;

    // Being copies, the later hours share the temperature of 21 and the clear sky; only the time
    // and the chance of rain differ. 19 and 20 percent lie on either side of the limit from which
    // a chance is shown.
    auto later = now;
    later.time = cardLocal(10, 15);
    later.rainChance = 19;
    auto rainy = now;
    rainy.time = cardLocal(10, 16);
    rainy.rainChance = 20;
    brief.nextHours = { now, later, rainy };
    const auto card = MeterCards::weatherPanel(brief, context);
    const auto& columns = card.hours->columns;
    ASSERT_EQ(columns.size(), 3U);
    EXPECT_EQ(columns[0].time, "Now");
    // A chance below the limit leaves a single space and not an empty text.
    EXPECT_EQ(columns[1].rain, " ");
    EXPECT_EQ(columns[2].rain, "20%");
    // The spoken form writes out "percent chance of rain" where the column shows "20%". The
    // condition's title is looked up, so this test does not depend on its exact wording.
    EXPECT_EQ(cardSpaces(columns[2].spokenLabel),
        "4 PM: 21\u00b0, " + std::string(title(weatherConditionFromText("Clear"))) + ", 20 percent chance of rain");
    EXPECT_EQ(card.leadValue, "21\u00b0");
    // The lead text ends with the place: no felt temperature is known, and the air temperature
    // does not stand in for it.
    EXPECT_EQ(card.leadText, std::string(title(weatherConditionFromText("Clear"))) + " in Springfield");
}

// Needs no fixture, since the label is put together from the card's own fields: the meter's name,
// the word for its tone and the reason.
TEST(MeterCardText, SpokenLabelsAndToneWords)
{
    MeterCardContent card;
    card.meter = OverviewMeter::network;
    card.tone = Tone::warn;
    card.reason = "3 drops today";
    EXPECT_EQ(card.spokenLabel(), "Bandwidth, Watch, 3 drops today");
    card.tone = Tone::plain;
    // Without a reason the label ends after the tone word, with no comma left over. Plain and good
    // share the word "Normal".
    card.reason.reset();
    EXPECT_EQ(card.spokenLabel(), "Bandwidth, Normal");
    EXPECT_EQ(MeterCards::toneWord(Tone::bad), "Act");
    EXPECT_EQ(MeterCards::toneWord(Tone::good), "Normal");
}

} // namespace
} // namespace tallyvane
