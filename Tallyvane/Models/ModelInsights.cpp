/*
 * Builds the record of one provider at the moment `now` from the stored readings, the local usage
 * ledger and the weekly samples. make fills the fields in an order that matters: the windows,
 * switches and ledger first, then the samples, the current cycle and its projection, and last the
 * past cycles, which leave out the current one. The remaining methods derive their answers from
 * the finished record.
 */
#include "Tallyvane/Models/ModelInsights.h"

#include <algorithm>
#include <cmath>

#include "ModelsCore/AllowanceInsights.h"
#include "ModelsCore/QuotaObservation.h"

namespace tallyvane {

namespace {

constexpr double kFreshSeconds = 10'800;
constexpr double kSameResetSeconds = 3'600;

// Reset times may differ a little between readings of the same cycle: 59 minutes apart still
// match, 60 don't.
bool sameReset(Date a, Date b)
{
    return std::abs((a - b).count()) < kSameResetSeconds;
}

} // namespace

bool isWeeklyWindowTitle(std::string_view title)
{
    return isWeeklyLabel(title);
}

std::optional<LocalUsageTool> ModelInsights::localTool(const ModelKind& kind)
{
    switch (kind.providerKind()) {
    case 0:
        return LocalUsageTool::codex;
    case 1:
        return LocalUsageTool::claude;
    default:
        return std::nullopt;
    }
}

ModelInsights ModelInsights::make(const ModelKind& kind, const ModelInsightSources& sources, Date now)
{
    ModelInsights insights { .kind = kind, .now = now };
    const auto& readings = sources.state.modelReadings;
    const auto found = readings.find(kind.rawValue);
    const ModelReading* reading = found == readings.end() ? nullptr : &found->second;
    if (reading)
        insights.windows = reading->windows;
    // The first window with a matching title wins; later ones stay in `windows` but don't replace
    // it.
    for (const auto& window : insights.windows) {
        if (!insights.weekly && isWeeklyLabel(window.title))
            insights.weekly = window;
        if (!insights.shortWindow && isFiveHourLabel(window.title))
            insights.shortWindow = window;
    }
    // An unset callback counts as off, since calling an empty function would throw.
    insights.enabled = sources.enabled ? sources.enabled(kind) : false;
    insights.connected = sources.state.connected.contains(kind.rawValue);
    insights.waitingText = ProviderWaitText::of(sources.state, kind.rawValue);
    if (reading) {
        insights.observed = reading->observed;
        insights.confirmed = reading->confirmed;
    }
    const auto& analysis = sources.state.accountAnalysis;
    if (kind == ModelKind::claude())
        insights.products = analysis.claudeProducts;
    if (kind == ModelKind::codex() && analysis.codexDetails)
        insights.availableResets = analysis.codexDetails->availableResets;
    if (const auto tool = localTool(kind)) {
        if (sources.local.ledger)
            insights.ledger = sources.local.ledger(*tool);
        insights.logConnected = sources.local.hasFolder && sources.local.hasFolder(*tool);
    }

    // The ledger goes into the samples, so it has to be filled in before this call.
    const auto& weekly = sources.samples.weekly(kind.displayName(), insights.ledger);
    insights.samples = weekly.samples;
    const auto& cycles = weekly.cycles;

    if (insights.weekly && insights.weekly->reset) {
        const Date reset = *insights.weekly->reset;
        // Searched from the back, so of several cycles with nearly the same reset the last in the
        // list is taken.
        const auto match = std::find_if(cycles.rbegin(), cycles.rend(),
            [&](const AllowanceCycleSummary& cycle) { return sameReset(cycle.reset, reset); });
        if (match != cycles.rend())
            insights.current = *match;
        else
            insights.current = AllowanceCycleSummary { reset - Seconds(cycleLength), reset, reset,
                { { insights.observed.value_or(now), insights.weekly->used, reset } } };
        // isFresh reads enabled, connected and observed, which must be set by now. An old reading
        // gets no projection.
        if (insights.isFresh())
            insights.projection
                = AllowanceProjection::project(reset, insights.samples, now, insights.weekly->used, cycleLength);
    }
    for (const auto& cycle : cycles) {
        // A cycle must have ended to count as past. The reset comparison also keeps out the
        // current cycle if its recorded end is already behind `now`.
        if (cycle.end <= now && !(insights.current && sameReset(cycle.reset, insights.current->reset)))
            insights.past.push_back(cycle);
    }
    return insights;
}

std::vector<ModelInsights> ModelInsights::makeAll(const ModelInsightSources& sources, Date now)
{
    std::vector<ModelInsights> list;
    for (const auto& kind : ModelKind::all())
        list.push_back(make(kind, sources, now));
    return list;
}

// Exactly three hours old is no longer fresh.
bool ModelInsights::isFresh() const
{
    return enabled && connected && observed && (now - *observed).count() < kFreshSeconds;
}

// Fewer than three past cycles give no answer. Peaks of 60, 70 and 95 give 70, so one unusual week
// hardly shifts the result.
std::optional<double> ModelInsights::cycleStatistics() const
{
    if (past.size() < 3)
        return std::nullopt;
    std::vector<double> peaks;
    for (const auto& cycle : past)
        peaks.push_back(cycle.peakUsed());
    return AllowanceInsights::median(std::move(peaks));
}

// A cycle counts when it ended more than an hour before its reset was due: two hours early is
// listed, 30 minutes is not.
std::vector<AllowanceCycleSummary> ModelInsights::earlyRestarts() const
{
    std::vector<AllowanceCycleSummary> early;
    for (const auto& cycle : past)
        if ((cycle.reset - cycle.end).count() > kSameResetSeconds)
            early.push_back(cycle);
    return early;
}

} // namespace tallyvane
