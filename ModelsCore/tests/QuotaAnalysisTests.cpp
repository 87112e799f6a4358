/*
 * Checks how quota rows are labelled, identified, written as JSON, filtered for a history and
 * compared with an even pace. The shared fixture places rows at second offsets from one fixed
 * instant, and the time-dependent checks pass their own `now`, so no result depends on the clock.
 * The identity made of provider, window and fetch time is also what the filter drops repeats by.
 */
#include "ModelsCore/QuotaAnalysis.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ModelsCore/tests/QuotaRowFixtures.h"

namespace tallyvane {
namespace {

using fixtures::at;
using fixtures::row;

TEST(QuotaObservation, WindowLabelTests)
{
    struct Case {
        const char* label;
        bool weekly;
        bool fiveHour;
    };
    // Matching is case-sensitive, and the text around the length matters: "5-hour" and "Session 5
    // hours" match, "Per 5-hour window" does not. One label may count as both kinds.
    for (const auto& c : { Case { "Weekly", true, false }, Case { "Weekly limit", false, false },
             Case { "weekly", false, false }, Case { "All models 7 days", true, false }, Case { "1 week", true, false },
             Case { "5 Hours", false, false }, Case { "Session 5 hours", false, true }, Case { "5-hour", false, true },
             Case { "Per 5-hour window", false, false }, Case { "7 days and 5 hours", true, true } }) {
        EXPECT_EQ(isWeeklyLabel(c.label), c.weekly) << c.label;
        EXPECT_EQ(isFiveHourLabel(c.label), c.fiveHour) << c.label;
    }
    // With both lengths named, the seven days win: 7 * 86,400 = 604,800 s rather than 18,000.
    EXPECT_EQ(windowLength("7 days and 5 hours"), 604'800);
    EXPECT_EQ(windowLength("5-hour"), 18'000);
    EXPECT_FALSE(windowLength("Model: opus"));
}

TEST(QuotaObservation, IdentityWritesTheFetchTimeAsTheShortestDouble)
{
    auto claude = row(0, 10, std::nullopt, "7 days");
    claude.fetchedAt = dateFromUnixSeconds(1'718'000'000);
    EXPECT_EQ(claude.id(), "Claude:7 days:1718000000.0");
    claude.fetchedAt = dateFromUnixSeconds(1'718'000'000.25);
    EXPECT_EQ(claude.id(), "Claude:7 days:1718000000.25");
    // 0.1 has no exact binary form; the shortest digits that read back to the same double are
    // wanted.
    EXPECT_EQ(secondsText(dateFromUnixSeconds(0.1)), "0.1");
}

TEST(QuotaObservation, JsonLeavesOutAbsentOptionalsAndNeedsTheRequiredKeys)
{
    auto plain = row(0, 12.5);
    plain.observedAt.reset();
    const nlohmann::json encoded = plain;
    EXPECT_EQ(encoded.size(), 5u);
    EXPECT_EQ(encoded.at("fetchedAt"), referenceSeconds(at(0)));
    EXPECT_EQ(encoded.get<QuotaObservation>(), plain);

    auto full = row(0, 50, 3'600);
    full.resetText = "in 1 hour";
    EXPECT_EQ(nlohmann::json(full).get<QuotaObservation>(), full);

    auto nulls = encoded;
    nulls["reset"] = nullptr;
    EXPECT_FALSE(nulls.get<QuotaObservation>().reset);
    auto unconfirmed = encoded;
    unconfirmed.erase("confirmed");
    EXPECT_ANY_THROW(unconfirmed.get<QuotaObservation>());
    auto textUse = encoded;
    textUse["used"] = "12";
    EXPECT_ANY_THROW(textUse.get<QuotaObservation>());
}

TEST(QuotaAnalysis, RecentRowsKeepsThirtyDaysOfValidRowsOncePerIdentity)
{
    // Exactly 30 days (30 * 86,400 s) after the fixture's base, so the row fetched at offset 0
    // sits on the limit and stays, while the one 1 ms older goes.
    const Date now = at(2'592'000);
    auto edge = row(0, 10);
    auto tooOld = row(-0.001, 10);
    tooOld.observedAt = now; // the fetch time decides
    auto duplicate = row(100, 99);
    auto first = row(100, 20);
    // Values outside 0 to 100 and NaN are dropped; 100 and -0.0 are kept. Four rows survive,
    // ordered by fetch time: 0, 100, 250 and 300.
    std::vector<QuotaObservation> rows { row(300, 100), row(200, 100.5), row(200, -1),
        row(200, std::numeric_limits<double>::quiet_NaN()), row(250, -0.0, std::nullopt, "7 days"), first, duplicate,
        edge, tooOld };
    const auto kept = QuotaAnalysis::recentRows(rows, now);
    ASSERT_EQ(kept.size(), 4u);
    EXPECT_EQ(kept[0].fetchedAt, at(0));
    EXPECT_EQ(kept[1].used, 20) << "the first row of an identity wins";
    EXPECT_EQ(kept[2].window, "7 days");
    EXPECT_EQ(kept[3].used, 100);
    EXPECT_TRUE(QuotaAnalysis::recentRows({}, now).empty());
}

TEST(QuotaAnalysis, RecentRowsKeepsInputOrderForEqualFetchTimesAndTheNewest50000)
{
    auto a = row(10, 1, std::nullopt, "a");
    auto b = row(10, 1, std::nullopt, "b");
    auto kept = QuotaAnalysis::recentRows({ b, a }, at(20));
    EXPECT_EQ(kept[0].window, "b");

    std::vector<QuotaObservation> many;
    for (int i = 50'000; i >= 0; --i)
        many.push_back(row(i, 1));
    kept = QuotaAnalysis::recentRows(many, at(60'000));
    ASSERT_EQ(kept.size(), 50'000u);
    EXPECT_EQ(kept.front().fetchedAt, at(1));
    EXPECT_EQ(kept.back().fetchedAt, at(50'000));
}

TEST(QuotaAnalysis, PaceDifferenceThroughARunningWindow)
{
    const Date now = at(0);
    const auto weekly = row(-10, 50, 4 * 86'400, "7 days");
    // The reset is 4 days off, so 3 of 7 days have passed: an even pace would be 300 / 7 = 42.86
    // %, and 50 % used is about 7.14 points ahead.
    EXPECT_NEAR(*QuotaAnalysis::paceDifference(weekly, now), 50 - 300.0 / 7, 1e-9);

    auto unconfirmed = weekly;
    unconfirmed.confirmed = false;
    auto resetNow = weekly;
    resetNow.reset = now;
    auto otherLabel = weekly;
    otherLabel.window = "Monthly";
    // A reset 18,001 s away puts the start of an 18,000 s window 1 s after now.
    const auto notStarted = row(-10, 50, 5 * 3'600 + 1, "5 hours");
    for (const auto& none : { unconfirmed, resetNow, otherLabel, notStarted })
        EXPECT_FALSE(QuotaAnalysis::paceDifference(none, now)) << none.window;
}

} // namespace
} // namespace tallyvane
