/*
 * Shapes usage history entries into graph lines with marked gaps and resets, and words a caption
 * about the latest gaps. HistoryGraphData::build calls buildSeries provider by provider; that
 * function settles on one of an entry's two percentages for the whole line, lays out timeline
 * nodes in date order, then derives points and segments from them. Along the way it appends
 * noteworthy gaps to one list shared by the providers, so gapCaption can run only after the last
 * of them. The remaining methods just query the finished series.
 */
#include "ModelsCore/HistoryGraphData.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "MeterCore/WholeNumbers.h"

namespace tallyvane {

namespace {

// A node of one provider's timeline: the point drawn, and when its value was really read.
struct HistoryTimelineNode {
    HistoryGraphPoint point;
    // For the node placed at the cutoff this is the older entry's own time, while point.date is
    // the cutoff; for the node added at now both are now.
    Date sampleDate;
    bool isCarriedForward = false;
};

// A stretch without readings that ended in a real reading with a higher value; delta is the
// unrounded rise in percentage points.
struct HistoryGapSummary {
    ProviderKind provider;
    double delta;
    Date startDate;
    Date endDate;
};

// A muse entry is read from its primary percentage even when the series counts as weekly. NaN and
// infinity are dropped here, so later arithmetic sees finite values only.
std::optional<double> plotted(const UsageHistoryEntry& entry, bool weekly)
{
    const auto& value
        = weekly && entry.provider != ProviderKind::muse ? entry.secondaryUsedPercent : entry.primaryUsedPercent;
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

// Decided once per series, so a line never mixes the two percentages. Without the preference, a
// single primary value among the deciding entries is enough to choose the primary one.
bool usesWeekly(ProviderKind provider, const std::vector<const UsageHistoryEntry*>& deciding, bool preferWeekly)
{
    if (provider == ProviderKind::muse)
        return true;
    if (preferWeekly
        && std::any_of(deciding.begin(), deciding.end(), [](auto* e) { return e->secondaryUsedPercent.has_value(); }))
        return true;
    return deciding.empty()
        || std::none_of(deciding.begin(), deciding.end(), [](auto* e) { return e->primaryUsedPercent.has_value(); });
}

// The pointers collected below point into `entries`, which therefore must stay unchanged during
// the call.
std::optional<HistoryGraphSeries> buildSeries(const std::vector<UsageHistoryEntry>& entries, ProviderKind provider,
    Date now, bool preferWeekly, double lookBack, double gapThreshold, std::vector<HistoryGapSummary>& gaps)
{
    const Date cutoff = now - Seconds(lookBack);
    std::vector<const UsageHistoryEntry*> ordered;
    for (const auto& entry : entries) {
        if (entry.provider == provider && entry.capturedAt <= now)
            ordered.push_back(&entry);
    }
    // Stable, so entries captured at the same instant keep their input order, and the last of them
    // counts as the latest.
    std::stable_sort(ordered.begin(), ordered.end(), [](auto* a, auto* b) { return a->capturedAt < b->capturedAt; });
    std::vector<const UsageHistoryEntry*> deciding;
    std::copy_if(
        ordered.begin(), ordered.end(), std::back_inserter(deciding), [&](auto* e) { return e->capturedAt >= cutoff; });
    // With nothing inside the look-back window, the newest older entry decides which percentage is
    // used.
    if (deciding.empty() && !ordered.empty())
        deciding.push_back(ordered.back());

    const bool weekly = usesWeekly(provider, deciding, preferWeekly);
    std::vector<std::pair<const UsageHistoryEntry*, double>> usable;
    for (auto* entry : ordered) {
        if (const auto value = plotted(*entry, weekly))
            usable.emplace_back(entry, *value);
    }
    if (usable.empty())
        return std::nullopt;

    std::vector<HistoryTimelineNode> nodes;
    const auto firstInside
        = std::find_if(usable.begin(), usable.end(), [&](const auto& u) { return u.first->capturedAt >= cutoff; });
    // The line should start at the window's edge, so the last usable value before it is carried
    // in. With now 10000 and a look-back of 3600, an entry from 6000 is drawn at 6400. As `usable`
    // is not empty, either this or the loop below adds a node.
    if (firstInside != usable.begin()) {
        const auto& [entry, value] = *std::prev(firstInside);
        nodes.push_back({ { cutoff, value }, entry->capturedAt, true });
    }
    for (auto it = firstInside; it != usable.end(); ++it)
        nodes.push_back({ { it->first->capturedAt, it->second }, it->first->capturedAt, false });
    const auto& [latest, latestValue] = usable.back();
    // Extends a stale line to the present. The 60 second condition prevents a tiny extra segment
    // when the last node already lies close to now.
    if ((now - latest->capturedAt).count() > gapThreshold && (now - nodes.back().point.date).count() > 60)
        nodes.push_back({ { now, latestValue }, now, true });

    HistoryGraphSeries series { provider, {}, {}, weekly };
    for (std::size_t k = 0; k < nodes.size(); ++k) {
        series.points.push_back(nodes[k].point);
        if (k == 0)
            continue;
        const auto& before = nodes[k - 1];
        const auto& node = nodes[k];
        // Measured between sample dates, not drawn dates: an entry from 6000 drawn at 6400 and
        // followed by one at 9000 counts as 3000 seconds, not 2600.
        const double since = (node.sampleDate - before.sampleDate).count();
        const double rise = node.point.usedPercent - before.point.usedPercent;
        // std::round takes halves away from zero: a fall of 0.5 points is a reset.
        const double roundedRise = std::round(rise);
        series.segments.push_back(
            { std::int64_t(k - 1), std::int64_t(k), since > gapThreshold || node.isCarriedForward, roundedRise <= -1 });
        // The node added at now is no reading, so it never reaches the caption; nor does a gap
        // whose value rose by less than half a point.
        if (since > gapThreshold && !node.isCarriedForward && roundedRise >= 1)
            gaps.push_back({ provider, rise, before.sampleDate, node.sampleDate });
    }
    return series;
}

// Cuts down to whole minutes and shows at least one: 30 seconds give "1m", 5400 give "1h 30m",
// 7200 give "2h".
std::string gapDuration(double seconds)
{
    const auto whole = roundedHalfAwayFromZero(seconds).value_or(0);
    const std::int64_t minutes = std::max<std::int64_t>(whole / 60, 1);
    if (minutes < 60)
        return fmt::format("{}m", minutes);
    const auto hours = minutes / 60;
    const auto rest = minutes % 60;
    return rest == 0 ? fmt::format("{}h", hours) : fmt::format("{}h {}m", hours, rest);
}

std::optional<std::string> gapCaption(std::vector<HistoryGapSummary> gaps)
{
    if (gaps.empty())
        return std::nullopt;
    const Date latest
        = std::max_element(gaps.begin(), gaps.end(), [](auto& a, auto& b) { return a.endDate < b.endDate; })->endDate;
    // Keeps the gaps that ended within five minutes of the latest end, so providers that came back
    // together share one caption.
    std::erase_if(gaps, [&](const auto& gap) { return std::abs((gap.endDate - latest).count()) > 300; });
    std::stable_sort(gaps.begin(), gaps.end(), [](auto& a, auto& b) { return a.provider < b.provider; });
    double longest = 0;
    std::vector<std::string> parts;
    for (const auto& gap : gaps) {
        longest = std::max(longest, (gap.endDate - gap.startDate).count());
        const auto delta = roundedHalfAwayFromZero(gap.delta).value_or(0);
        parts.push_back(fmt::format("{} {}{}%", rawValue(gap.provider), delta >= 0 ? "+" : "", delta));
    }
    return fmt::format("No readings for {}; {} found on return", gapDuration(longest), fmt::join(parts, ", "));
}

} // namespace

HistoryGraphData HistoryGraphData::build(const std::vector<UsageHistoryEntry>& entries,
    const std::vector<ProviderKind>& providers, Date now, bool preferWeekly, double lookBack, double gapThreshold)
{
    HistoryGraphData data;
    std::vector<HistoryGapSummary> gaps;
    for (const auto provider : providers) {
        if (auto series = buildSeries(entries, provider, now, preferWeekly, lookBack, gapThreshold, gaps))
            data.series.push_back(std::move(*series));
    }
    data.latestGapCaption = gapCaption(std::move(gaps));
    return data;
}

bool HistoryGraphData::hasGaps() const
{
    return std::any_of(series.begin(), series.end(), [](const auto& s) {
        return std::any_of(s.segments.begin(), s.segments.end(), [](const auto& g) { return g.isGap; });
    });
}

bool HistoryGraphData::hasPoints() const
{
    return std::any_of(series.begin(), series.end(), [](const auto& s) { return !s.points.empty(); });
}

double HistoryGraphData::yAxisUpperBound() const
{
    double highest = 0;
    for (const auto& s : series) {
        for (const auto& point : s.points)
            highest = std::max(highest, point.usedPercent);
    }
    // A highest value of 30 gives 50; 0 gives 25, so the axis never collapses; 130 would give 150
    // and is held at 100.
    return std::clamp(std::ceil(highest / 25) * 25, 25.0, 100.0);
}

} // namespace tallyvane
