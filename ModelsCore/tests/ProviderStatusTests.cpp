/*
 * Covers the wording and ranking of provider statuses without any network. Page words are mapped
 * to severities, severities are weighed to find the worst incident in a snapshot, and a status is
 * turned into the sentences shown to the user. Those sentences depend on provider, severity and
 * the optional message, and the reading note also depends on how good the latest usage reading
 * was.
 */
#include <gtest/gtest.h>

#include "ModelsCore/ProviderStatus.h"

using namespace tallyvane;

namespace {
// Builds a status with a fixed source and no check time. Despite the name it is also used for
// operational and unknown statuses.
ProviderOperationalStatus incident(
    ProviderKind provider, ProviderStatusSeverity severity, std::optional<std::string> message = std::nullopt)
{
    return { provider, severity, std::move(message), "https://status.example/api/v2/summary.json", std::nullopt };
}
} // namespace

TEST(ProviderStatusSeverity, StatusPageWords)
{
    // Indicators and component statuses have separate vocabularies, both matched in any case. A
    // word outside the list becomes unknown and is not taken as operational; even "degraded" is
    // unknown for a component, whose word is "degraded_performance".
    EXPECT_EQ(severityFromIndicator("MINOR"), ProviderStatusSeverity::degraded);
    EXPECT_EQ(severityFromIndicator("none"), ProviderStatusSeverity::operational);
    EXPECT_EQ(severityFromIndicator("critical"), ProviderStatusSeverity::majorOutage);
    EXPECT_EQ(severityFromIndicator("elevated"), ProviderStatusSeverity::unknown);
    EXPECT_EQ(severityFromComponentStatus("Under_Maintenance"), ProviderStatusSeverity::maintenance);
    EXPECT_EQ(severityFromComponentStatus("partial_outage"), ProviderStatusSeverity::partialOutage);
    EXPECT_EQ(severityFromComponentStatus("degraded"), ProviderStatusSeverity::unknown);
    // Maintenance counts as an incident but weighs less than degraded service, and that order
    // decides which provider is reported as worst.
    EXPECT_LT(weight(ProviderStatusSeverity::maintenance), weight(ProviderStatusSeverity::degraded));
    EXPECT_TRUE(isIncident(ProviderStatusSeverity::maintenance));
    EXPECT_EQ(phrase(ProviderStatusSeverity::maintenance), "under maintenance");
    EXPECT_EQ(symbolName(ProviderStatusSeverity::maintenance), "exclamationmark.triangle.fill");
    EXPECT_FALSE(isIncident(ProviderStatusSeverity::operational));
}

TEST(ProviderStatusSnapshot, WorstIncidentAndLookup)
{
    ProviderStatusSnapshot snapshot;
    snapshot.codex = incident(ProviderKind::codex, ProviderStatusSeverity::degraded);
    snapshot.claude = incident(ProviderKind::claude, ProviderStatusSeverity::maintenance);
    ASSERT_TRUE(snapshot.worstIncident());
    // Codex is degraded and claude is under maintenance, so the heavier codex status is chosen.
    EXPECT_EQ(snapshot.worstIncident()->provider, ProviderKind::codex);

    // With equal weights codex stays ahead of claude. The major outage given to gemini afterwards
    // wins by weight, although codex and claude already have incidents.
    snapshot.codex = incident(ProviderKind::codex, ProviderStatusSeverity::partialOutage);
    snapshot.claude = incident(ProviderKind::claude, ProviderStatusSeverity::partialOutage);
    EXPECT_EQ(snapshot.worstIncident()->provider, ProviderKind::codex);
    snapshot.gemini = incident(ProviderKind::gemini, ProviderStatusSeverity::majorOutage);
    EXPECT_EQ(snapshot.worstIncident()->provider, ProviderKind::gemini);

    // A default snapshot holds no incident, so the result is empty; it has to be tested before it
    // is dereferenced.
    EXPECT_FALSE(ProviderStatusSnapshot {}.worstIncident());
    // No status was set for muse, yet the lookup returns a usable record: it names the provider
    // asked for, with unknown severity and no message.
    const auto muse = snapshot.status(ProviderKind::muse);
    EXPECT_EQ(muse.provider, ProviderKind::muse);
    EXPECT_EQ(muse.severity, ProviderStatusSeverity::unknown);
    EXPECT_EQ(muse.message, std::nullopt);
    EXPECT_EQ(muse.source, "");
    EXPECT_EQ(snapshot.status(ProviderKind::claude), snapshot.claude);
}

