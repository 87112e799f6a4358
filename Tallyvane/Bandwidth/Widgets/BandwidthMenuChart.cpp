/*
 * Turns traffic samples into what the mirrored chart draws. points() picks raw samples or
 * quarter-hour means by the range, geometry() maps those points to coordinates, and peak() and
 * inspectedIndex() give indices into the same vector. The functions hold no state between calls.
 */
#include "Tallyvane/Bandwidth/Widgets/BandwidthMenuChart.h"

#include <algorithm>
#include <cmath>

#include "MeterCore/WholeNumbers.h"

namespace tallyvane::BandwidthMenu {

namespace {

struct Bucket {
    std::int64_t number = 0;
    double down = 0;
    double up = 0;
    std::size_t count = 0;
};

std::vector<Point> tenMinutes(const std::deque<TrafficSample>& samples, Date cutOff)
{
    // Walks back to the oldest sample of the unbroken recent run, then copies forward, so the
    // result keeps the deque's order and its size is known beforehand.
    auto first = samples.end();
    while (first != samples.begin() && std::prev(first)->time >= cutOff)
        --first;
    std::vector<Point> result;
    result.reserve(std::size_t(samples.end() - first));
    for (auto it = first; it != samples.end(); ++it)
        result.push_back({ it->time, it->download, it->upload });
    return result;
}

std::vector<Point> quarterHours(const std::deque<TrafficSample>& samples, Date cutOff)
{
    // Walking back from the newest, samples in time order stay in the bucket visited last; its
    // span is checked first, and only a sample outside it computes its bucket number and looks
    // for it, so a straggler from a set-back clock still lands in its own bucket.
    std::vector<Bucket> buckets;
    Bucket* current = nullptr;
    double start = 0;
    double end = 0;
    for (auto it = samples.rbegin(); it != samples.rend() && !(it->time < cutOff); ++it) {
        const double seconds = unixSeconds(it->time);
        if (!current || !(seconds >= start && seconds < end)) {
            const auto number = std::floor(seconds / kBucketSeconds);
            // A time that is not finite has no bucket, and converting it to an integer would be
            // undefined.
            if (!std::isfinite(number))
                continue;
            const auto key = std::int64_t(number);
            auto found
                = std::find_if(buckets.begin(), buckets.end(), [key](const Bucket& b) { return b.number == key; });
            if (found == buckets.end()) {
                buckets.push_back({ key, 0, 0, 0 });
                found = buckets.end() - 1;
            }
            // Taken again after push_back, which may have moved the buckets in memory.
            current = &*found;
            // For 1000 s the bucket number is floor(1000 / 900) = 1, and its span runs from 900 up
            // to but not including 1800.
            start = number * kBucketSeconds;
            end = start + kBucketSeconds;
        }
        current->down += it->download;
        current->up += it->upload;
        ++current->count;
    }
    // Buckets were created newest first, or out of order after a clock change; the chart needs
    // them oldest first.
    std::sort(buckets.begin(), buckets.end(), [](const Bucket& a, const Bucket& b) { return a.number < b.number; });
    std::vector<Point> result;
    result.reserve(buckets.size());
    for (const auto& bucket : buckets)
        result.push_back({ dateFromUnixSeconds(double(bucket.number) * kBucketSeconds),
            bucket.down / double(bucket.count), bucket.up / double(bucket.count) });
    return result;
}

} // namespace

std::vector<Point> points(const std::deque<TrafficSample>& samples, std::string_view range, Date now)
{
    if (isTenMinutes(range))
        return tenMinutes(samples, now - Seconds(kLiveWindow));
    return quarterHours(samples, now - Seconds(kDayWindow));
}

std::optional<std::size_t> peak(const std::vector<Point>& points)
{
    if (points.empty())
        return std::nullopt;
    std::size_t best = 0;
    // The strict comparison keeps the earliest of equal peaks.
    for (std::size_t i = 1; i < points.size(); ++i)
        if (points[i].down > points[best].down)
            best = i;
    return best;
}

ChartGeometry geometry(const std::vector<Point>& points, double width, double height)
{
    ChartGeometry result;
    // Starting at 1 keeps the scale above zero when there is no traffic. As the first value in
    // std::max it also keeps a NaN rate from being chosen.
    double top = 1;
    for (const auto& point : points)
        top = std::max({ top, point.down, point.up });
    result.scale = std::sqrt(top);
    result.base = 0.6 * height;
    const auto n = points.size();
    result.x.reserve(n);
    result.down.reserve(n);
    result.up.reserve(n);
    // Negative or missing rates sit on the baseline.
    const auto root = [](double value) { return value > 0 ? std::sqrt(value) : 0.0; };
    for (std::size_t i = 0; i < n; ++i) {
        result.x.push_back(n == 1 ? 0 : width * double(i) / double(n - 1));
        // At height 92 the baseline is 55.2. The top rate as download reaches y = 4, a quarter of
        // it reaches half as far (29.6), and the top rate as upload reaches y = 90.
        result.down.push_back(result.base - (result.base - 4) * root(points[i].down) / result.scale);
        result.up.push_back(result.base + (height - result.base - 2) * root(points[i].up) / result.scale);
    }
    return result;
}

std::optional<std::size_t> inspectedIndex(double x, double width, std::size_t count)
{
    if (count < 2 || !(width > 0))
        return std::nullopt;
    // Points are evenly spaced, so with width 200 and 5 points x = 120 gives 2.4 and picks index
    // 2. A pointer beyond either edge is clamped to the first or last point.
    const auto index = roundedHalfAwayFromZero(x / width * double(count - 1));
    if (!index)
        return std::nullopt;
    return std::size_t(std::clamp<std::int64_t>(*index, 0, std::int64_t(count - 1)));
}

} // namespace tallyvane::BandwidthMenu
