/*
 * Tests LocalUsageLedger, which keeps token counts in hourly buckets next to session records, rate
 * samples, file cursors and seen message keys. Tests fill a ledger through its public members or
 * recordRate, then query it, prune it or pass it through JSON and ledgerFromJson. Queries select
 * buckets by whole hours and recount from them, so the expected sums can be worked out by hand
 * from the addBucket calls. The JSON tests cover both sides: what must survive a round trip
 * unchanged, and which documents must be refused.
 */
#include "ModelsCore/LocalUsageLedger.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tallyvane {
namespace {

// 2026-12-07 is a Monday; every time below is UTC unless a calendar says otherwise.
Date utc(int day, int hour, int minute = 0, int second = 0)
{
    return Calendar::utc().instant(2026, 12, day, hour, minute, second);
}

// Splits the tokens into half cached, a quarter fresh and the rest output, so the parts add up
// despite integer division: 10 gives 5, 2 and 3. Each bucket has one turn. A second call with the
// same hour and texts replaces the first, so tests that need two buckets in one hour vary a text.
void addBucket(LocalUsageLedger& ledger, Date start, std::int64_t tokens, const std::string& project = "a",
    const std::string& model = "m", const std::string& session = "s")
{
    LocalUsageBucket bucket { hourNumber(start), project, model, session, tokens, tokens / 2, tokens / 4,
        tokens - tokens / 2 - tokens / 4, 1 };
    ledger.buckets[LocalUsageLedger::bucketKey(bucket.hour, project, model, session)] = bucket;
}

// Gives hours of the day without the date, so it suits only data from a single day. Sorting frees
// the tests from the order in which the ledger visits its buckets.
std::vector<int> hoursOf(const LocalUsageLedger& ledger, Date from, std::optional<Date> to = std::nullopt)
{
    std::vector<int> hours;
    ledger.forEachBucket(
        from, to, [&](const LocalUsageBucket& bucket) { hours.push_back(Calendar::utc().hour(bucket.start())); });
    std::sort(hours.begin(), hours.end());
    return hours;
}

TEST(LocalUsageLedger, SelectsWholeHoursAtBothEnds)
{
    LocalUsageLedger ledger(LocalUsageTool::claude);
    for (int hour = 9; hour <= 13; ++hour)
        addBucket(ledger, utc(7, hour), 10);
    // A start of 10:59:59 still takes in all of hour 10, and an end at exactly 12:00 takes in all
    // of hour 12. That makes three buckets of 10, hence the total of 30 below.
    EXPECT_EQ(hoursOf(ledger, utc(7, 10, 59, 59), utc(7, 12)), (std::vector<int> { 10, 11, 12 }));
    EXPECT_EQ(hoursOf(ledger, utc(7, 12, 30)), (std::vector<int> { 12, 13 }));
    EXPECT_EQ(ledger.totalTokens(utc(7, 10, 59, 59), utc(7, 12)), 30);
    EXPECT_EQ(ledger.totalTokens(utc(8, 0)), 0);
}

TEST(LocalUsageLedger, EmptyLedgerQueriesGiveZeros)
{
    const LocalUsageLedger ledger(LocalUsageTool::codex);
    EXPECT_TRUE(ledger.isEmpty());
    EXPECT_EQ(ledger.totalTokens(utc(1, 0)), 0);
    EXPECT_TRUE(ledger.groupedBuckets(utc(1, 0), &LocalUsageBucket::project).empty());
    EXPECT_TRUE(ledger.sessionsActive(utc(1, 0)).empty());
    EXPECT_EQ(ledger.tokenMix(utc(1, 0)), LocalTokenMix {});
    EXPECT_EQ(ledger.weekdayHourGrid(utc(1, 0), Calendar::utc()), WeekdayHourGrid {});
    // No activity is reported as an absent value, not as some earliest date.
    EXPECT_FALSE(ledger.firstActivity());
}

TEST(LocalUsageLedger, KeepsOneRateSamplePerTimeHourAndResetHourPreferringTheLatest)
{
    LocalUsageLedger ledger(LocalUsageTool::codex);
    // The first three samples share time hour 10 and reset hour 15, so one is kept: the one taken
    // at 10:50 with 20 used. The one from 10:40 is recorded after it and has a higher figure but
    // does not replace it. The fourth resets in hour 16 and so has a place of its own.
    ledger.recordRate({ utc(7, 10, 20), 10, utc(7, 15, 10), 300 });
    ledger.recordRate({ utc(7, 10, 50), 20, utc(7, 15, 40), 300 });
    ledger.recordRate({ utc(7, 10, 40), 30, utc(7, 15, 30), 300 });
    ledger.recordRate({ utc(7, 10, 55), 40, utc(7, 16, 5), 300 });
    const auto rates = ledger.sortedRates();
    ASSERT_EQ(rates.size(), 2u);
    EXPECT_EQ(rates[0].used, 20);
    EXPECT_EQ(rates[1].used, 40);
}

TEST(LocalUsageLedger, PruneKeepsTheCutoffHourAndEverythingAtTheCutoff)
{
    LocalUsageLedger ledger(LocalUsageTool::claude);
    const Date now = utc(10, 12, 30);
    const Date cutoff = now - Seconds(LocalUsageLedger::kRetentionSeconds);
    // Buckets are pruned by hour, so this one stays although it starts before the cutoff.
    // Sessions, by their last activity, and rates are judged by the exact instant, where a single
    // second decides.
    addBucket(ledger, cutoff - Seconds(1200), 1, "a"); // same hour, earlier in it
    addBucket(ledger, cutoff - Seconds(3600), 1, "b");
    ledger.sessions["kept"] = { "kept", "a", std::nullopt, cutoff - Seconds(99), cutoff, 1, 1, {} };
    ledger.sessions["gone"] = { "gone", "a", std::nullopt, cutoff - Seconds(99), cutoff - Seconds(1), 1, 1, {} };
    ledger.recordRate({ cutoff, 1, now, 300 });
    // The later reset hour gives this sample its own place. With the reset of the sample above,
    // both would compete for one place and the count after pruning would prove nothing.
    ledger.recordRate({ cutoff - Seconds(1), 1, now + Seconds(7200), 300 });
    ledger.files["f"].offset = 5;
    ledger.seenMessages["recent|r"] = hourNumber(cutoff);
    ledger.seenMessages["old|r"] = hourNumber(cutoff) - 1;

    ledger.prune(now);
    EXPECT_EQ(ledger.buckets.size(), 1u);
    EXPECT_EQ(ledger.buckets.begin()->second.project, "a");
    EXPECT_TRUE(ledger.sessions.contains("kept"));
    EXPECT_FALSE(ledger.sessions.contains("gone"));
    ASSERT_EQ(ledger.rates.size(), 1u);
    EXPECT_EQ(ledger.rates.begin()->second.time, cutoff);
    // A file cursor is kept although it has no time to judge it by.
    EXPECT_EQ(ledger.files.size(), 1u);
    EXPECT_EQ(ledger.seenMessages.size(), 1u);
    EXPECT_TRUE(ledger.seenMessages.contains("recent|r"));
}

TEST(LocalUsageLedger, ActiveSessionsAreRecountedOverTheSelectedBuckets)
{
    LocalUsageLedger ledger(LocalUsageTool::claude);
    addBucket(ledger, utc(1, 10), 1'000, "a", "old-model", "s");
    addBucket(ledger, utc(9, 10), 300, "a", "m1", "s");
    addBucket(ledger, utc(9, 11), 200, "a", "m2", "s");
    addBucket(ledger, utc(9, 11), 50, "a", "m1", "t");
    addBucket(ledger, utc(9, 12), 70, "a", "m1", "pruned-session");
    ledger.sessions["s"] = { "s", "a", "main", utc(1, 10), utc(9, 11), 3, 1'500, { { "old-model", 1'000 } } };
    ledger.sessions["t"] = { "t", "a", std::nullopt, utc(9, 11), utc(9, 11), 1, 50, {} };

