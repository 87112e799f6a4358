#include "ModelsCore/LocalUsageLedger.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "MeterCore/StoredBounds.h"

namespace tallyvane {

namespace {

struct ToolNames {
    LocalUsageTool tool;
    std::string_view raw;
    std::string_view display;
    std::string_view folder;
};

constexpr std::array<ToolNames, 2> kToolNames { {
    { LocalUsageTool::codex, "codex", "Codex", "~/.codex/sessions" },
    { LocalUsageTool::claude, "claude", "Claude Code", "~/.claude/projects" },
} };

const ToolNames& names(LocalUsageTool tool)
{
    return kToolNames[tool == LocalUsageTool::codex ? 0 : 1];
}

// Calendar-free hour arithmetic: integer hours from whole seconds, so a date far outside the
// 64-bit range cannot reach an undefined conversion.
std::int64_t clampedHour(double seconds)
{
    const double hours = std::floor(seconds / 3600.0);
    if (!(hours > -9.0e18))
        return std::numeric_limits<std::int64_t>::min();
    if (!(hours < 9.0e18))
        return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(hours);
}

} // namespace

std::string_view rawValue(LocalUsageTool tool)
{
    return names(tool).raw;
}

std::optional<LocalUsageTool> localUsageTool(std::string_view raw)
{
    for (const auto& entry : kToolNames) {
        if (entry.raw == raw)
            return entry.tool;
    }
    return std::nullopt;
}

std::string_view displayName(LocalUsageTool tool)
{
    return names(tool).display;
}

std::string_view defaultFolder(LocalUsageTool tool)
{
    return names(tool).folder;
}

std::int64_t hourNumber(Date date)
{
    return clampedHour(unixSeconds(date));
}

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b)
{
    std::int64_t sum;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return sum;
}

std::int64_t storedCountSum(std::int64_t a, std::int64_t b)
{
    return std::min(saturatingAdd(a, b), StoredBounds::kMaxTokens);
}

std::string LocalUsageLedger::bucketKey(
    std::int64_t hour, std::string_view project, std::string_view model, std::string_view session)
{
    return fmt::format("{}|{}|{}|{}", hour, project, model, session);
}

std::string LocalUsageLedger::rateKey(const LocalRateSample& sample)
{
    // The reset hour truncates toward zero, which equals the floor for every date after 1970.
    const double resetHours = std::trunc(unixSeconds(sample.reset) / 3600.0);
    const auto resetHour = std::fabs(resetHours) < 9.0e18 ? static_cast<std::int64_t>(resetHours) : 0;
    return fmt::format("{}|{}", hourNumber(sample.time), resetHour);
}

void LocalUsageLedger::recordRate(const LocalRateSample& sample)
{
    auto [it, inserted] = rates.try_emplace(rateKey(sample), sample);
    if (!inserted && !(it->second.time > sample.time))
        it->second = sample;
}

void LocalUsageLedger::absorbCounts(LocalUsageLedger&& later)
{
    while (!later.buckets.empty()) {
        auto node = later.buckets.extract(later.buckets.begin());
        auto placed = buckets.insert(std::move(node));
        if (placed.inserted)
            continue;
        auto& bucket = placed.position->second;
        const auto& more = placed.node.mapped();
        bucket.tokens = storedCountSum(bucket.tokens, more.tokens);
        bucket.cached = storedCountSum(bucket.cached, more.cached);
        bucket.fresh = storedCountSum(bucket.fresh, more.fresh);
        bucket.output = storedCountSum(bucket.output, more.output);
        bucket.turns = storedCountSum(bucket.turns, more.turns);
    }
    while (!later.sessions.empty()) {
        auto node = later.sessions.extract(later.sessions.begin());
        auto placed = sessions.insert(std::move(node));
        if (placed.inserted)
            continue;
        auto& session = placed.position->second;
        auto& more = placed.node.mapped();
        session.start = std::min(session.start, more.start);
        session.end = std::max(session.end, more.end);
        session.turns = storedCountSum(session.turns, more.turns);
        session.tokens = storedCountSum(session.tokens, more.tokens);
        for (const auto& [model, tokens] : more.models) {
            auto& sum = session.models[model];
            sum = storedCountSum(sum, tokens);
        }
        if (!session.branch)
            session.branch = std::move(more.branch);
    }
    for (const auto& [key, sample] : later.rates)
        recordRate(sample);
}

void LocalUsageLedger::prune(Date now)
{
    const Date cutoff = retentionCutoff(now);
    const double cutoffHours = std::trunc(unixSeconds(cutoff) / 3600.0);
    const auto cutoffHour = static_cast<std::int64_t>(std::clamp(cutoffHours, -9.0e18, 9.0e18));
    std::erase_if(buckets, [&](const auto& entry) { return entry.second.hour < cutoffHour; });
    std::erase_if(sessions, [&](const auto& entry) { return entry.second.end < cutoff; });
    std::erase_if(rates, [&](const auto& entry) { return entry.second.time < cutoff; });
    // A message key outlives its line's hour by nothing: were the message met again, its tokens
    // would land in an hour this prune drops anyway.
    std::erase_if(seenMessages, [&](const auto& entry) { return entry.second < cutoffHour; });
}

