#include "MeterCore/GaugeArchive.h"

#include <algorithm>
#include <cmath>

namespace tallyvane {

namespace {

    // The start of the `length`-second slot (counted from 1970) that contains `date`.
    double slotStart(Date date, double length) { return std::floor(unixSeconds(date) / length) * length; }

    void addInto(GaugeBucket& into, const GaugeBucket& from)
    {
        for (const auto& [metric, sum] : from.sums)
            into.sums[metric] += sum;
        for (const auto& [metric, count] : from.counts)
            into.counts[metric] += count;
    }

} // namespace

std::optional<double> GaugeBucket::average(const std::string& metric) const
{
    const auto count = counts.find(metric);
    const auto sum = sums.find(metric);
    if (count == counts.end() || count->second <= 0 || sum == sums.end())
        return std::nullopt;
    return sum->second / double(count->second);
}

void GaugeArchive::record(const std::map<std::string, double>& values, Date time)
{
    // Written as a negation so that a NaN time is ignored too.
    if (lastRecorded && !(time > *lastRecorded))
        return;
    if (!std::isfinite(unixSeconds(time)))
        return;
    std::map<std::string, double> kept;
    for (const auto& [metric, value] : values) {
        if (std::isfinite(value))
            kept.emplace(metric, value);
    }
    if (kept.empty())
        return;
    lastRecorded = time;

    const Date minute = dateFromUnixSeconds(slotStart(time, minuteSeconds));
    if (buckets.empty() || buckets.back().start != minute)
        buckets.push_back(GaugeBucket { .start = minute, .seconds = 60, .sums = {}, .counts = {} });
    auto& bucket = buckets.back();
    for (const auto& [metric, value] : kept) {
        bucket.sums[metric] += value;
        bucket.counts[metric] += 1;
    }
}

void GaugeArchive::compact(int days, Date now)
{
    const double retention = (days == 90 ? 90 : 30) * daySeconds;
    const double cutOff = unixSeconds(now) - retention;
    const double hourBoundary = std::floor((unixSeconds(now) - daySeconds) / hourSeconds) * hourSeconds;

    std::vector<GaugeBucket> result;
    std::map<double, GaugeBucket> hours;
    for (auto& bucket : buckets) {
        const double start = unixSeconds(bucket.start);
        if (start < cutOff)
            continue;
        if (start >= hourBoundary) {
            result.push_back(std::move(bucket));
            continue;
        }
        const double hour = slotStart(bucket.start, hourSeconds);
        if (const auto found = hours.find(hour); found != hours.end()) {
            addInto(found->second, bucket);
            continue;
        }
        // The first bucket of its hour becomes the hourly bucket, without copying its maps.
        bucket.start = dateFromUnixSeconds(hour);
        bucket.seconds = 3600;
        hours.emplace(hour, std::move(bucket));
    }
    for (auto& [hour, bucket] : hours)
        result.push_back(std::move(bucket));
    std::stable_sort(result.begin(), result.end(),
        [](const GaugeBucket& a, const GaugeBucket& b) { return a.start < b.start; });
    buckets = std::move(result);
}

} // namespace tallyvane
