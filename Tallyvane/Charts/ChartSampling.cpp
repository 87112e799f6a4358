/*
 * Works on points sorted by x: a binary search finds the one nearest a position, and a single
 * forward pass thins a long series by replacing the points that share a pixel column with the few
 * that shape the line there.
 */
#include "Tallyvane/Charts/ChartSampling.h"

#include <algorithm>
#include <cmath>

namespace tallyvane::ChartSampling {

std::optional<std::size_t> nearestIndex(std::span<const ChartPoint> points, double x)
{
    if (points.empty() || std::isnan(x))
        return std::nullopt;
    const auto after = std::lower_bound(
        points.begin(), points.end(), x, [](const ChartPoint& point, double value) { return point.x < value; });
    // Both ends return early, so below this a neighbour exists on either side of x.
    if (after == points.begin())
        return 0;
    if (after == points.end())
        return points.size() - 1;
    const auto before = after - 1;
    const std::size_t index = std::size_t(before - points.begin());
    return x - before->x <= after->x - x ? index : index + 1;
}

std::vector<ChartPoint> decimated(std::span<const ChartPoint> points, double low, double high, int columns)
{
    // Written as !(high > low) so a NaN bound also returns the points unchanged, and the scale
    // below never divides by zero.
    if (columns <= 0 || points.size() <= std::size_t(columns) * 4 || !(high > low))
        return { points.begin(), points.end() };
    std::vector<ChartPoint> result;
    result.reserve(std::size_t(columns) * 4 + 8);
    const double scale = columns / (high - low);
    std::size_t i = 0;
    while (i < points.size()) {
        if (std::isnan(points[i].y)) {
            // Consecutive gaps shrink to one, which still breaks the line.
            if (result.empty() || !std::isnan(result.back().y))
                result.push_back(points[i]);
            ++i;
            continue;
        }
        // Points outside [low, high] fall into columns below 0 or past the last; they are thinned
        // too, not dropped.
        const double column = std::floor((points[i].x - low) * scale);
        const ChartPoint first = points[i];
        ChartPoint lowest = first;
        ChartPoint highest = first;
        ChartPoint last = first;
        ++i;
        while (i < points.size() && !std::isnan(points[i].y) && std::floor((points[i].x - low) * scale) == column) {
            const ChartPoint& point = points[i];
            if (point.y < lowest.y)
                lowest = point;
            if (point.y > highest.y)
                highest = point;
            last = point;
            ++i;
        }
        result.push_back(first);
        // The extremes in their own order keep the line's shape inside the column.
        const bool lowFirst = lowest.x <= highest.x;
        // Comparing with the last point kept avoids repeats: y values 1, 2, 3 at rising x in one
        // column leave just 1 and 3.
        for (const ChartPoint* extreme : { lowFirst ? &lowest : &highest, lowFirst ? &highest : &lowest })
            if (extreme->x != result.back().x || extreme->y != result.back().y)
                result.push_back(*extreme);
        if (last.x != result.back().x || last.y != result.back().y)
            result.push_back(last);
    }
    return result;
}

} // namespace tallyvane::ChartSampling