std::int64_t LocalUsageLedger::totalTokens(Date from, std::optional<Date> to) const
{
    std::int64_t total = 0;
    forEachBucket(from, to, [&](const LocalUsageBucket& bucket) { total = saturatingAdd(total, bucket.tokens); });
    return total;
}

std::vector<std::pair<std::string, std::int64_t>> LocalUsageLedger::groupedBuckets(
    Date since, std::string LocalUsageBucket::*field) const
{
    // Views into the buckets' own texts: one string per distinct key, not one per bucket.
    std::unordered_map<std::string_view, std::int64_t> sums;
    forEachBucket(since, std::nullopt, [&](const LocalUsageBucket& bucket) {
        auto& sum = sums[bucket.*field];
        sum = saturatingAdd(sum, bucket.tokens);
    });
    std::vector<std::pair<std::string, std::int64_t>> result;
    result.reserve(sums.size());
    for (const auto& [text, tokens] : sums)
        result.emplace_back(std::string(text), tokens);
    std::sort(result.begin(), result.end(),
        [](const auto& a, const auto& b) { return a.second != b.second ? a.second > b.second : a.first < b.first; });
    return result;
}

LocalTokenMix LocalUsageLedger::tokenMix(Date since) const
{
    LocalTokenMix mix;
    forEachBucket(since, std::nullopt, [&](const LocalUsageBucket& bucket) {
        mix.cached = saturatingAdd(mix.cached, bucket.cached);
        mix.fresh = saturatingAdd(mix.fresh, bucket.fresh);
        mix.output = saturatingAdd(mix.output, bucket.output);
    });
    return mix;
}

std::vector<LocalSession> LocalUsageLedger::sessionsActive(Date since) const
{
    std::unordered_map<std::string_view, LocalSession> recounted;
    forEachBucket(since, std::nullopt, [&](const LocalUsageBucket& bucket) {
        auto it = recounted.find(bucket.session);
        if (it == recounted.end()) {
            const auto record = sessions.find(bucket.session);
            if (record == sessions.end())
                return;
            it = recounted.emplace(std::string_view(record->first), record->second).first;
            it->second.tokens = 0;
            it->second.turns = 0;
            it->second.models.clear();
        }
        auto& session = it->second;
        session.tokens = saturatingAdd(session.tokens, bucket.tokens);
        session.turns = saturatingAdd(session.turns, bucket.turns);
        auto& modelTokens = session.models[bucket.model];
        modelTokens = saturatingAdd(modelTokens, bucket.tokens);
    });
    std::vector<LocalSession> result;
    result.reserve(recounted.size());
    for (auto& entry : recounted)
        result.push_back(std::move(entry.second));
    std::sort(result.begin(), result.end(),
        [](const auto& a, const auto& b) { return a.tokens != b.tokens ? a.tokens > b.tokens : a.id < b.id; });
    return result;
}

std::map<Date, std::int64_t> LocalUsageLedger::dailyTotals(Date since, const Calendar& calendar) const
{
    // Many buckets share an hour; the calendar is asked once per hour, not once per bucket.
    std::unordered_map<std::int64_t, std::int64_t*> totalOfHour;
    std::map<Date, std::int64_t> result;
    forEachBucket(since, std::nullopt, [&](const LocalUsageBucket& bucket) {
        auto [it, inserted] = totalOfHour.try_emplace(bucket.hour, nullptr);
        if (inserted)
            it->second = &result[calendar.startOfDay(bucket.start())];
        *it->second = saturatingAdd(*it->second, bucket.tokens);
    });
    return result;
}

WeekdayHourGrid LocalUsageLedger::weekdayHourGrid(Date since, const Calendar& calendar) const
{
    WeekdayHourGrid grid {};
    // The grid cell of each hour, looked up once per hour; none for an hour the calendar cannot place.
    std::unordered_map<std::int64_t, double*> cellOfHour;
    forEachBucket(since, std::nullopt, [&](const LocalUsageBucket& bucket) {
        auto [it, inserted] = cellOfHour.try_emplace(bucket.hour, nullptr);
        if (inserted) {
            const LocalDateTime local = calendar.local(bucket.start());
            if (local.weekday >= 1 && local.weekday <= 7 && local.hour >= 0 && local.hour <= 23)
                it->second = &grid[std::size_t((local.weekday + 5) % 7)][std::size_t(local.hour)];
        }
        if (it->second)
            *it->second += double(bucket.tokens);
    });
    return grid;
}

std::vector<LocalRateSample> LocalUsageLedger::sortedRates() const
{
    std::vector<LocalRateSample> result;
    result.reserve(rates.size());
    for (const auto& [key, sample] : rates)
        result.push_back(sample);
    std::stable_sort(result.begin(), result.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
    return result;
}

std::optional<Date> LocalUsageLedger::firstActivity() const
{
    if (buckets.empty())
        return std::nullopt;
    const auto first = std::min_element(
        buckets.begin(), buckets.end(), [](const auto& a, const auto& b) { return a.second.hour < b.second.hour; });
    return first->second.start();
}

} // namespace tallyvane
