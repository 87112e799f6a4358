/*
 * Builds the day's hourly curves and event markers, and the usual ranges they are held against.
 * fillTimeline reads members that must be set earlier, among them `lead`, `shortReset`,
 * `timelineEnd` and the `sunset` that fillWeather finds. It gathers markers unsorted, sorts them
 * by time and then merges short sleeps. fillBands is called from fillDetails and works on the week
 * before today.
 */
#include <algorithm>

#include "Tallyvane/Overview/BriefingParts.h"
#include "Tallyvane/Overview/BriefingStatistics.h"
#include "Tallyvane/Overview/OverviewBriefing.h"

namespace tallyvane {

namespace {

const std::string kTimelineCPU = "cpu.total";
const std::string kTimelineSwap = "memory.swap";

BriefingColor kindColor(const ModelKind& kind)
{
    return { BriefingColor::Role::modelKind, kind.rawValue };
}

} // namespace

void OverviewBriefing::fillTimeline(const BriefingSources& sources)
{
    const auto& buckets = BriefingParts::orEmpty(sources.system.archive).buckets;
    // Serves as no upper limit, because hourlyGauge requires an end.
    const auto farFuture = dateFromUnixSeconds(1e12);
    timeline.cpu = BriefingParts::hourlyGauge(kTimelineCPU, buckets, startOfDay, farFuture);
    timeline.swap = BriefingParts::hourlyGauge(kTimelineSwap, buckets, startOfDay, farFuture);
    timeline.network = BriefingParts::hourlyTraffic(
        BriefingParts::orEmpty(sources.network.archive).bucketsInRange(startOfDay, now + Seconds(60)));
    if (lead)
        for (const auto& sample : lead->samples)
            if (sample.time >= startOfDay)
                timeline.claude.push_back({ sample.time, sample.used });
    cpuHours = BriefingParts::values(timeline.cpu);

    std::vector<Marker> collected;
    for (const auto& event : BriefingParts::orEmpty(sources.network.events))
        if (event.time >= startOfDay && (event.kind == "Sleep" || event.kind == "Wake"))
            collected.emplace_back(event.time, event.kind, BriefingColor {});
    // A median means cpuHours has values, and so has timeline.cpu, from which it was made; the
    // peak can therefore be dereferenced.
    if (const auto med = BriefingStatistics::median(cpuHours)) {
        const auto peak = std::max_element(timeline.cpu.begin(), timeline.cpu.end(),
            [](const TimePoint& a, const TimePoint& b) { return a.value < b.value; });
        // The peak must reach twice the median and at least 30 %. A median of 10 sets the bar at
        // 30, a median of 25 at 50.
        const double threshold = std::max(2 * *med, 30.0);
        if (peak->value >= threshold)
            collected.emplace_back(peak->time + Seconds(1'800),
                "CPU spike " + BriefingParts::truncatedText(peak->value) + "%",
                BriefingColor { BriefingColor::Role::orange, {} });
    }
    if (shortReset && *shortReset <= timelineEnd && lead) {
        const auto& owner = shortResetKind.value_or(lead->kind);
        collected.emplace_back(*shortReset, owner.displayName() + " 5-h reset", kindColor(owner));
    }
    if (sunset && *sunset <= timelineEnd)
        collected.emplace_back(*sunset, "Sunset", BriefingColor {});
    std::stable_sort(
        collected.begin(), collected.end(), [](const Marker& a, const Marker& b) { return a.time < b.time; });

    // Needs the sorted order, as it compares each marker with the last one kept. Sleep at 14:00
    // and Wake at 14:20 become one "Slept" marker at 14:00, while a gap of 30 minutes or more
    // keeps both. Another marker between the two prevents the merge.
    for (auto& marker : collected) {
        if (!markers.empty() && markers.back().label == "Sleep" && marker.label == "Wake"
            && (marker.time - markers.back().time).count() < 1'800) {
            const auto slept = markers.back().time;
            markers.back() = Marker(slept, "Slept " + sources.time.shortTime(slept), BriefingColor {});
            continue;
        }
        markers.push_back(std::move(marker));
    }
}

// The ranges end where today begins, so today's own load does not shift the band it is compared
// with. usualRange ignores hours at zero and gives no band for five hours or fewer.
void OverviewBriefing::fillBands(const BriefingSources& sources)
{
    const auto sevenDaysAgo = now - Seconds(604'800);
    const auto& buckets = BriefingParts::orEmpty(sources.system.archive).buckets;
    cpuBand = BriefingStatistics::usualRange(
        BriefingParts::values(BriefingParts::hourlyGauge(kTimelineCPU, buckets, sevenDaysAgo, startOfDay, true)));
    networkBand = BriefingStatistics::usualRange(BriefingParts::values(BriefingParts::hourlyTraffic(
        BriefingParts::orEmpty(sources.network.archive).bucketsInRange(sevenDaysAgo, startOfDay))));
}

} // namespace tallyvane
