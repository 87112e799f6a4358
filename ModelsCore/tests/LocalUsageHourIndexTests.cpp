/*
 * Tests LocalUsageHourIndex mainly by comparing it with the LocalUsageLedger it is built from:
 * both get the same queries and must give the same answers. Ledgers are filled at random from a
 * fixed seed, and the queries use random ranges and several time zones. Two further tests use
 * small handmade ledgers. One clears the ledger's buckets and sessions after the index is built to
 * show that the index owns its data; the other follows texts with control characters through the
 * index's answers.
 */
#include "ModelsCore/LocalUsageHourIndex.h"

#include <map>
#include <random>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "ModelsCore/LocalUsageLineParser.h"

namespace tallyvane {
namespace {

// Around the European spring change (2026-03-29) so that local days of 23 hours are met.
const Date kIndexOrigin = Calendar::utc().instant(2026, 3, 10);

// Takes fractions and negative values, so an instant can fall within an hour or before the origin.
Date atHour(double hours)
{
    return kIndexOrigin + Seconds(hours * 3600.0);
}

// A ledger of `count` buckets over 40 days, drawn from small pools of texts so that groups and
// sessions repeat; some sessions have buckets but no record, as after a prune.
LocalUsageLedger randomLedger(std::mt19937& random, int count)
{
    LocalUsageLedger ledger(LocalUsageTool::claude);
    // Both ends are included, so there are 961 possible hours, from the origin up to the first
    // hour of day 41.
    std::uniform_int_distribution<int> hour(0, 40 * 24);
    std::uniform_int_distribution<int> pick(0, 11);
    std::uniform_int_distribution<std::int64_t> tokens(0, 50'000);
    for (int n = 0; n < count; ++n) {
        const auto bucketHour = hourNumber(atHour(hour(random)));
        const auto project = fmt::format("project-{}", pick(random) % 7);
        const auto model = fmt::format("model-{}", pick(random) % 4);
        // The number shifts by 12 with each block of 200 hours, so a session's buckets cluster in
        // time instead of spreading over the whole ledger. Ranges that start late then leave some
        // sessions out entirely.
        const auto session = fmt::format("session-{}", pick(random) + 12 * (bucketHour / 200 % 5));
        const std::int64_t cached = tokens(random);
        const std::int64_t fresh = tokens(random);
        const std::int64_t output = tokens(random) / 10;
        // Drawing the same hour, project, model and session again replaces the bucket, so count is
        // only an upper limit on the ledger's size. The total is the sum of the three parts, which
        // keeps each bucket consistent.
        ledger.buckets[LocalUsageLedger::bucketKey(bucketHour, project, model, session)]
            = { bucketHour, project, model, session, cached + fresh + output, cached, fresh, output, 1 + pick(random) };
        // One draw in twelve adds no record. The turns, tokens and models given here do not match
        // the buckets, so an index that copied them instead of recounting would differ from the
        // ledger.
        if (pick(random) != 0 && !ledger.sessions.contains(session))
            ledger.sessions[session]
                = { session, project, pick(random) % 2 ? std::optional<std::string>("main") : std::nullopt, atHour(0),
                      atHour(1), 99, 99, { { "stale", 1 } } };
    }
    // The later sample is recorded first, so sortedRates cannot get by with the order of
    // recording.
    ledger.recordRate({ atHour(30), 12, atHour(35), 300 });
    ledger.recordRate({ atHour(3), 40, atHour(6), 300 });
    return ledger;
}

TEST(LocalUsageHourIndex, AnswersEveryQueryAsTheLedgerDoes)
{
    // The zones cover whole-hour and half-hour offsets; Lord Howe also shifts its clocks by only
    // half an hour, and does so within these 40 days.
    const std::vector<Calendar> calendars { Calendar::utc(), *Calendar::named("Europe/Berlin"),
        *Calendar::named("Asia/Kolkata"), *Calendar::named("Australia/Lord_Howe") };
    // The fixed seed makes a failure repeatable with the same standard library.
    std::mt19937 random(20261213);
    // Ranges start anywhere in an hour, also before and after all data.
    std::uniform_real_distribution<double> instant(-48, 42 * 24);
    for (const int count : { 0, 1, 40, 3'000 }) {
        const auto ledger = randomLedger(random, count);
        const LocalUsageHourIndex index(ledger);
        ASSERT_EQ(index.bucketCount(), ledger.buckets.size());
        EXPECT_EQ(index.firstActivity(), ledger.firstActivity());
        EXPECT_EQ(index.sortedRates(), ledger.sortedRates());
        for (int round = 0; round < 12; ++round) {
            // The two ends are drawn independently, so to often lies before from, and the index
            // has to agree with the ledger on such ranges too.
            const Date from = atHour(instant(random));
            const Date to = atHour(instant(random));
            SCOPED_TRACE(fmt::format("{} buckets, from {} to {}", count, unixSeconds(from), unixSeconds(to)));
            EXPECT_EQ(index.totalTokens(from, to), ledger.totalTokens(from, to));
            EXPECT_EQ(index.totalTokens(from), ledger.totalTokens(from));
            for (const auto field :
                { &LocalUsageBucket::project, &LocalUsageBucket::model, &LocalUsageBucket::session })
                EXPECT_EQ(index.groupedBuckets(from, field), ledger.groupedBuckets(from, field));
            EXPECT_EQ(index.tokenMix(from), ledger.tokenMix(from));
            EXPECT_EQ(index.sessionsActive(from), ledger.sessionsActive(from));
            for (const auto& calendar : calendars) {
                EXPECT_EQ(index.dailyTotals(from, calendar), ledger.dailyTotals(from, calendar)) << calendar.zoneName();
                EXPECT_EQ(index.weekdayHourGrid(from, calendar), ledger.weekdayHourGrid(from, calendar))
                    << calendar.zoneName();
            }

            // The ledger's own walk gives the expected length of the index's range. The range must
            // be in ascending hour order, where several entries may share an hour.
            std::int64_t visited = 0;
            ledger.forEachBucket(from, to, [&](const LocalUsageBucket&) { ++visited; });
            const auto [first, last] = index.entries(from, to);
            EXPECT_EQ(last - first, visited);
            EXPECT_TRUE(std::is_sorted(first, last, [](const auto& a, const auto& b) { return a.hour < b.hour; }));
        }
    }
}

TEST(LocalUsageHourIndex, KeepsTheTextsAndSessionRecordsOfItsEntries)
{
    LocalUsageLedger ledger(LocalUsageTool::codex);
    const auto hour = hourNumber(atHour(5));
    ledger.buckets[LocalUsageLedger::bucketKey(hour, "p", "m", "kept")] = { hour, "p", "m", "kept", 10, 0, 10, 0, 1 };
    ledger.buckets[LocalUsageLedger::bucketKey(hour, "p", "m", "gone")] = { hour, "p", "m", "gone", 5, 0, 5, 0, 1 };
    ledger.sessions["kept"] = { "kept", "p", std::nullopt, atHour(5), atHour(6), 1, 10, {} };
    ledger.scannedAt = atHour(7);

    const LocalUsageHourIndex index(ledger);
    // From here on, an index that still pointed into the ledger would read destroyed entries.
    ledger.buckets.clear(); // the index keeps its own copy of everything it answers from
    ledger.sessions.clear();
    EXPECT_EQ(index.scannedAt(), atHour(7));
    EXPECT_EQ(index.tool(), LocalUsageTool::codex);
    const auto [first, last] = index.entries(atHour(0));
    ASSERT_EQ(last - first, 2);
    // Entries refer to their texts indirectly, so each is looked up through the index. Both
    // sessions keep their names, but only one has a record.
    for (const auto* entry = first; entry != last; ++entry) {
        EXPECT_EQ(index.projectName(entry->project), "p");
        EXPECT_EQ(index.modelName(entry->model), "m");
        EXPECT_EQ(index.hasSessionRecord(entry->session), index.sessionName(entry->session) == "kept");
    }
    // The bucket without a session record still counts, 10 + 5 = 15, while only the recorded
    // session is listed as active.
    EXPECT_EQ(index.totalTokens(atHour(0)), 15);
    EXPECT_EQ(index.sessionsActive(atHour(0)).size(), 1u);
}

// The logs are other programs' files: a folder, a model or a branch may be named with a line feed,
// an escape sequence or a mark that reverses the text after it. Every text the index hands out to
// be shown is on one line with those visible, the way process names are shown.
TEST(LocalUsageHourIndex, HandsOutTheLogsTextsOnOneLineWithTheirControlsVisible)
{
    const std::string project = projectName("/home/u/first\nsecond\x1B[31m\xE2\x80\xAEtxt.exe");
    // Control characters that have a Unicode picture symbol are shown as that symbol; the
    // text-reversing mark and U+009B are written out as code points instead.
    const std::string shownProject = "first\xE2\x90\x8Asecond\xE2\x90\x9B[31m<U+202E>txt.exe";
    const std::string model = "gpt\r\x7F\xC2\x9B";
    const std::string shownModel = "gpt\xE2\x90\x8D\xE2\x90\xA1<U+009B>";
    LocalUsageLedger ledger(LocalUsageTool::codex);
    const auto hour = hourNumber(atHour(5));
    // The session id holds a line feed as well, here and as the key of its record below, so the
    // two match only if the index compares ids unaltered.
    ledger.buckets[LocalUsageLedger::bucketKey(hour, project, model, "s\n1")]
        = { hour, project, model, "s\n1", 10, 4, 5, 1, 1 };
    ledger.sessions["s\n1"] = { "s\n1", project, "fix\x1B]8;;x\x07", atHour(5), atHour(6), 1, 10, { { model, 10 } } };

    const LocalUsageHourIndex index(ledger);
    const auto [entry, end] = index.entries(atHour(0));
    ASSERT_EQ(end - entry, 1);
    EXPECT_EQ(index.projectName(entry->project), shownProject);
    EXPECT_EQ(index.modelName(entry->model), shownModel);
    EXPECT_TRUE(index.hasSessionRecord(entry->session)) << "the session is still found by its own name";
    using Grouped = std::vector<std::pair<std::string, std::int64_t>>;
    EXPECT_EQ(index.groupedBuckets(atHour(0), &LocalUsageBucket::project), (Grouped { { shownProject, 10 } }));
    EXPECT_EQ(index.groupedBuckets(atHour(0), &LocalUsageBucket::model), (Grouped { { shownModel, 10 } }));
    const auto sessions = index.sessionsActive(atHour(0));
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].project, shownProject);
    EXPECT_EQ(sessions[0].branch, "fix\xE2\x90\x9B]8;;x\xE2\x90\x87");
    // Model names are map keys here, and they have to be in the shown form as well.
    EXPECT_EQ(sessions[0].models, (std::map<std::string, std::int64_t> { { shownModel, 10 } }));
}

} // namespace
} // namespace tallyvane
