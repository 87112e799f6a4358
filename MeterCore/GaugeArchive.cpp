#include "MeterCore/GaugeArchive.h"

#include <algorithm>
#include <cmath>

#include "MeterCore/StoredBounds.h"

namespace tallyvane {

namespace {

// The start of the `length`-second slot (counted from 1970) that contains `date`.
double slotStart(Date date, double length)
{
    return std::floor(unixSeconds(date) / length) * length;
}

// into[metric] += value for every metric of `from`; both hold the same metrics but for a few, so
// nearly every name is found, and a new one goes in at its place.
template <class T> void addInto(MetricMap<T>& into, const MetricMap<T>& from)
{
    for (const auto& [metric, value] : from)
        into[metric] += value;
}

void addInto(GaugeBucket& into, const GaugeBucket& from)
{
    addInto(into.sums, from.sums);
    addInto(into.counts, from.counts);
}

bool startsEarlier(const GaugeBucket& a, const GaugeBucket& b)
{
    return a.start < b.start;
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

void GaugeBucket::shrinkToFit()
{
    sums.shrink_to_fit();
    counts.shrink_to_fit();
}

void GaugeArchive::record(const GaugeValues& values, Date time)
{
    // Written as a negation so that a NaN time is ignored too.
    if (lastRecorded && !(time > *lastRecorded))
        return;
    if (!StoredBounds::isStorableDate(unixSeconds(time)))
        return;
    // Every 6 s on the main thread: the values are walked where they are, not copied. A NaN, an
    // infinity or a value beyond any gauge (a sensor's garbage) is not recorded: the file could
    // not be written, or would be set aside at the next start.
    const auto finite = [](const auto& entry) { return StoredBounds::isStorableGauge(entry.first, entry.second); };
    if (std::ranges::none_of(values, finite))
        return;
    lastRecorded = time;

    const Date minute = dateFromUnixSeconds(slotStart(time, minuteSeconds));
    if (buckets.empty() || buckets.back().start != minute) {
        if (!buckets.empty())
            buckets.back().shrinkToFit(); // kept for the whole retention as it is now
        buckets.push_back(GaugeBucket { .start = minute, .seconds = 60, .sums = {}, .counts = {} });
    }
    auto& bucket = buckets.back();
    const double maximumCount = StoredBounds::maximumSamples(double(bucket.seconds));
    for (const auto& entry : values) {
        if (!finite(entry))
            continue;
        auto& count = bucket.counts[entry.first];
        if (double(count) >= maximumCount)
            continue; // a caller recording faster than any sampler: the file must stay readable
        bucket.sums[entry.first] += entry.second;
        count += 1;
    }
}

bool GaugeArchive::holdsOnlyRecordableSums() const
{
    return std::ranges::all_of(buckets, [](const GaugeBucket& bucket) {
        if (bucket.seconds != minuteSeconds && bucket.seconds != hourSeconds)
            return false;
        const double maximumCount = StoredBounds::maximumSamples(double(bucket.seconds));
        for (const auto& [metric, count] : bucket.counts)
            if (count < 0 || double(count) > maximumCount)
                return false;
        for (const auto& [metric, sum] : bucket.sums) {
            const auto count = bucket.counts.find(metric);
            if (!StoredBounds::isStorableGaugeSum(
                    metric, sum, count == bucket.counts.end() ? 0.0 : double((*count).second)))
                return false;
        }
        return true;
    });
}

void GaugeArchive::compact(int days, Date now)
{
    const double retention = (days == 90 ? 90 : 30) * daySeconds;
    const double cutOff = unixSeconds(now) - retention;
    const double hourBoundary = std::floor((unixSeconds(now) - daySeconds) / hourSeconds) * hourSeconds;

    // The buckets to fold, by hour and within an hour in list order, so that sums add up in the
    // same order whatever order the list is in.
    struct Folded {
        double hour;
        std::size_t index;
    };
    std::vector<Folded> folded;
    std::vector<GaugeBucket> result;
    for (std::size_t index = 0; index < buckets.size(); ++index) {
        auto& bucket = buckets[index];
        const double start = unixSeconds(bucket.start);
        // A NaN start has no place in the order: dropped.
        if (std::isnan(start) || start < cutOff)
            continue;
        if (start >= hourBoundary)
            result.push_back(std::move(bucket));
        else
            folded.push_back(Folded { .hour = slotStart(bucket.start, hourSeconds), .index = index });
    }
    const auto byHour = [](const Folded& a, const Folded& b) { return a.hour < b.hour; };
    if (!std::is_sorted(folded.begin(), folded.end(), byHour))
        std::stable_sort(folded.begin(), folded.end(), byHour);
    if (!std::is_sorted(result.begin(), result.end(), startsEarlier))
        std::stable_sort(result.begin(), result.end(), startsEarlier);

    const auto recent = std::ssize(result);
    for (const auto& [hour, index] : folded) {
        auto& bucket = buckets[index];
        if (std::ssize(result) > recent && unixSeconds(result.back().start) == hour) {
            addInto(result.back(), bucket);
            continue;
        }
        // The first bucket of its hour becomes the hourly bucket, without copying its maps.
        bucket.start = dateFromUnixSeconds(hour);
        bucket.seconds = 3600;
        result.push_back(std::move(bucket));
    }
    // Two ordered runs, the recent buckets and the hours: merging them is the stable sort of the
    // whole list, and in the usual case no more than a rotation.
    std::inplace_merge(result.begin(), result.begin() + recent, result.end(), startsEarlier);
    buckets = std::move(result);
}

} // namespace tallyvane