    // The range leaves out the bucket of day 1, so session s has 300 + 200 = 500 tokens in 2 turns
    // and no old-model, whatever its record says. Start and branch still come from the record,
    // even though the start lies before the range.
    const auto active = ledger.sessionsActive(utc(8, 0));
    ASSERT_EQ(active.size(), 2u);
    EXPECT_EQ(active[0].id, "s");
    EXPECT_EQ(active[0].tokens, 500);
    EXPECT_EQ(active[0].turns, 2);
    EXPECT_EQ(active[0].models, (std::map<std::string, std::int64_t> { { "m1", 300 }, { "m2", 200 } }));
    EXPECT_EQ(active[0].start, utc(1, 10));
    EXPECT_EQ(active[0].branch, "main");
    EXPECT_EQ(active[1].id, "t");
    // 500 + 50 + 70 = 620, the last part from the session without a record.
    EXPECT_EQ(ledger.totalTokens(utc(8, 0)), 620) << "a bucket without its session still counts";
}

TEST(LocalUsageLedger, GroupsAndMixesTheSelectedBuckets)
{
    LocalUsageLedger ledger(LocalUsageTool::claude);
    addBucket(ledger, utc(9, 10), 100, "a");
    addBucket(ledger, utc(9, 11), 200, "a");
    addBucket(ledger, utc(9, 11), 200, "b");
    addBucket(ledger, utc(1, 11), 999, "b");
    addBucket(ledger, utc(9, 12), 200, "ab");
    // The 999 tokens of day 1 are outside the range, so b ties with ab at 200.
    const auto byProject = ledger.groupedBuckets(utc(8, 0), &LocalUsageBucket::project);
    EXPECT_EQ(
        byProject, (std::vector<std::pair<std::string, std::int64_t>> { { "a", 300 }, { "ab", 200 }, { "b", 200 } }))
        << "equal tokens in text order";
    const auto mix = ledger.tokenMix(utc(8, 0));
    EXPECT_EQ(mix.total(), 700);
    // Half of each selected bucket is cached.
    EXPECT_EQ(mix.cached, 50 + 100 + 100 + 100);
}

