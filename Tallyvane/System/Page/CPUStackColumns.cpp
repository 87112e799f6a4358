#include "Tallyvane/System/Page/CPUStackColumns.h"

#include <algorithm>
#include <cmath>

namespace tallyvane {

CPUStackColumns::CPUStackColumns(const QRectF& plot, std::pair<double, double> xRange, double ratio)
    : m_ratio(ratio)
    , m_left(plot.left() * ratio)
    , m_xLow(xRange.first)
    , m_scale(plot.width() * ratio / (xRange.second - xRange.first))
    , m_first(int(std::floor(plot.left() * ratio)))
    , m_end(int(std::ceil(plot.right() * ratio)))
{
}

int CPUStackColumns::edge(double x) const
{
    return int(std::ceil(m_left + (x - m_xLow) * m_scale));
}

std::pair<int, int> CPUStackColumns::span(const ChartPoint& point) const
{
    const int left = edge(point.x);
    return { left, std::max(left + 1, edge(point.x1)) };
}

std::optional<std::size_t> CPUStackColumns::pointAt(const std::vector<ChartPoint>& points, double position) const
{
    // The pointer over a pixel stands at its left side; a position computed back from a pixel may
    // fall a rounding error short of it.
    const int column = int(std::floor(position * m_ratio + 1e-6));
    if (column < m_first || column >= m_end)
        return std::nullopt;
    // Spans follow one another, so the last point starting at or before the column is the one
    // painted over any other there.
    const auto after = std::partition_point(
        points.begin(), points.end(), [&](const ChartPoint& point) { return edge(point.x) <= column; });
    if (after == points.begin())
        return std::nullopt;
    const auto index = std::size_t(after - points.begin() - 1);
    const ChartPoint& point = points[index];
    if (!std::isfinite(point.x1) || column >= span(point).second)
        return std::nullopt;
    return index;
}

} // namespace tallyvane
