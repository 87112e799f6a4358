/*
 * Turns raw reply bytes from Codex and Claude into the account-activity structs. Each reader first
 * passes the bytes through one size-limited parse that must yield a JSON object, then picks out
 * fields with small helpers that answer null or none for a missing or wrongly typed value. The
 * caller of a helper decides what none means: codexActivity and claudeProductActivity throw on a
 * bad bucket or share, while codexAllowanceDetails just leaves the field unset. Lists are checked
 * for size, duplicates and range before they are sorted into the order the structs promise.
 */
#include "ModelsCore/AccountAnalysisParser.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <date/date.h>
#include <nlohmann/json.hpp>

#include "MeterCore/Dates.h"
#include "MeterCore/JsonGuard.h"
#include "MeterCore/MeterError.h"

namespace tallyvane::AccountAnalysisParser {

namespace {

using nlohmann::json;

// Up to this value a double holds each whole number exactly, so a count means the same whether it
// arrived as an integer or as a floating-point number.
constexpr double kLargestTokenCount = 9'007'199'254'740'991; // 2^53 - 1
constexpr double kDaySeconds = 86'400;
constexpr double kAsOfLeewaySeconds = 300;
constexpr double kLongestWeekSeconds = 691'200; // 8 days
constexpr std::size_t kMaximumDays = 2'000;
constexpr std::size_t kMaximumShares = 32;
constexpr std::size_t kLongestText = 80;

json readDocument(std::string_view bytes)
{
    // Tested before parsing, so an oversized reply costs no parsing work; exactly 2,000,000 bytes
    // still pass.
    if (bytes.size() > kMaximumReplyBytes)
        throw MeterError::invalid("account analysis");
    json document = parseGuarded(bytes);
    if (!document.is_object())
        throw MeterError::invalid("account analysis");
    return document;
}

// Gives null for a missing key and also when `object` is no object, so lookups can be nested
// without checks between them. A key holding JSON null yields a non-null pointer to that null. The
// pointer refers into the document and is valid only while the document lives unchanged.
const json* member(const json& object, std::string_view key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::optional<std::string> text(const json* value)
{
    if (!value || !value->is_string())
        return std::nullopt;
    return value->get<std::string>();
}

// A JSON number (never a Boolean); the reader yields only finite ones.
std::optional<double> number(const json* value)
{
    if (!value || !value->is_number())
        return std::nullopt;
    return value->get<double>();
}

// Accepts a whole number from 0 to 2^53 - 1 in any of the three forms the JSON reader stores: 12
// and 12.0 both give 12, while -1, 12.5 and "12" give none.
std::optional<std::int64_t> tokenCount(const json* value)
{
    if (!value || !value->is_number())
        return std::nullopt;
    // Has to come before the signed case, because is_number_integer is true for unsigned values
    // too and a huge one would wrap when read as signed.
    if (value->is_number_unsigned()) {
        const auto v = value->get<std::uint64_t>();
        return v <= std::uint64_t(kLargestTokenCount) ? std::optional(std::int64_t(v)) : std::nullopt;
    }
    if (value->is_number_integer()) {
        const auto v = value->get<std::int64_t>();
        return v >= 0 && v <= std::int64_t(kLargestTokenCount) ? std::optional(v) : std::nullopt;
    }
    const double v = value->get<double>();
    // The negated range test also turns away NaN, and it must precede the cast, since converting a
    // double outside the range of int64 is undefined.
    if (!(v >= 0 && v <= kLargestTokenCount) || std::round(v) != v)
        return std::nullopt;
    return std::int64_t(v);
}

// An empty array passes, since all_of holds for an empty range; a null pointer does not.
bool isArrayOfObjects(const json* value)
{
    return value && value->is_array()
        && std::all_of(value->begin(), value->end(), [](const json& element) { return element.is_object(); });
}

bool isProductKey(std::string_view key)
{
    return !key.empty() && key.size() <= kLongestText && std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

// Characters as a reader sees them: code points, with combining marks, variation selectors, skin
// tones and the parts of joined emoji counted with the character they belong to.
std::size_t visibleCharacters(std::string_view utf8)
{
    std::size_t count = 0;
    bool joinNext = false;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // Shifting 0x7F by the length leaves the payload bits of the lead byte: for three bytes
        // the mask is 0x0F, so 0xE2 contributes 2. Each following byte then adds six bits.
        char32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k)
            code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += length;
        const bool extends = (code >= 0x0300 && code <= 0x036F) || (code >= 0xFE00 && code <= 0xFE0F)
            || (code >= 0x1F3FB && code <= 0x1F3FF) || code == 0x200D || (code >= 0xE0020 && code <= 0xE007F);
        // A base emoji with a skin tone counts once because the tone extends it; two emoji linked
        // by U+200D count once because the joiner sets joinNext for the second.
        if (!extends && !joinNext)
            ++count;
        joinNext = code == 0x200D;
    }
    return count;
}

ReportedUsageShare productShare(const json& row, std::set<std::string>& seenKeys)
{
    const auto key = text(member(row, "key"));
    const auto name = text(member(row, "display_name"));
    const auto percent = number(member(row, "percent"));
    // The order matters: the key is recorded in seenKeys only after it has passed the format
    // check, and insert reports a repeated key in the same step. The name limit counts visible
    // characters, not bytes, so 80 accented letters are accepted.
    if (!key || !isProductKey(*key) || !seenKeys.insert(*key).second || !name || name->empty()
        || visibleCharacters(*name) > kLongestText || !percent || !(*percent >= 0 && *percent <= 100))
        throw MeterError::invalid("Claude product share");
    return { *key, *name, *percent };
}

} // namespace

std::optional<Date> dayDate(std::string_view key)
{
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (key.size() != 10 || key[4] != '-' || key[7] != '-')
        return std::nullopt;
    for (const std::size_t i : { 0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u }) {
        if (!digit(key[i]))
            return std::nullopt;
    }
    // Needs the digit check above, as it subtracts '0' without testing.
    const auto field = [&](std::size_t from, std::size_t count) {
        int value = 0;
        for (std::size_t i = from; i < from + count; ++i)
            value = value * 10 + (key[i] - '0');
        return value;
    };
    // Year 0 would be written back as another text, so it is no day.
    const date::year_month_day day { date::year(field(0, 4)), date::month(unsigned(field(5, 2))),
        date::day(unsigned(field(8, 2))) };
    // ok() rejects days the calendar lacks, such as 2023-02-29, before the conversion to sys_days
    // relies on a real date.
    if (!day.ok() || field(0, 4) < 1)
        return std::nullopt;
    const auto days = date::sys_days(day).time_since_epoch().count();
    // Days since 1970-01-01 become seconds: "1970-01-02" is day 1 and gives 86,400.
    return dateFromUnixSeconds(double(days) * kDaySeconds);
}

CodexAccountActivity codexActivity(std::string_view reply, Date fetchedAt)
{
    const json document = readDocument(reply);
    // One of the two keys is enough, even with a null value; a reply with neither is taken for a
    // different schema.
    if (!document.contains("summary") && !document.contains("dailyUsageBuckets"))
        throw MeterError::invalid("Codex activity schema");

    CodexAccountActivity activity { fetchedAt, std::nullopt, std::nullopt };
    const json* buckets = member(document, "dailyUsageBuckets");
    if (buckets && !buckets->is_null()) {
        if (!isArrayOfObjects(buckets) || buckets->size() > kMaximumDays)
            throw MeterError::invalid("Codex daily activity");
        std::vector<ReportedTokenDay> days;
        std::set<std::string> seen;
        for (const json& element : *buckets) {
            const auto key = text(member(element, "startDate"));
            const auto day = key ? dayDate(*key) : std::nullopt;
            const auto tokens = tokenCount(member(element, "tokens"));
            // A day may begin up to 24 hours after the fetch: fetched on 2024-05-10 at 12:00 UTC,
            // 2024-05-11 passes and 2024-05-12 refuses the whole reply. The insert runs only for a
            // valid day, so dereferencing key is sound there.
            if (!day || *day > fetchedAt + Seconds(kDaySeconds) || !seen.insert(*key).second || !tokens)
                throw MeterError::invalid("Codex token bucket");
            days.push_back({ *key, *tokens });
        }
        // Fixed-width, zero-padded keys sort as text in date order, and duplicates were refused
        // above, so no ties arise.
        std::sort(days.begin(), days.end(), [](const auto& a, const auto& b) { return a.dateKey < b.dateKey; });
        activity.days = std::move(days);
    }
    // Unlike a bad bucket, an unusable lifetime figure only leaves the field unset.
    if (const json* summary = member(document, "summary"); summary && summary->is_object())
        activity.lifetimeTokens = tokenCount(member(*summary, "lifetimeTokens"));
    return activity;
}

CodexAllowanceDetails codexAllowanceDetails(std::string_view reply, Date fetchedAt)
{
    const json document = readDocument(reply);
    const json* entry = nullptr;
    const json* byLimit = member(document, "rateLimitsByLimitId");
    // The "codex" entry wins only if all its siblings are objects too; otherwise the reader falls
    // back to "rateLimits", and with neither, plan and reachedLimit stay unset.
    if (byLimit && byLimit->is_object() && byLimit->contains("codex")
        && std::all_of(byLimit->begin(), byLimit->end(), [](const json& value) { return value.is_object(); }))
        entry = &byLimit->at("codex");
    else if (const json* limits = member(document, "rateLimits"); limits && limits->is_object())
        entry = limits;

    CodexAllowanceDetails details { fetchedAt, std::nullopt, std::nullopt, std::nullopt };
    if (const json* credits = member(document, "rateLimitResetCredits"); credits)
        details.availableResets = tokenCount(member(*credits, "availableCount"));
    if (entry) {
        details.plan = text(member(*entry, "planType"));
        details.reachedLimit = text(member(*entry, "rateLimitReachedType"));
    }
    return details;
}

std::optional<ClaudeProductActivity> claudeProductActivity(
    std::string_view documentBytes, bool serverConfirmed, Date fetchedAt)
{
    const json document = readDocument(documentBytes);
    const json* breakdown = member(document, "seven_day_breakdown");
    // An absent or null breakdown is a normal answer, while one of another type is an error.
    if (!breakdown || breakdown->is_null())
        return std::nullopt;
    const auto refuse = [] { return MeterError::invalid("Claude weekly breakdown"); };
    if (!breakdown->is_object())
        throw refuse();
    const auto dateAt = [&](std::string_view key) {
        const auto raw = text(member(*breakdown, key));
        const auto parsed = raw ? Dates::parse(*raw) : std::nullopt;
        if (!parsed)
            throw refuse();
        return *parsed;
    };
    const Date asOf = dateAt("as_of");
    const Date started = dateAt("window_started_at");
    // A window of zero length is allowed; one that ends before it starts, ends over 300 s after
    // the fetch or lasts over 8 days is not.
    if (started > asOf || asOf > fetchedAt + Seconds(kAsOfLeewaySeconds)
        || (asOf - started).count() > kLongestWeekSeconds)
        throw refuse();
    const json* rows = member(*breakdown, "rows");
    if (!isArrayOfObjects(rows) || rows->size() > kMaximumShares)
        throw refuse();

    std::vector<ReportedUsageShare> shares;
    std::set<std::string> seenKeys;
    double total = 0;
    for (const json& row : *rows) {
        shares.push_back(productShare(row, seenKeys));
        total += shares.back().percent;
    }
    // Leaves room for rounded shares: 33 + 33 + 33 = 99 passes, 97 is refused. Zero covers an
    // empty list and a week without usage.
    if (!(total == 0 || (total >= 98 && total <= 102)))
        throw MeterError::invalid("Claude product share total");
    // Stable, so products with equal percentages keep the order of the reply.
    std::stable_sort(shares.begin(), shares.end(), [](const auto& a, const auto& b) { return a.percent > b.percent; });
    return ClaudeProductActivity { fetchedAt, asOf, started, std::move(shares), serverConfirmed };
}

} // namespace tallyvane::AccountAnalysisParser