TEST(LocalUsageLedger, DaysAndWeekdayHoursFollowTheGivenCalendar)
{
    const auto kolkata = *Calendar::named("Asia/Kolkata"); // +05:30
    LocalUsageLedger ledger(LocalUsageTool::claude);
    addBucket(ledger, utc(7, 10), 5, "a"); // Monday 15:30 local: counts at 15
    addBucket(ledger, utc(7, 10), 4, "b"); // the same hour again
    addBucket(ledger, utc(6, 18), 7, "a"); // Sunday 23:30 local
    addBucket(ledger, utc(6, 19), 11, "a"); // Monday 00:30 local
    // Row 0 is Monday and row 6 Sunday, in local time. An hour of UTC that straddles two local
    // hours is counted whole in the one where it starts.
    const auto grid = ledger.weekdayHourGrid(utc(1, 0), kolkata);
    EXPECT_EQ(grid[0][15], 9);
    EXPECT_EQ(grid[6][23], 7);
    EXPECT_EQ(grid[0][0], 11);

    // The last two lie on different UTC days but on one local day.
    const auto days = ledger.dailyTotals(utc(1, 0), kolkata);
    ASSERT_EQ(days.size(), 2u);
    // Days are keyed by the instant of local midnight. Monday adds up to 5 + 4 + 11 = 20.
    EXPECT_EQ(days.at(kolkata.instant(2026, 12, 7)), 20);
    EXPECT_EQ(days.at(kolkata.instant(2026, 12, 6)), 7);
    EXPECT_EQ(ledger.firstActivity(), utc(6, 18));
}

