#include <gtest/gtest.h>

#include <cmath>

#include "ModelsCore/ProviderReadingQuality.h"
#include "ModelsCore/UsageRecords.h"

using namespace tallyvane;
using nlohmann::json;

namespace {
const Date kRecordsNow = dateFromUnixSeconds(1'750'000'000);

json storedEntry()
{
    return json::parse(R"({"id":"0E5C2D64-2F5B-4C50-9B7E-0A6B1B9C3D21","provider":"Claude","capturedAt":700000000.5,
        "primaryUsedPercent":42,"secondaryRemainingPercent":80,"sourceLabel":"Your Claude sign-in"})");
}

RateLimitWindow window(double used, std::int64_t minutes, double resetInSeconds)
{
    return { used, minutes, kRecordsNow + Seconds(resetInSeconds) };
}
} // namespace

TEST(UsageMath, StatusThresholds)
{
    const std::pair<double, UsageStatus> cases[] { { 0.6499, UsageStatus::normal }, { 0, UsageStatus::normal },
        { 0.65, UsageStatus::busy }, { 0.85, UsageStatus::high }, { 0.9999, UsageStatus::high },
        { 1.0, UsageStatus::capped }, { 1.3, UsageStatus::capped }, { -0.01, UsageStatus::unknown },
        { -1, UsageStatus::unknown }, { std::nan(""), UsageStatus::capped } };
    for (const auto& [fraction, status] : cases)
        EXPECT_EQ(UsageMath::status(fraction), status) << fraction;
    EXPECT_EQ(name(UsageStatus::capped), "capped");
    EXPECT_EQ(title(UsageStatus::unknown), "No data");
}

TEST(UsageMath, FractionsPercentTextAndCompactCounts)
{
    EXPECT_EQ(UsageMath::fraction(5, 0), -1);
    EXPECT_EQ(UsageMath::fraction(15, 10), 1);
    EXPECT_EQ(UsageMath::fraction(-5, 10), 0);
    EXPECT_DOUBLE_EQ(UsageMath::fraction(3, 4), 0.75);

    const std::pair<double, const char*> percents[] { { -1, "--" }, { 0.999, "99%" }, { 0.656, "65%" }, { 1.5, "150%" },
        { 0, "0%" }, { std::nan(""), "--" }, { 1e300, "--" } };
    for (const auto& [fraction, text] : percents)
        EXPECT_EQ(UsageMath::percentText(fraction), text) << fraction;

    const std::pair<std::int64_t, const char*> counts[] { { 999, "999" }, { -5'000, "-5000" }, { 1'000, "1.0k" },
        { 1'500, "1.5k" }, { 999'999, "1000.0k" }, { 1'500'000, "1.5M" } };
    for (const auto& [count, text] : counts)
        EXPECT_EQ(UsageMath::compactCount(count), text) << count;
}

TEST(ProviderKind, RawValuesAreDisplayNames)
{
    EXPECT_EQ(providerKindFromRawValue("Claude"), ProviderKind::claude);
    EXPECT_EQ(providerKindFromRawValue("codex"), std::nullopt);
    EXPECT_EQ(rawValue(ProviderKind::muse), "Muse");
    EXPECT_EQ(kAllProviderKinds.back(), ProviderKind::muse);
}

TEST(UsageHistoryEntry, StoredFormRoundTripsAndIsStrict)
{
    const auto entry = storedEntry().get<UsageHistoryEntry>();
    EXPECT_EQ(entry.provider, ProviderKind::claude);
    EXPECT_EQ(entry.primaryUsedPercent, 42);
    EXPECT_EQ(entry.secondaryUsedPercent, std::nullopt);
    const json written = entry;
    EXPECT_FALSE(written.contains("secondaryUsedPercent"));
    EXPECT_EQ(written["capturedAt"], 700000000.5);
    EXPECT_EQ(written.get<UsageHistoryEntry>(), entry);

    json noLabel = storedEntry();
    noLabel.erase("sourceLabel");
    EXPECT_ANY_THROW(noLabel.get<UsageHistoryEntry>());
    json lowerCaseProvider = storedEntry();
    lowerCaseProvider["provider"] = "codex";
    EXPECT_ANY_THROW(lowerCaseProvider.get<UsageHistoryEntry>());
    json noPercentages = storedEntry();
    noPercentages.erase("primaryUsedPercent");
    noPercentages.erase("secondaryRemainingPercent");
    EXPECT_NO_THROW(noPercentages.get<UsageHistoryEntry>());
}

