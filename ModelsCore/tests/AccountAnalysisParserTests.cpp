/*
 * Checks how account replies from Codex and Claude are parsed, which ones are refused and with
 * what detail, and that the resulting records survive JSON. Small builders make replies as JSON
 * values, the tests dump them to text, and the parser gets that text with one fixed fetch time.
 * Refusals pass through a helper that turns the thrown MeterError into its detail, or "no error",
 * so accepted and refused input compare the same way. Many limits are tested in pairs, with the
 * last accepted value next to the first refused one.
 */
#include "ModelsCore/AccountAnalysisParser.h"

#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "MeterCore/Calendar.h"
#include "MeterCore/Dates.h"
#include "MeterCore/MeterError.h"

namespace tallyvane {
namespace {

using nlohmann::json;
namespace parser = AccountAnalysisParser;

// Future dates are judged against this midnight: the tests accept a bucket for 2024-05-02 and
// refuse one for 2024-05-03.
const Date kFetched = *Dates::parse("2024-05-01T00:00:00Z");

// The detail of the MeterError that `call` throws, or "no error".
template <class Call> std::string refusal(Call call)
{
    try {
        // Only MeterError is caught, so an exception of another type escapes and fails the test.
        call();
    } catch (const MeterError& error) {
        EXPECT_EQ(error.kind(), MeterError::Kind::invalid);
        return error.payload();
    }
    return "no error";
}

std::string codexRefusal(const json& reply)
{
    return refusal([&] { parser::codexActivity(reply.dump(), kFetched); });
}

// Both arguments are json rather than string and integer, so a test can pass a wrong type, such as
// the number 20240101 for a date.
json day(const json& startDate, const json& tokens)
{
    return { { "startDate", startDate }, { "tokens", tokens } };
}

TEST(AccountAnalysisParser, DayKeysAreRealUtcDays)
{
    EXPECT_EQ(parser::dayDate("2024-12-31"), *Dates::parse("2024-12-31T00:00:00Z"));
    EXPECT_EQ(parser::dayDate("2024-02-29"), *Dates::parse("2024-02-29T00:00:00Z"));
    // In order: a day February lacks, a leap day in a common year, a one-digit month, a trailing
    // time, year zero, month 13, full-width digits and no text. A parser that rolled dates over or
    // skipped the rest of the text would accept some of them.
    for (const char* bad : { "2024-02-30", "2023-02-29", "2024-2-03", "2024-02-03T00:00", "0000-01-01", "2024-13-01",
             "２０２４-01-01", "" })
        EXPECT_FALSE(parser::dayDate(bad)) << bad;
}

TEST(AccountAnalysisParser, ReadsCodexDailyActivityOldestFirst)
{
    // The lifetime count is 2^53 - 1, the top of the range in which a double holds every integer
    // exactly. The buckets are deliberately out of order, and 7.0 shows that a whole number
    // written as a float is accepted.
    const json reply = { { "summary", { { "lifetimeTokens", 9'007'199'254'740'991 }, { "peakDailyTokens", 5 } } },
        { "dailyUsageBuckets", { day("2024-05-02", 0), day("2024-04-30", 12), day("2024-03-01", 7.0) } } };
    const auto activity = parser::codexActivity(reply.dump(), kFetched);
    EXPECT_EQ(activity.fetchedAt, kFetched);
    ASSERT_TRUE(activity.days);
    EXPECT_EQ(*activity.days,
        (std::vector<ReportedTokenDay> { { "2024-03-01", 7 }, { "2024-04-30", 12 }, { "2024-05-02", 0 } }));
    EXPECT_EQ(activity.lifetimeTokens, 9'007'199'254'740'991);
}

TEST(AccountAnalysisParser, CodexActivityWithoutDaysOrLifetime)
{
    auto activity = parser::codexActivity(R"({"summary":{}})", kFetched);
    EXPECT_FALSE(activity.days);
    EXPECT_FALSE(activity.lifetimeTokens);
    // An explicit null gives no day list, while the empty array below gives a list with no days;
    // callers can tell the two apart.
    activity = parser::codexActivity(R"({"dailyUsageBuckets":null})", kFetched);
    EXPECT_FALSE(activity.days);
    activity = parser::codexActivity(R"({"dailyUsageBuckets":[]})", kFetched);
    EXPECT_EQ(activity.days, std::vector<ReportedTokenDay> {});
    // An unusable lifetime count is dropped and the reply still accepted, unlike a bad token count
    // in a bucket, which refuses the whole reply.
    for (const char* loose : { R"({"summary":{"lifetimeTokens":2.5}})", R"({"summary":"text"})",
             R"({"summary":{"lifetimeTokens":-1}})", R"({"summary":{"lifetimeTokens":null}})" })
        EXPECT_FALSE(parser::codexActivity(loose, kFetched).lifetimeTokens) << loose;
}

TEST(AccountAnalysisParser, RefusesCodexActivityThatBreaksARule)
{
    // These 2,001 rows all repeat one date, which alone would be a "Codex token bucket" refusal.
    // The expected "Codex daily activity" therefore also shows that the row count is checked
    // before the rows.
    json many = json::array();
    for (int i = 0; i < 2'001; ++i)
        many.push_back(day("2024-01-01", 1));
    // The largest accepted list needs 2,000 different dates, because duplicates are refused.
    // Counting from 2018-01-01 it ends on 2023-06-23, well before the fetch time.
    json most = json::array();
    for (int i = 0; i < 2'000; ++i) {
        const auto local = Calendar::utc().local(*Dates::parse("2018-01-01T00:00:00Z") + Seconds(86'400.0 * i));
        most.push_back(day(fmt::format("{:04}-{:02}-{:02}", local.year, local.month, local.day), i));
    }
    EXPECT_EQ(parser::codexActivity(json { { "dailyUsageBuckets", most } }.dump(), kFetched).days->size(), 2'000u);

    // Each reply is paired with its expected detail: a wrong list shape or a row that is no object
    // gives "Codex daily activity", a bad field inside a row "Codex token bucket". The count
    // 9'007'199'254'740'992 is one more than the largest accepted above.
    const std::vector<std::pair<json, std::string>> cases {
        { json::object(), "Codex activity schema" },
        { { { "dailyUsageBuckets", many } }, "Codex daily activity" },
        { { { "dailyUsageBuckets", { day("2024-01-01", 1), 3 } } }, "Codex daily activity" },
        { { { "dailyUsageBuckets", "none" } }, "Codex daily activity" },
        { { { "dailyUsageBuckets", { day("2024-01-01", 1.5) } } }, "Codex token bucket" },
        { { { "dailyUsageBuckets", { day("2024-01-01", -1) } } }, "Codex token bucket" },
        { { { "dailyUsageBuckets", { day("2024-01-01", true) } } }, "Codex token bucket" },
        { { { "dailyUsageBuckets", { day("2024-01-01", "12") } } }, "Codex token bucket" },
        { { { "dailyUsageBuckets", { day("2024-01-01", 9'007'199'254'740'992) } } }, "Codex token bucket" },
        { { { "dailyUsageBuckets", { { { "startDate", "2024-01-01" } } } } }, "Codex token bucket" },
        { { { "dailyUsageBuckets", { day("2024-01-01", 1), day("2024-01-01", 2) } } }, "Codex token bucket" },
        { { { "dailyUsageBuckets", { day("2024-02-30", 1) } } }, "Codex token bucket" },
        { { { "dailyUsageBuckets", { day("2024-05-03", 1) } } }, "Codex token bucket" },
        { { { "dailyUsageBuckets", { day(20240101, 1) } } }, "Codex token bucket" },
    };
    for (const auto& [reply, detail] : cases)
        EXPECT_EQ(codexRefusal(reply), detail) << reply.dump().substr(0, 120);
}

TEST(AccountAnalysisParser, RefusesOversizedOrNonObjectReplies)
{
    // The object is 14 bytes long and is accepted on its own, and trailing spaces are valid JSON,
    // so only the size can cause this refusal.
    const std::string padded = R"({"summary":{}})" + std::string(2'000'001 - 14, ' ');
    ASSERT_EQ(padded.size(), 2'000'001u);
    EXPECT_EQ(refusal([&] { parser::codexActivity(padded, kFetched); }), "account analysis");
    EXPECT_EQ(refusal([&] { parser::codexActivity("[]", kFetched); }), "account analysis");
    EXPECT_EQ(refusal([&] { parser::codexAllowanceDetails("3", kFetched); }), "account analysis");
}

TEST(AccountAnalysisParser, CodexAllowanceDetailsPreferTheCodexLimit)
{
    const json both
        = { { "rateLimitsByLimitId", { { "codex", { { "planType", "pro" } } }, { "other", json::object() } } },
              { "rateLimits", { { "planType", "plus" }, { "rateLimitReachedType", "primary" } } },
              { "rateLimitResetCredits", { { "availableCount", 3.0 } } } };
    auto details = parser::codexAllowanceDetails(both.dump(), kFetched);
    EXPECT_EQ(details.plan, "pro");
    // The "codex" entry is used as a whole: its absent reached limit is not filled in from the
    // general "rateLimits", which does have one.
    EXPECT_FALSE(details.reachedLimit);
    EXPECT_EQ(details.availableResets, 3);

    // Without a "codex" entry the general limits are used, not the "other" entry. A reset count of
    // 3.5 is dropped rather than rounded.
    const json fallback = { { "rateLimitsByLimitId", { { "other", json::object() } } },
        { "rateLimits", { { "planType", "plus" }, { "rateLimitReachedType", "primary" } } },
        { "rateLimitResetCredits", { { "availableCount", 3.5 } } } };
    details = parser::codexAllowanceDetails(fallback.dump(), kFetched);
    EXPECT_EQ(details.plan, "plus");
    EXPECT_EQ(details.reachedLimit, "primary");
    EXPECT_FALSE(details.availableResets);
    EXPECT_EQ(parser::codexAllowanceDetails("{}", kFetched), (CodexAllowanceDetails { kFetched, {}, {}, {} }));
}

// The default times span five days and end twelve hours before kFetched, so a test that leaves
// them alone exercises only its rows.
json breakdown(const json& rows, const std::string& asOf = "2024-04-30T12:00:00Z",
    const std::string& started = "2024-04-25T12:00:00Z")
{
    return { { "seven_day_breakdown", { { "as_of", asOf }, { "window_started_at", started }, { "rows", rows } } },
        { "spend", json::object() } };
}

json share(const std::string& key, const std::string& name, const json& percent)
{
    return { { "key", key }, { "display_name", name }, { "percent", percent } };
}

std::string claudeRefusal(const json& document)
{
    return refusal([&] { parser::claudeProductActivity(document.dump(), true, kFetched); });
}

TEST(AccountAnalysisParser, ReadsClaudeProductSharesLargestFirst)
{
    const auto activity = parser::claudeProductActivity(
        breakdown({ share("chat", "Chat", 20), share("code", "Claude Code", 50), share("cowork", "Cowork", 30) })
            .dump(),
        true, kFetched);
    ASSERT_TRUE(activity);
    EXPECT_EQ(activity->asOf, *Dates::parse("2024-04-30T12:00:00Z"));
    EXPECT_TRUE(activity->serverConfirmed);
    ASSERT_EQ(activity->shares.size(), 3u);
    EXPECT_EQ(activity->shares[0].id, "code");
    EXPECT_EQ(activity->shares[1].percent, 30);
    EXPECT_EQ(activity->shares[2].name, "Chat");

    EXPECT_FALSE(parser::claudeProductActivity(R"({"spend":{}})", true, kFetched));
    EXPECT_FALSE(parser::claudeProductActivity(R"({"seven_day_breakdown":null})", true, kFetched));
    // A breakdown without rows is accepted as an empty list, so the rule that shares add up to
    // about 100 does not apply to it.
    EXPECT_EQ(parser::claudeProductActivity(breakdown(json::array()).dump(), false, kFetched)->shares.size(), 0u);
}

TEST(AccountAnalysisParser, ClaudeBreakdownTimesAndTotals)
{
    const json rows = json::array({ share("a", "A", 100) });
    // The end time may lie up to five minutes after the fetch; one second more is refused. The
    // start moves along with it, keeping the span at seven days so that only the end time is
    // tested.
    EXPECT_EQ(claudeRefusal(breakdown(rows, "2024-05-01T00:05:00Z", "2024-04-24T00:05:00Z")), "no error");
    EXPECT_EQ(
        claudeRefusal(breakdown(rows, "2024-05-01T00:05:01Z", "2024-04-24T00:05:01Z")), "Claude weekly breakdown");
    // A span of exactly eight days passes, here with fractional seconds in both times, and one
    // second longer is refused.
    EXPECT_EQ(claudeRefusal(breakdown(rows, "2024-04-30T00:00:00.5Z", "2024-04-22T00:00:00.5Z")), "no error");
    EXPECT_EQ(
        claudeRefusal(breakdown(rows, "2024-04-30T00:00:01Z", "2024-04-22T00:00:00Z")), "Claude weekly breakdown");
    EXPECT_EQ(
        claudeRefusal(breakdown(rows, "2024-04-30T00:00:00Z", "2024-04-30T00:00:01Z")), "Claude weekly breakdown");
    EXPECT_EQ(claudeRefusal(breakdown(rows, "yesterday")), "Claude weekly breakdown");
    EXPECT_EQ(claudeRefusal({ { "seven_day_breakdown", 3 } }), "Claude weekly breakdown");

    json many = json::array();
    for (int i = 0; i < 33; ++i)
        many.push_back(share("k" + std::to_string(i), "K", 0));
    EXPECT_EQ(claudeRefusal(breakdown(many)), "Claude weekly breakdown");
    // Removing one of the 33 rows reaches the accepted maximum of 32. Their percents add up to 0,
    // which is also exempt from the total rule.
    many.erase(many.begin());
    EXPECT_EQ(claudeRefusal(breakdown(many)), "no error") << "32 rows of zero percent";

    // Each total is split over two equal rows, 98 as 49 + 49. The limits themselves pass, and a
    // tenth beyond either one is refused.
    for (const double total : { 98.0, 102.0 })
        EXPECT_EQ(claudeRefusal(breakdown({ share("a", "A", total / 2), share("b", "B", total / 2) })), "no error");
    for (const double total : { 97.9, 102.1 })
        EXPECT_EQ(claudeRefusal(breakdown({ share("a", "A", total / 2), share("b", "B", total / 2) })),
            "Claude product share total");
}

TEST(AccountAnalysisParser, RefusesABadProductShare)
{
    // Each row breaks a single rule: a space in the key, a key of 81 characters, an empty name, a
    // name of 81, more than 100 percent, a boolean percent and a key outside ASCII.
    const std::vector<json> bad { share("has space", "A", 100), share(std::string(81, 'k'), "A", 100),
        share("a", "", 100), share("a", std::string(81, 'n'), 100), share("a", "A", 100.5), share("a", "A", true),
        share("é", "A", 100) };
    // json::array makes the list explicit, since braces around a single json value can be taken as
    // a copy of that value.
    for (const auto& row : bad)
        EXPECT_EQ(claudeRefusal(breakdown(json::array({ row }))), "Claude product share") << row.dump();
    // The shares add up to 100 and each row is valid alone, so only the repeated key can be
    // refused.
    EXPECT_EQ(claudeRefusal(breakdown({ share("a", "A", 50), share("a", "B", 50) })), "Claude product share");
    // Eighty characters a reader sees, though far more bytes.
    std::string accented;
    // Each round adds an "e" and a combining accent, three bytes shown as one character. The name
    // has 240 bytes and 160 code points, so counting either would exceed the limit of 80.
    for (int i = 0; i < 80; ++i)
        accented += "e\xCC\x81";
    EXPECT_EQ(claudeRefusal(breakdown(json::array({ share(std::string(80, 'k'), accented, 100) }))), "no error");
}

TEST(AccountActivity, RecordsRoundTripThroughJson)
{
    const CodexAccountActivity codex { kFetched, std::vector<ReportedTokenDay> { { "2024-04-30", 12 } }, 99 };
    EXPECT_EQ(json(codex).get<CodexAccountActivity>(), codex);
    const CodexAccountActivity bare { kFetched, std::nullopt, std::nullopt };
    // Only the fetch time is written; absent members are left out rather than stored as null.
    EXPECT_EQ(json(bare).size(), 1u);
    const ClaudeProductActivity claude { kFetched, kFetched, kFetched - Seconds(60), { { "a", "A", 100 } }, true };
    EXPECT_EQ(json(claude).get<ClaudeProductActivity>(), claude);
    const CodexAllowanceDetails details { kFetched, 2, "pro", std::nullopt };
    EXPECT_EQ(json(details).get<CodexAllowanceDetails>(), details);
}

} // namespace
} // namespace tallyvane