TEST(LocalUsageLedger, RoundTripsThroughJson)
{
    LocalUsageLedger ledger(LocalUsageTool::codex);
    addBucket(ledger, utc(9, 10), 100);
    ledger.sessions["s"] = { "s", "a", "main", utc(9, 10), utc(9, 11, 0, 30), 3, 100, { { "m", 100 } } };
    ledger.sessions["t"] = { "t", "a", std::nullopt, utc(9, 10), utc(9, 10), 1, 1, {} };
    ledger.recordRate({ utc(9, 10, 20), 12.5, utc(9, 15), 300 });
    ledger.files["/x/a.jsonl"] = { 1234, "/w", "gpt-5.5", 999 };
    ledger.files["/x/b.jsonl"] = { 7, std::nullopt, std::nullopt, 0 };
    ledger.seenMessages["m|r"] = 500;
    ledger.scannedAt = utc(9, 12);

    const nlohmann::json encoded = ledger;
    EXPECT_FALSE(encoded["files"]["/x/b.jsonl"].contains("cwd"));
    EXPECT_FALSE(encoded["sessions"]["t"].contains("branch"));
    EXPECT_TRUE(encoded["seenMessages"].is_array());
    // Going through text, not just the JSON object, also proves that every value survives being
    // written and parsed.
    EXPECT_EQ(ledgerFromJson(nlohmann::json::parse(encoded.dump())), ledger);

    auto noScan = encoded;
    noScan.erase("scannedAt");
    EXPECT_FALSE(ledgerFromJson(noScan).scannedAt);
}

// A cursor the scanner could not have written does not load, and the store sets the file aside: a
// running total of 2^60 would make the next line of its log count the wrong increment.
TEST(LocalUsageLedger, ACursorNoScanCouldWriteDoesNotLoad)
{
    LocalUsageLedger ledger(LocalUsageTool::codex);
    ledger.files["/x/a.jsonl"] = { 1234, "/w", "gpt-5.5", 999 };
    const nlohmann::json good = ledger;
    // The unchanged document has to load first, so that a refusal below can only come from the one
    // member altered.
    ASSERT_NO_THROW(ledgerFromJson(good));
    const struct {
        const char* member;
        double value;
    } cases[] = { { "previousTotal", 1152921504606846976.0 }, { "previousTotal", 1e12 + 1 }, { "previousTotal", -1 },
        { "offset", 1152921504606846976.0 } };
    for (const auto& [member, value] : cases) {
        SCOPED_TRACE(std::string(member) + " " + std::to_string(value));
        auto bad = good;
        // Converted to an integer so that the document is refused for the size or sign of the
        // number, not for its type. The doubles in the table hold these values exactly.
        bad["files"]["/x/a.jsonl"][member] = std::int64_t(value);
        EXPECT_THROW(ledgerFromJson(nlohmann::json::parse(bad.dump())), std::exception);
    }
}

