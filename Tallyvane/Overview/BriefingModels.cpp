/*
 * Works out the model figures of the briefing: the provider nearest its cap, its burn and budget
 * rates, the verdict, the next short reset and the local token counts. fillModels() drives it all
 * and needs `now` and `startOfDay` set beforehand. For the token counts it makes one LedgerWalk,
 * sends each tool's hour index through walk(), and calls finish() once to write out the hours and
 * projects both tools added to. buildAttention() and buildEvents() read the results.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string_view>
#include <unordered_map>

#include "Tallyvane/Overview/BriefingParts.h"
#include "Tallyvane/Overview/BriefingStatistics.h"
#include "Tallyvane/Overview/OverviewBriefing.h"

namespace tallyvane {

namespace {

constexpr double kDay = 86'400;

std::string toolLabel(LocalUsageTool tool)
{
    return tool == LocalUsageTool::claude ? "Claude" : "Codex";
}

// Higher means closer to the cap. A projection outranks the present use, so 40% used but heading
// for 95% comes before 80% used without a projection. Without either the key is -1, behind any
// real reading.
double leadKey(const ModelInsights& insight)
{
    if (insight.projection)
        if (const auto highest = insight.projection->highestAtReset())
            return *highest;
    return insight.weekly ? insight.weekly->used : -1;
}

// The local usage figures from one walk over each tool's hour index, from the first hour of the
// usual range on: a range query per figure walked the buckets a dozen times. Ranges are whole
// hours as the ledger's own queries take them (the hour holding an end counts whole).
struct ToolUsage {
    std::int64_t today = 0;
    std::int64_t usualSum = 0; // of the seven earlier days up to this time of day
    std::int64_t earlier = 0; // of the days before today
    int sessions = 0;
    // The names are views, so this must not outlive the index they came from.
    std::vector<std::pair<std::string_view, std::int64_t>> projects; // of the last seven days
};

// Collects in hour numbers, which times 3,600 give Unix seconds. Call walk() once per tool and
// then finish() once: finish() moves the projects out and appends to its outputs without clearing
// them.
class LedgerWalk {
public:
    LedgerWalk(Date startOfDay, Date now)
        : m_startOfDay(startOfDay)
        , m_todayHour(hourNumber(startOfDay))
        , m_weekHour(hourNumber(now - Seconds(7 * kDay)))
        , m_firstHour(hourNumber(startOfDay - Seconds(14 * kDay)))
        , m_hourly(std::size_t(std::max<std::int64_t>(hourNumber(now) - m_firstHour + 1, 0)))
    {
        // Each earlier day is counted only up to the present time of day, to compare with today so
        // far. At 15:20 yesterday's range runs from hour 0 through hour 15.
        const double sinceMidnight = (now - startOfDay).count();
        for (std::size_t j = 0; j < m_earlier.size(); ++j) {
            const auto from = startOfDay - Seconds(double(j + 1) * kDay);
            m_earlier[j] = { hourNumber(from), hourNumber(from + Seconds(sinceMidnight)) };
        }
    }

    ToolUsage walk(const LocalUsageHourIndex& index, const std::string& label)
    {
        ToolUsage usage;
        // Both vectors are indexed by the index's own ids and grow to the largest id met, so id 7
        // makes room for 8. A flag per session counts it once however many hours it spans.
        std::vector<bool> sessions;
        std::vector<std::optional<std::int64_t>> projects;
        const auto [first, last] = index.entries(dateFromUnixSeconds(double(m_firstHour) * 3600));
        for (const auto* entry = first; entry != last; ++entry) {
            if (entry->hour < m_todayHour) {
                usage.earlier = saturatingAdd(usage.earlier, entry->tokens);
            } else {
                usage.today = saturatingAdd(usage.today, entry->tokens);
                // Tokens count either way, but a session is counted only when the index has a
                // record of it.
                if (index.hasSessionRecord(entry->session)) {
                    sessions.resize(std::max<std::size_t>(sessions.size(), entry->session + 1));
                    sessions[entry->session] = true;
                }
            }
            for (const auto& [from, to] : m_earlier)
                if (entry->hour >= from && entry->hour <= to)
                    usage.usualSum = saturatingAdd(usage.usualSum, entry->tokens);
            // The week reaches back seven days from now rather than from midnight, and includes
            // today.
            if (entry->hour >= m_weekHour) {
                projects.resize(std::max<std::size_t>(projects.size(), entry->project + 1));
                // An empty slot means the project had no entry this week, which is not the same as
                // an entry with zero tokens. Only filled slots are passed on below.
                auto& sum = projects[entry->project];
                sum = saturatingAdd(sum.value_or(0), entry->tokens);
            }
            addToTokenHours(*entry, index.projectName(entry->project), label);
        }
        usage.sessions = int(std::count(sessions.begin(), sessions.end(), true));
        for (std::size_t id = 0; id < projects.size(); ++id)
            if (projects[id])
                usage.projects.emplace_back(index.projectName(LocalUsageHourIndex::NameId(id)), *projects[id]);
        return usage;
    }
    // Tokens per hour since today began, the usual range of the hours of the 14 days before, and
    // the projects of today, most tokens first; both tools add into the same hours and projects.
    void finish(std::vector<OverviewBriefing::TimePoint>& tokenHours, std::optional<OverviewBriefing::Range>& tokenBand,
        std::vector<OverviewBriefing::ProjectTokens>& projectsToday)
    {
        std::vector<double> before;
        for (std::size_t index = 0; index < m_hourly.size(); ++index) {
            // Hours without an entry are skipped, not taken as zero, so quiet nights do not pull
            // the usual range down.
            if (!m_hourly[index])
                continue;
            const auto hour = dateFromUnixSeconds(double(m_firstHour + std::int64_t(index)) * 3600);
            if (hour >= m_startOfDay)
                tokenHours.push_back({ hour, *m_hourly[index] });
            else
                before.push_back(*m_hourly[index]);
        }
        // These hours all lie after the last slot above and the map is ordered, so the points stay
        // in time order.
        for (const auto& [number, total] : m_later)
            tokenHours.push_back({ dateFromUnixSeconds(double(number) * 3600), total });
        tokenBand = BriefingStatistics::usualRange(std::move(before));
        for (auto& [name, entry] : m_projects)
            projectsToday.push_back(std::move(entry));
        // Readers take the front as the largest project. Among equals the order is open, since it
        // comes from an unordered map.
        std::stable_sort(projectsToday.begin(), projectsToday.end(),
            [](const auto& a, const auto& b) { return a.tokens > b.tokens; });
    }

private:
    void addToTokenHours(const LocalUsageHourIndex::Entry& bucket, const std::string& project, const std::string& label)
    {
        // Must come before the subtraction is cast: a negative difference would become a huge
        // index and land in `m_later`.
        if (bucket.hour < m_firstHour)
            return;
        const auto index = std::size_t(bucket.hour - m_firstHour);
        if (index < m_hourly.size())
            m_hourly[index] = m_hourly[index].value_or(0) + double(bucket.tokens);
        else
            m_later[bucket.hour] += double(bucket.tokens);
        // Earlier hours feed the usual range only; projects are summed for today alone.
        if (bucket.start() < m_startOfDay)
            return;
        // A project used with both tools has one entry: 100 tokens from the first and 50 from the
        // second make 150 under the first one's label.
        auto entry = m_projects.find(project);
        if (entry == m_projects.end())
            entry = m_projects.emplace(project, OverviewBriefing::ProjectTokens { label, project, 0 }).first;
        entry->second.tokens = saturatingAdd(entry->second.tokens, bucket.tokens);
    }

    Date m_startOfDay;
    std::int64_t m_todayHour;
    std::int64_t m_weekHour;
    // Must stay declared before `m_hourly`, whose size the constructor computes from it.
    std::int64_t m_firstHour;
    std::array<std::pair<std::int64_t, std::int64_t>, 7> m_earlier {};
    std::vector<std::optional<double>> m_hourly; // from the first hour to now's
    std::map<std::int64_t, double> m_later; // hours after now's, which only a clock set back leaves
    std::unordered_map<std::string_view, OverviewBriefing::ProjectTokens> m_projects; // the first tool names it
};

} // namespace

void OverviewBriefing::fillModels(const BriefingSources& sources)
{
    for (const auto& insight : sources.models.insights)
        if (insight.enabled)
            insights.push_back(insight);

    // Ranked on a copy, so `insights` keeps the order of the sources. Between equal keys the
    // earlier provider leads.
    auto ranked = insights;
    std::stable_sort(ranked.begin(), ranked.end(),
        [](const ModelInsights& a, const ModelInsights& b) { return leadKey(a) > leadKey(b); });
    if (!ranked.empty())
        lead = ranked.front();

    if (lead && lead->weekly && lead->weekly->reset) {
        const auto& weekly = *lead->weekly;
        // The half-hour floor keeps the budget finite at or past the reset: 60% used with ten
        // minutes left gives 40 / 0.5 = 80% per hour.
        const double hoursLeft = std::max((*weekly.reset - now).count() / 3'600, 0.5);
        // A reading without a number leaves the pace unknown rather than "nan".
        if (const double budget = std::max(100 - weekly.used, 0.0) / hoursLeft; std::isfinite(budget))
            budgetPerHour = budget;

        const AllowanceSample* first = nullptr;
        const AllowanceSample* last = nullptr;
        for (const auto& sample : lead->samples) {
            // Only the last three hours count, and only samples whose reset is within an hour of
            // the present one, so use from another weekly window does not mix in. First and last
            // go by position, so the samples must be in time order.
            if (sample.time < now - Seconds(10'800) || std::abs((sample.reset - *weekly.reset).count()) >= 3'600)
                continue;
            if (!first)
                first = &sample;
            last = &sample;
        }
        if (first) {
            const double span = (last->time - first->time).count();
            // Under half an hour is too short for a rate. From 40% to 46% over two hours gives 3%
            // per hour; a falling or non-numeric result becomes 0.
            if (span >= 1'800) {
                const double burn = (last->used - first->used) / (span / 3'600);
                burnPerHour = std::isnan(burn) || burn < 0 ? 0 : burn;
            }
        }

        const auto name = lead->kind.displayName();
        const auto limit = lead->projection ? lead->projection->limitDate(now) : std::nullopt;
        const auto highest = lead->projection ? lead->projection->highestAtReset() : std::nullopt;
        // The first match wins: a projected cap, then a projected peak of 90 or more, and only
        // then whether the reading is fresh.
        if (limit)
            modelsVerdict = { name + " may cap " + sources.time.whenText(*limit, now), Tone::warn };
        else if (highest && *highest >= 90)
            modelsVerdict = { name + " close to its weekly cap", Tone::warn };
        else if (lead->isFresh())
            modelsVerdict = { "Plenty of allowance left", Tone::good };
        else
            modelsVerdict = { "No recent " + name + " reading", Tone::plain };
    }

    // Finds the soonest reset still ahead among the enabled providers and keeps its kind with it,
    // as it need not be the lead's.
    for (const auto& insight : insights)
        if (insight.shortWindow && insight.shortWindow->reset && *insight.shortWindow->reset > now
            && (!shortReset || *insight.shortWindow->reset < *shortReset)) {
            shortReset = insight.shortWindow->reset;
            shortResetKind = insight.kind;
        }

    if (!sources.models.ledger)
        return;
    LedgerWalk walk(startOfDay, now);
    for (const auto tool : kLocalUsageTools) {
        const auto* index = sources.models.ledger(tool);
        if (!index || index->isEmpty())
            continue;
        const auto label = toolLabel(tool);
        const auto usage = walk.walk(*index, label);
        // Always divided by seven, so days without use pull the average down: 1,400 tokens on just
        // two of the days give 200.
        tokensToday.push_back({ label, usage.today, usage.usualSum / 7, usage.earlier });
        sessionsToday += usage.sessions;
        if (usage.projects.empty())
            continue;
        // The project with the most tokens; which of equals leads is not fixed.
        std::int64_t total = 0;
        const std::pair<std::string_view, std::int64_t>* first = nullptr;
        for (const auto& project : usage.projects) {
            total = saturatingAdd(total, project.second);
            if (!first || project.second > first->second)
                first = &project;
        }
        const double share = double(first->second) / double(total >= 1 ? total : 1);
        // Shares are taken within each tool, so 80 of 100 tokens beats 500 of 1,000. On a tie the
        // earlier tool keeps its place.
        if (!topProject || share > topProject->share)
            topProject = TopProject { label, std::string(first->first), share };
    }
    // The token figures of the details belong to the same walk; no builder before the details
    // reads them.
    walk.finish(tokenHours, tokenBand, projectsToday);
}

} // namespace tallyvane
