/*
 * Groups gauge and traffic buckets by the UTC hour they start in and turns figures into short
 * texts. Both hourly functions collect into a map keyed by hour start, which yields ascending
 * points without a sort. The other section builders draw their series, bands and percentages from
 * here.
 */
#include "Tallyvane/Overview/BriefingParts.h"

#include <fmt/format.h>

#include "MeterCore/WholeNumbers.h"

namespace tallyvane::BriefingParts {

namespace {

// The division is sound because hourlyGauge creates an entry only together with its first count.
std::vector<OverviewBriefing::TimePoint> hourlyMeans(const std::map<Date, std::pair<double, int>>& hours)
{
    std::vector<OverviewBriefing::TimePoint> result;
    result.reserve(hours.size());
    for (const auto& [hour, sum] : hours)
        result.push_back({ hour, sum.first / sum.second });
    return result;
}

// An empty value becomes an em dash, so a figure that has no whole number still shows something.
std::string wholeText(std::optional<std::int64_t> value)
{
    return value ? fmt::format("{}", *value) : std::string("\u2014");
}

} // namespace

std::vector<OverviewBriefing::TimePoint> hourlyGauge(
    const std::string& metric, const std::vector<GaugeBucket>& buckets, Date from, Date to, bool afterFrom)
{
    std::map<Date, std::pair<double, int>> hours;
    for (const auto& bucket : buckets) {
        if (bucket.start < from || (afterFrom && bucket.start == from) || bucket.start >= to)
            continue;
        // An hour without a reading gets no point, not a zero. Averages of 10, 20 and 60 in one
        // hour give 30, however long each bucket lasted.
        if (const auto average = bucket.average(metric)) {
            auto& sum = hours[hourStart(bucket.start)];
            sum.first += *average;
            sum.second += 1;
        }
    }
    return hourlyMeans(hours);
}

std::vector<OverviewBriefing::TimePoint> hourlyTraffic(const std::vector<TrafficBucket>& buckets)
{
    // Unlike the gauge, an hour whose buckets moved nothing still gets a point of 0.
    std::map<Date, double> hours;
    for (const auto& bucket : buckets)
        hours[hourStart(bucket.start)] += traffic(bucket);
    std::vector<OverviewBriefing::TimePoint> result;
    result.reserve(hours.size());
    for (const auto& [hour, bytes] : hours)
        result.push_back({ hour, bytes });
    return result;
}

std::vector<double> values(const std::vector<OverviewBriefing::TimePoint>& points)
{
    std::vector<double> result;
    result.reserve(points.size());
    for (const auto& point : points)
        result.push_back(point.value);
    return result;
}

std::string roundedText(double value)
{
    return wholeText(roundedHalfAwayFromZero(value));
}

// Cuts the fraction off, so 79.9 reads 79 and a figure below a limit is not shown as having
// reached it.
std::string truncatedText(double value)
{
    return wholeText(truncatedTowardZero(value));
}

} // namespace tallyvane::BriefingParts