// Names taken from the file system need not be UTF-8, which JSON text cannot hold; every text
// must still save and read back byte for byte.
TEST(LocalUsageLedger, TextsThatAreNotUtf8RoundTripExactly)
{
    // The length is given because the text starts with a NUL, at which a plain C string would end.
    const std::string marker("\0bytes:", 7);
    // Two of these texts begin with the marker themselves. Stored as they are, marker plus c3a9
    // would read back as the two bytes C3 A9, so such texts must be escaped even though they are
    // valid UTF-8.
    for (const std::string& text : { std::string("caf\xE9"), std::string("\xC3"), std::string("\xED\xA0\x80"),
             marker + "c3a9", marker, std::string("\xEF\xBF\xBD ok"), std::string() }) {
        LocalUsageLedger ledger(LocalUsageTool::codex);
        ledger.buckets[text] = { 5, text, text, text, 1, 0, 1, 0, 1 };
        ledger.sessions[text] = { text, text, text, utc(9, 10), utc(9, 11), 1, 1, { { text, 1 } } };
        ledger.files["/logs/" + text + ".jsonl"] = { 10, text, text, 3 };
        ledger.seenMessages[text] = 7;
        const nlohmann::json encoded = ledger;
        std::string dumped;
        // By default dump throws on text that is not UTF-8, so this fails if any member was left
        // unescaped.
        ASSERT_NO_THROW(dumped = encoded.dump()) << testing::PrintToString(text);
        EXPECT_EQ(ledgerFromJson(nlohmann::json::parse(dumped)), ledger) << testing::PrintToString(text);
    }

    // Valid UTF-8 is stored as it is.
    LocalUsageLedger plain(LocalUsageTool::codex);
    plain.files["/logs/café.jsonl"] = { 1, std::nullopt, std::nullopt, 0 };
    EXPECT_TRUE(nlohmann::json(plain)["files"].contains("/logs/café.jsonl"));

    // An escaped text whose digits do not read back fails the ledger as any other broken member.
    for (const std::string& broken : { marker + "c", marker + "zz", marker + "C3" }) {
        auto encoded = nlohmann::json(plain);
        // The cursor's own values are acceptable, which leaves the key as the reason for the
        // refusal.
        encoded["files"][broken] = { { "offset", 1 }, { "previousTotal", 0 } };
        EXPECT_ANY_THROW(ledgerFromJson(encoded)) << testing::PrintToString(broken);
    }
}

TEST(LocalUsageLedger, RefusesADocumentWithAnUnknownToolOrAnIncompleteBucket)
{
    LocalUsageLedger ledger(LocalUsageTool::claude);
    addBucket(ledger, utc(9, 10), 100);
    const nlohmann::json encoded = ledger;

    auto otherTool = encoded;
    otherTool["tool"] = "gemini";
    auto noTurns = encoded;
    // A missing or mistyped member must fail the load rather than be filled in with a default.
    noTurns["buckets"].begin()->erase("turns");
    auto textHour = encoded;
    (*textHour["buckets"].begin())["hour"] = "12";
    for (const auto& broken : { otherTool, noTurns, textHour })
        EXPECT_ANY_THROW(ledgerFromJson(broken)) << broken.dump();
}

TEST(LocalUsageLedger, MessageKeysWrittenWithoutHoursAgeFromTheLastScan)
{
    auto encoded = nlohmann::json(LocalUsageLedger(LocalUsageTool::claude));
    encoded["seenMessages"] = { "a|1", "b|2" };
    // Without this list a key has no hour of its own, and prune needs one to judge its age. The
    // hour of the last scan is used: 12:30 gives hour 12 for both keys.
    encoded.erase("seenMessageHours");
    encoded["scannedAt"] = referenceSeconds(utc(9, 12, 30));
    const auto ledger = ledgerFromJson(encoded);
    EXPECT_EQ(ledger.seenMessages.at("a|1"), hourNumber(utc(9, 12)));
    EXPECT_EQ(ledger.seenMessages.size(), 2u);
}

TEST(LocalUsageTool, NamesAndRawValues)
{
    EXPECT_EQ(rawValue(LocalUsageTool::codex), "codex");
    EXPECT_EQ(displayName(LocalUsageTool::claude), "Claude Code");
    EXPECT_EQ(defaultFolder(LocalUsageTool::claude), "~/.claude/projects");
    EXPECT_EQ(localUsageTool("claude"), LocalUsageTool::claude);
    // The lookup is exact about case, and an unknown name gives no tool.
    EXPECT_FALSE(localUsageTool("Claude"));
    EXPECT_EQ(kLocalUsageTools.front(), LocalUsageTool::codex);
}

TEST(LocalUsageLedger, SumsSaturateInsteadOfWrapping)
{
    // The true sum would be 4 above the largest 64-bit value; signed overflow is undefined in C++,
    // so the result must stop at the maximum.
    EXPECT_EQ(saturatingAdd(std::numeric_limits<std::int64_t>::max() - 1, 5), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(saturatingAdd(40, 2), 42);
}

} // namespace
} // namespace tallyvane