// One row of the table below: the parts of a status and the exact summary line they must produce.
struct SummaryCase {
    ProviderKind provider;
    ProviderStatusSeverity severity;
    std::optional<std::string> message;
    const char* summary;
};

class ProviderStatusSummary : public testing::TestWithParam<SummaryCase> { };

TEST_P(ProviderStatusSummary, Line)
{
    const auto& c = GetParam();
    EXPECT_EQ(incident(c.provider, c.severity, c.message).summaryLine(), c.summary);
}

// The message is trimmed and then matched against known names: "  api  " becomes "API" and "Login"
// becomes "login", while a list such as "API, ChatGPT" is kept as written. The match can depend on
// the provider: "claude.ai" becomes "web" for claude but stays as it is for codex. A missing or
// blank message falls back to "service". Operational and unknown statuses use a "status" line
// instead of an "issue" line.
INSTANTIATE_TEST_SUITE_P(Cases, ProviderStatusSummary,
    testing::Values(
        SummaryCase { ProviderKind::claude, ProviderStatusSeverity::degraded, "  api  ", "Claude API issue" },
        SummaryCase { ProviderKind::codex, ProviderStatusSeverity::degraded, "  api  ", "OpenAI API issue" },
        SummaryCase { ProviderKind::codex, ProviderStatusSeverity::degraded, "Login", "OpenAI login issue" },
        SummaryCase {
            ProviderKind::codex, ProviderStatusSeverity::degraded, "API, ChatGPT", "OpenAI API, ChatGPT issue" },
        SummaryCase { ProviderKind::claude, ProviderStatusSeverity::partialOutage, "claude.ai", "Claude web issue" },
        SummaryCase {
            ProviderKind::codex, ProviderStatusSeverity::partialOutage, "claude.ai", "OpenAI claude.ai issue" },
        SummaryCase { ProviderKind::gemini, ProviderStatusSeverity::majorOutage, std::nullopt, "Google service issue" },
        SummaryCase { ProviderKind::gemini, ProviderStatusSeverity::majorOutage, " \n ", "Google service issue" },
        SummaryCase {
            ProviderKind::codex, ProviderStatusSeverity::operational, std::nullopt, "OpenAI status: all clear" },
        SummaryCase {
            ProviderKind::muse, ProviderStatusSeverity::unknown, std::nullopt, "Muse status not available" }));

TEST(ProviderOperationalStatus, ExplanationsAndReadingNotes)
{
    EXPECT_EQ(incident(ProviderKind::claude, ProviderStatusSeverity::operational).explanation(),
        "Claude's public status page says services are running normally.");
    EXPECT_EQ(incident(ProviderKind::gemini, ProviderStatusSeverity::unknown).explanation(),
        "Quotalune could not check Google's public status page.");
    // Incidents add a second sentence saying that the balance reading may still work; the
    // operational and unknown texts above do not. The message is trimmed to "Codex" here, and the
    // blank one below is replaced by "some services", which also changes the verb to the plural.
    EXPECT_EQ(incident(ProviderKind::codex, ProviderStatusSeverity::majorOutage, " Codex ").explanation(),
        "OpenAI's public status page says Codex is down for many users. Your Quotalune balance reading may still "
        "work.");
    EXPECT_EQ(incident(ProviderKind::codex, ProviderStatusSeverity::maintenance, "   ").explanation(),
        "OpenAI's public status page says some services are under maintenance. Your Quotalune balance reading may "
        "still work.");

    // The same incident is combined with different reading qualities. A fresh reading adds that it
    // succeeded, a last good reading says that older figures are shown, and an unavailable one
    // adds nothing after the report.
    const auto api = incident(ProviderKind::claude, ProviderStatusSeverity::degraded, "api");
    EXPECT_EQ(api.readingNote(ProviderReadingQuality::freshLive("Your Claude sign-in")),
        "Claude reports API issues, but this reading succeeded.");
    EXPECT_EQ(api.readingNote(ProviderReadingQuality::lastGood(std::nullopt)),
        "Claude reports API issues. Showing the last good reading.");
    EXPECT_EQ(incident(ProviderKind::codex, ProviderStatusSeverity::degraded)
                  .readingNote(ProviderReadingQuality::unavailable()),
        "OpenAI reports service issues.");
    // The headline shows the message as given, so "api" stays in lower case although the reading
    // note writes "API". Without a message it falls back to the name of the severity.
    EXPECT_EQ(api.headline(), "api");
    EXPECT_EQ(incident(ProviderKind::codex, ProviderStatusSeverity::degraded).headline(), "Degraded");
}
