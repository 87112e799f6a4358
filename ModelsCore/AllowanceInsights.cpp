/*
 * Summarises allowance samples for display over many cycles: it groups them into cycles by reset
 * hour, takes medians, and spreads increases in use over a table of weekday and hour. Samples may
 * arrive in any order, since both the grouping and the table sort them by time first. Cycle ends
 * are worked out from the following group, so the groups must be in reset order before the
 * summaries are built.
 */
#include "ModelsCore/AllowanceInsights.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "MeterCore/JsonGuard.h"

namespace tallyvane::AllowanceInsights {

namespace {

std::vector<AllowanceSample> byTime(std::vector<AllowanceSample> samples)
{
    std::stable_sort(samples.begin(), samples.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
    return samples;
}

// Needs at least one sample, as it starts from the first.
Date latestReset(const std::vector<AllowanceSample>& samples)
{
    Date latest = samples.front().reset;
    for (const auto& sample : samples)
        latest = std::max(latest, sample.reset);
    return latest;
}

} // namespace

std::vector<AllowanceCycleSummary> cycleSummaries(const std::vector<AllowanceSample>& samples, double windowLength)
{
    // Grouped by the reset's whole UTC hour (halves away from zero), each group in input order.
    std::map<std::int64_t, std::vector<AllowanceSample>> byResetHour;
    for (const auto& sample : samples) {
        if (sample.used >= 0 && sample.used <= 100) {
            // Rounding to the hour joins resets that jitter around it: 09:59:58 and 10:00:03 both
            // fall under 10:00. A reset that gives no valid integer hour drops its sample.
            if (const auto hour = checkedInteger(std::round(unixSeconds(sample.reset) / 3600.0)))
                byResetHour[*hour].push_back(sample);
        }
    }
    std::vector<std::vector<AllowanceSample>> groups;
    for (auto& [hour, members] : byResetHour)
        groups.push_back(byTime(std::move(members)));
    std::stable_sort(
        groups.begin(), groups.end(), [](const auto& a, const auto& b) { return a.front().reset < b.front().reset; });

    std::vector<AllowanceCycleSummary> summaries;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const Date reset = latestReset(groups[i]);
        const Date start = reset - Seconds(windowLength);
        Date end = reset;
        // The next cycle's start is its reset minus the window. For a five-hour window with resets
        // at 10:00 and 14:00, the first cycle ends at 09:00; with the next reset at 20:00, the
        // start of 15:00 is clamped back to 10:00.
        if (i + 1 < groups.size())
            end = std::clamp(latestReset(groups[i + 1]) - Seconds(windowLength), start, reset);
        // Moving the group out is fine here because later rounds read only groups after it.
        summaries.push_back({ start, reset, end, std::move(groups[i]) });
    }
    return summaries;
}

std::optional<double> median(std::vector<double> values)
{
    if (values.empty())
        return std::nullopt;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    // An even count takes the mean of the middle pair: 1, 2, 4, 10 gives 3.
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) * 0.5;
}

std::array<std::array<double, 24>, 7> weekdayHourIncreases(
    const std::vector<AllowanceSample>& samples, Date start, const Calendar& calendar, double gapTolerance)
{
    std::array<std::array<double, 24>, 7> table {};
    std::vector<AllowanceSample> kept;
    for (const auto& sample : samples) {
        if (sample.time >= start)
            kept.push_back(sample);
    }
    kept = byTime(std::move(kept));
    for (std::size_t i = 1; i < kept.size(); ++i) {
        const auto& a = kept[i - 1];
        const auto& b = kept[i];
        // Only a rise between neighbouring readings of one cycle counts; resets an hour or more
        // apart mean a new cycle, and a long gap can't tell in which hour the use grew.
        if (!(b.used > a.used) || !(std::fabs((b.reset - a.reset).count()) < 3'600)
            || !((b.time - a.time).count() <= gapTolerance))
            continue;
        const LocalDateTime local = calendar.local(b.time);
        if (local.weekday < 1 || local.weekday > 7 || local.hour < 0 || local.hour > 23)
            continue;
        // Calendar weekdays run from Sunday as 1, so Monday (2) lands in row 0 and Sunday in row
        // 6.
        table[std::size_t((local.weekday + 5) % 7)][std::size_t(local.hour)] += b.used - a.used;
    }
    return table;
}

} // namespace tallyvane::AllowanceInsights
