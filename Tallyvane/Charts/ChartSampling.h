#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "Tallyvane/Charts/ChartContent.h"

namespace tallyvane::ChartSampling {

// The index of the point whose x is nearest to `x` among points sorted by x, by binary search;
// the earlier point on a tie. Points with a gap (y NaN) are still found.
std::optional<std::size_t> nearestIndex(std::span<const ChartPoint> points, double x);

// Reduces a line to at most four points per pixel column (first, lowest, highest, last), keeping
// gaps, so a long series paints in time proportional to the chart's width. `columns` is the
// plot's width in device pixels over [low, high].
std::vector<ChartPoint> decimated(std::span<const ChartPoint> points, double low, double high, int columns);

} // namespace tallyvane::ChartSampling
