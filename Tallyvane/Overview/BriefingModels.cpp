#include <algorithm>
#include <cmath>
#include <map>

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

double leadKey(const ModelInsights& insight)
{
    if (insight.projection)
        if (const auto highest = insight.projection->highestAtReset())
            return *highest;
    return insight.weekly ? insight.weekly->used : -1;
}

} // namespace

void OverviewBriefing::fillModels(const BriefingSources& sources)
{
    for (const auto& insight : sources.models.insights)
        if (insight.enabled)
            insights.push_back(insight);

    auto ranked = insights;
    std::stable_sort(ranked.begin(), ranked.end(),
        [](const ModelInsights& a, const ModelInsights& b) { return leadKey(a) > leadKey(b); });
    if (!ranked.empty())
        lead = ranked.front();

    if (lead && lead->weekly && lead->weekly->reset) {
        const auto& weekly = *lead->weekly;
        const double hoursLeft = std::max((*weekly.reset - now).count() / 3'600, 0.5);
        budgetPerHour = std::max(100 - weekly.used, 0.0) / hoursLeft;

        const AllowanceSample* first = nullptr;
        const AllowanceSample* last = nullptr;
        for (const auto& sample : lead->samples) {
            if (sample.time < now - Seconds(10'800) || std::abs((sample.reset - *weekly.reset).count()) >= 3'600)
                continue;
            if (!first)
                first = &sample;
            last = &sample;
        }
        if (first) {
            const double span = (last->time - first->time).count();
            if (span >= 1'800) {
                const double burn = (last->used - first->used) / (span / 3'600);
                burnPerHour = std::isnan(burn) || burn < 0 ? 0 : burn;
            }
        }

        const auto name = lead->kind.displayName();
        const auto limit = lead->projection ? lead->projection->limitDate(now) : std::nullopt;
        const auto highest = lead->projection ? lead->projection->highestAtReset() : std::nullopt;
        if (limit)
            modelsVerdict = { name + " may cap " + sources.time.whenText(*limit, now), Tone::warn };
        else if (highest && *highest >= 90)
            modelsVerdict = { name + " close to its weekly cap", Tone::warn };
        else if (lead->isFresh())
            modelsVerdict = { "Plenty of allowance left", Tone::good };
        else
            modelsVerdict = { "No recent " + name + " reading", Tone::plain };
    }

    for (const auto& insight : insights)
        if (insight.shortWindow && insight.shortWindow->reset && *insight.shortWindow->reset > now
            && (!shortReset || *insight.shortWindow->reset < *shortReset)) {
            shortReset = insight.shortWindow->reset;
            shortResetKind = insight.kind;
        }

    if (!sources.models.ledger)
        return;
    const double sinceMidnight = (now - startOfDay).count();
    for (const auto tool : kLocalUsageTools) {
        const auto* ledger = sources.models.ledger(tool);
        if (!ledger || ledger->isEmpty())
            continue;
        const auto label = toolLabel(tool);
        const auto todayTokens = ledger->totalTokens(startOfDay);
        std::int64_t usual = 0;
        for (int day = 1; day <= 7; ++day) {
            const auto from = startOfDay - Seconds(day * kDay);
            usual = saturatingAdd(usual, ledger->totalTokens(from, from + Seconds(sinceMidnight)));
        }
        tokensToday.push_back({ label, todayTokens, usual / 7 });
        sessionsToday += int(ledger->sessionsActive(startOfDay).size());

        const auto projects = ledger->groupedBuckets(
            now - Seconds(7 * kDay), [](const LocalUsageBucket& bucket) { return bucket.project; });
        if (projects.empty())
            continue;
        std::int64_t total = 0;
        for (const auto& project : projects)
            total = saturatingAdd(total, project.second);
        const double share = double(projects.front().second) / double(total >= 1 ? total : 1);
        if (!topProject || share > topProject->share)
            topProject = TopProject { label, projects.front().first, share };
    }
}

void OverviewBriefing::fillTokens(const BriefingSources& sources)
{
    if (!sources.models.ledger)
        return;
    std::map<Date, double> hourly;
    std::map<std::string, ProjectTokens> projects;
    for (const auto tool : kLocalUsageTools) {
        const auto* ledger = sources.models.ledger(tool);
        if (!ledger)
            continue;
        for (const auto& bucket : ledger->selectBuckets(startOfDay - Seconds(14 * kDay))) {
            const auto hour = bucket.start();
            hourly[hour] += double(bucket.tokens);
            if (hour < startOfDay)
                continue;
            auto [entry, added]
                = projects.try_emplace(bucket.project, ProjectTokens { toolLabel(tool), bucket.project, 0 });
            entry->second.tokens = saturatingAdd(entry->second.tokens, bucket.tokens);
        }
    }
    std::vector<double> before;
    for (const auto& [hour, total] : hourly) {
        if (hour >= startOfDay)
            tokenHours.push_back({ hour, total });
        else
            before.push_back(total);
    }
    tokenBand = BriefingStatistics::usualRange(std::move(before));
    for (auto& [name, entry] : projects)
        projectsToday.push_back(std::move(entry));
    std::stable_sort(projectsToday.begin(), projectsToday.end(),
        [](const ProjectTokens& a, const ProjectTokens& b) { return a.tokens > b.tokens; });
}

} // namespace tallyvane
