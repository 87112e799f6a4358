/*
 * Checks the card the models page shows for a provider: its balances, status, message, reading
 * quality and labels. Each test changes the central model, the user defaults or the store, then
 * has the store build a new card and compares its fields. The clock stands at a fixed moment, so
 * the expected times can be written out as texts. Cards are values: after a change a test must ask
 * for another one to see it.
 */
#include <gtest/gtest.h>

#include "Tallyvane/Models/ProviderZoneContent.h"
#include "Tallyvane/Models/tests/UsageStoreFixture.h"

namespace tallyvane {
namespace {

class ProviderCardTest : public UsageStoreTest {
protected:
    void SetUp() override
    {
        // The base fixture has to set up the clock first. advance() takes a span, so the target is
        // given as its distance from the clock's present time.
        UsageStoreTest::SetUp();
        // 2026-12-12 15:41 UTC
        m_clock.advance(dateFromUnixSeconds(1'797'090'060) - m_clock.now());
    }
    ProviderCardModel card(const std::string& kind) { return store().providerCard(ModelKind { kind }, now()); }
};

TEST_F(ProviderCardTest, WithoutAnyReading)
{
    EXPECT_EQ(store().updatedText(), "Not refreshed yet");
    const auto claude = card("claude");
    EXPECT_EQ(claude.id, ProviderKind::claude);
    EXPECT_EQ(claude.accountKey, "claude");
    EXPECT_EQ(claude.name, "Claude");
    EXPECT_EQ(claude.status, UsageStatus::unknown);
    EXPECT_FALSE(claude.hasData);
    EXPECT_EQ(claude.updatedText, "No confirmed reading");
    EXPECT_EQ(claude.readingQuality, ProviderReadingQuality::notConfigured());
    EXPECT_EQ(claude.connectionText, "Claude subscription \u00b7 your sign-in");
    EXPECT_FALSE(claude.message);
    // Both balances exist even without a reading, with neutral texts and zero progress, while the
    // used percentage stays empty rather than 0.
    for (const auto& balance : { claude.primary, claude.secondary }) {
        EXPECT_EQ(balance.progress, 0);
        EXPECT_EQ(balance.detailText, "Reset not reported");
        EXPECT_EQ(balance.availabilityMessage, "Not reported by Claude");
        EXPECT_FALSE(balance.usedPercent);
        EXPECT_EQ(balance.tint, "secondary");
    }
    EXPECT_EQ(claude.primary.title, "5-hour");
    EXPECT_EQ(claude.secondary.title, "Weekly");
    // Connecting alone moves the quality from not configured to unavailable, as there is still no
    // reading.
    model().setConnected("claude", true);
    EXPECT_EQ(card("claude").readingQuality, ProviderReadingQuality::unavailable());
}

// The models page's placeholder of a connected provider without balances: it waits while a read
// runs or before the first, else it names why no reading came.
TEST_F(ProviderCardTest, APlaceholderWaitsOnlyWhileAReadCanStillCome)
{
    model().setConnected("codex", true);
    const ModelTimeFormat format { QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone::utc() };
    // Builds card and content anew on each call, so each expectation sees the change made just
    // before it.
    const auto placeholder = [&] { return ProviderZoneContent::make(card("codex"), {}, format).placeholder; };
    EXPECT_EQ(placeholder(), "Waiting for a usage reading");
    model().setModelMessage("codex", "Sign in to Codex (in the Codex CLI) to see its usage.");
    EXPECT_EQ(placeholder(), "Sign in to Codex (in the Codex CLI) to see its usage.");
    // The message is still set, but a running read takes precedence over it.
    model().setModelBusy("codex", true);
    EXPECT_EQ(placeholder(), "Waiting for a usage reading");
}

TEST_F(ProviderCardTest, LiveOnlyWhileCollectedUnmessagedAndFresh)
{
    model().setConnected("codex", true);
    struct Case {
        const char* name;
        double age;
        std::optional<std::string> message;
        bool collect;
        bool live;
    };
    // The loop never clears a message, so the cases without one stand first. The age limit is
    // exclusive: 359 s is live and 360 s is not, though the menu bar text still counts a reading
    // of that age as fresh.
    const std::vector<Case> cases {
        { "359 s old", 359, std::nullopt, true, true },
        { "360 s old", 360, std::nullopt, true, false },
        { "automatic message", 60, "Updated automatically", true, true },
        { "failure message", 60, "The usage endpoint did not answer.", true, false },
        { "collection paused", 60, "Updated automatically", false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto settings = model().state().settings;
        settings.models.collect = c.collect;
        model().setSettings(settings);
        if (c.message)
            model().setModelMessage("codex", *c.message);
        publish("codex", reading({ window("7 days", 40) }, c.age));
        const auto codex = card("codex");
        // A card that is not live names the time the values were observed, which is the age back
        // from now, and not the time they were read, which is now.
        if (c.live)
            EXPECT_EQ(codex.readingQuality, ProviderReadingQuality::freshLive("Your Codex sign-in"));
        else
            EXPECT_EQ(codex.readingQuality, ProviderReadingQuality::lastGood(ago(c.age)));
        // The pause notice takes the place of the stored message. A missing message is compared as
        // an empty text.
        const std::string first = c.collect ? c.message.value_or("") : "Collection paused";
        EXPECT_EQ(codex.message.value_or(""), first);
    }
}

TEST_F(ProviderCardTest, BalancesAndMessageLines)
{
    // One window for each path: over 100 %, reset already past, a title without a balance of its
    // own, a repeated title, and a reset known only as text.
    publish("claude",
        reading({ window("5 hours", 120, ahead(3'600)), window("7 days", 30, ago(60)),
            window("Seven Day Opus", 40.5, dateFromUnixSeconds(1'797'172'800)), window("5 hours", 1),
            { "Extra", 2, std::nullopt, "Resets when you upgrade" } }));
    const auto claude = card("claude");
    // The 120 % of the five-hour window decides for the whole card, though the week stands at 30
    // %.
    EXPECT_EQ(claude.status, UsageStatus::capped);
    EXPECT_TRUE(claude.hasData);
    // Only windows outside the two balances get a line. 40.5 rounds to 41, the second "5 hours"
    // leaves no trace, and the reset text of "Extra" is left out.
    EXPECT_EQ(claude.message,
        "Seven Day Opus: 41% \u00b7 Resets Dec 13, 2026, 2:40 PM\n"
        "Extra: 2%");
    // The reading was observed 60 s before 15:41, and that time is shown rather than the time of
    // reading.
    EXPECT_EQ(claude.updatedText, "3:40 PM");
    EXPECT_EQ(store().updatedText(), "Updated 3:40 PM");

    const auto& five = claude.primary;
    // The used figure and the progress may pass the full mark, 120 % giving 1.2, but what remains
    // stops at 0.
    EXPECT_EQ(five.usedPercent, 120);
    EXPECT_EQ(five.remainingPercent, 0);
    EXPECT_DOUBLE_EQ(five.progress, 1.2);
    // One hour of five is left, so (5 - 1) / 5 = 0.8 has elapsed.
    EXPECT_DOUBLE_EQ(*five.elapsedProgress, 0.8);
    EXPECT_EQ(five.detailText, "Resets 4:41 PM");
    EXPECT_EQ(five.compactDetail, five.detailText);
    EXPECT_EQ(five.detailHelpText, "Resets Dec 12, 2026, 4:41 PM");
    EXPECT_EQ(five.tint, "red");
    EXPECT_FALSE(five.availabilityMessage);

    const auto& week = claude.secondary;
    // The reset passed 60 s ago; the elapsed share is held at 1 instead of growing beyond it.
    EXPECT_EQ(week.elapsedProgress, 1);
    EXPECT_EQ(week.detailText, "Reset due");
    store().preferences().setResetDisplay(ResetDisplayMode::relative);
    EXPECT_EQ(card("claude").primary.detailText, "Resets in 1h 0m");

    // A window with a reset text but no reset: that text, no help and no compact detail.
    publish("codex", reading({ { "1 week", 10, std::nullopt, "Resets Monday" } }));
    // The title "1 week" fills the weekly balance just as "7 days" does. Without a reset time
    // there is no elapsed share either.
    const auto codex = card("codex").secondary;
    EXPECT_EQ(codex.detailText, "Resets Monday");
    EXPECT_FALSE(codex.detailHelpText);
    EXPECT_FALSE(codex.compactDetail);
    EXPECT_FALSE(codex.elapsedProgress);
    EXPECT_EQ(codex.remainingPercent, 90);
}

TEST_F(ProviderCardTest, ListedKindsAndTheirLabels)
{
    model();
    // The account list is process-wide; the fixture's TearDown empties it so that it does not
    // reach the next test.
    ModelKind::setClaudeAccounts({ { "w1", "work laptop", "me@example.com" } });
    EXPECT_EQ(store().providerCards(now()).size(), 3u); // Gemini is off by default
    m_defaults->set("provider.gemini.enabled", { true });
    m_defaults->set("provider.codex.enabled", { false });
    const auto cards = store().providerCards(now());
    // One provider came and one went, so the count is again 3 and only the keys below show the
    // difference.
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_EQ(cards[0].accountKey, "claude");
    EXPECT_EQ(cards[1].accountKey, "claude.w1");
    EXPECT_EQ(cards[2].accountKey, "gemini");
    EXPECT_EQ(cards[2].connectionText, "Gemini Apps \u00b7 Tallyvane sign-in");
    // An account shares the id of its provider; the account key and the label in its name tell the
    // two apart.
    EXPECT_EQ(cards[1].id, ProviderKind::claude);
    EXPECT_EQ(cards[1].name, "Claude \u00b7 Work Laptop");

    model().setConnected("claude.w1", true);
    publish("claude.w1", reading({ window("7 days", 1) }));
    EXPECT_EQ(card("claude.w1").readingQuality, ProviderReadingQuality::freshLive("Its Claude Code sign-in"));
    model().setConnected("gemini", true);
    publish("gemini", reading({ window("7 days", 1) }));
    EXPECT_EQ(card("gemini").readingQuality, ProviderReadingQuality::freshLive("Gemini web session"));
}

TEST_F(ProviderCardTest, OperationalStatusFollowsTheStatusWarnings)
{
    ProviderStatusSnapshot statuses;
    statuses.claude.severity = ProviderStatusSeverity::majorOutage;
    statuses.claude.source = "https://status.example/api/v2/summary.json";
    store().setProviderStatuses(statuses);
    // No such account was set, yet the kind takes the status of Claude, the provider before the
    // dot.
    EXPECT_EQ(card("claude.any").operationalStatus.severity, ProviderStatusSeverity::majorOutage);
    // The store still holds the outage; with the warnings off the card reports the provider as
    // unchecked and drops the source.
    store().preferences().setStatusWarnings(false);
    const auto status = card("claude").operationalStatus;
    EXPECT_EQ(status, ProviderOperationalStatus::unchecked(ProviderKind::claude));
    EXPECT_TRUE(status.source.empty());
}

} // namespace
} // namespace tallyvane