TEST(RateLimitWindow, PaceTest)
{
    // Five hours resetting in 150 minutes: half elapsed, margin 52.
    EXPECT_FALSE(window(52, 300, 9'000).isAheadOfPace(kRecordsNow));
    EXPECT_TRUE(window(52.1, 300, 9'000).isAheadOfPace(kRecordsNow));
    EXPECT_DOUBLE_EQ(window(52, 300, 9'000).elapsedFraction(kRecordsNow), 0.5);
    // A zero-length window compares with 2 and has elapsed nothing.
    EXPECT_DOUBLE_EQ(window(5, 0, 0).elapsedFraction(kRecordsNow), 0);
    EXPECT_TRUE(window(2.5, 0, 0).isAheadOfPace(kRecordsNow));
    EXPECT_FALSE(window(2, 0, 0).isAheadOfPace(kRecordsNow));
    // A reset in the past: elapsed share 1, margin 102.
    EXPECT_FALSE(window(102, 300, -60).isAheadOfPace(kRecordsNow));
    EXPECT_TRUE(window(102.5, 300, -60).isAheadOfPace(kRecordsNow));
    EXPECT_DOUBLE_EQ(window(10, 300, -60).elapsedPercent(kRecordsNow), 100);
    // A reset a whole window or more ahead: margin 2.
    EXPECT_TRUE(window(3, 300, 18'000).isAheadOfPace(kRecordsNow));
    EXPECT_TRUE(window(3, 300, 40'000).isAheadOfPace(kRecordsNow));
}

TEST(RateLimitWindow, FiguresAndLabels)
{
    EXPECT_DOUBLE_EQ(window(120, 300, 0).remainingPercent(), 0);
    EXPECT_DOUBLE_EQ(window(-20, 300, 0).remainingPercent(), 120);
    EXPECT_DOUBLE_EQ(window(120, 300, 0).progress().value, 1);
    EXPECT_DOUBLE_EQ(window(120, 300, 0).progress().total, 1);
    const std::pair<std::int64_t, const char*> labels[] { { 300, "5 hours" }, { 10'080, "7 days" }, { 1'440, "1 day" },
        { 120, "2 hours" }, { 60, "1 hour" }, { 90, "90 minutes" }, { 1, "1 minute" } };
    for (const auto& [minutes, label] : labels)
        EXPECT_EQ(window(0, minutes, 0).windowLabel(), label);

    const json stored = window(12.5, 300, 0);
    EXPECT_EQ(stored.get<RateLimitWindow>(), window(12.5, 300, 0));
    json partial = stored;
    partial.erase("resetsAt");
    EXPECT_ANY_THROW(partial.get<RateLimitWindow>());
}

TEST(ProviderReadingQuality, TextsPerCase)
{
    const auto shortTime = [](Date) { return std::string("3:41 PM"); };
    const auto live = ProviderReadingQuality::freshLive("Your Claude sign-in");
    EXPECT_EQ(live.detailText(shortTime), "Live: Your Claude sign-in");
    EXPECT_EQ(live.badgeText(), "Fresh \u00B7 Claude");
    EXPECT_TRUE(live.hasReading());
    EXPECT_EQ(ProviderReadingQuality::freshLive("Gemini web session").badgeText(), "Fresh \u00B7 Gemini");
    EXPECT_EQ(ProviderReadingQuality::freshLive("Your Codex sign-in").badgeText(), "Fresh \u00B7 Your Codex sign-in");
    EXPECT_EQ(ProviderReadingQuality::freshLive("Codex OAuth").badgeText(), "Fresh \u00B7 OAuth");
    EXPECT_EQ(ProviderReadingQuality::localFallback("codex app-server").badgeText(), "Local \u00B7 App server");

    const auto lastGood = ProviderReadingQuality::lastGood(std::nullopt);
    EXPECT_EQ(lastGood.detailValue(shortTime), std::nullopt);
    EXPECT_EQ(lastGood.detailText(shortTime), "Last good");
    EXPECT_EQ(lastGood.badgeText(), "Last good");
    EXPECT_FALSE(lastGood.hasReading());
    EXPECT_EQ(ProviderReadingQuality::lastGood(kRecordsNow).detailText(shortTime), "Last good: 3:41 PM");
    EXPECT_EQ(ProviderReadingQuality::unavailable().badgeText(), "Not refreshed");
    EXPECT_EQ(ProviderReadingQuality::notConfigured().detailText(shortTime), "Not configured");
    EXPECT_EQ(ProviderReadingQuality::notConfigured().badgeText(), "Not connected");
}
