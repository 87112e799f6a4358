#pragma once

#include <QRectF>

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "Tallyvane/Charts/ChartContent.h"

namespace tallyvane {

// The device pixel columns the per-app CPU bands are filled on, counted from the widget's left.
// A band point fills the columns whose left side lies in its span, at least one, so a step
// narrower than a pixel is still drawn (under the next step where they share the column). The
// read-out asks the same columns which step the pointer is over, so it names what is drawn there.
class CPUStackColumns {
public:
    CPUStackColumns(const QRectF& plot, std::pair<double, double> xRange, double ratio);

    // The columns [first, end) the plot covers.
    int first() const { return m_first; }
    int end() const { return m_end; }
    // The columns [left, right) a band point fills, before they are cut to the plot's.
    std::pair<int, int> span(const ChartPoint& point) const;
    // The point of `points` (one band's, ascending) drawn last in the column under widget x
    // `position`; none where no point is drawn.
    std::optional<std::size_t> pointAt(const std::vector<ChartPoint>& points, double position) const;

private:
    // The first column whose left side lies at or after data x `x`.
    int edge(double x) const;

    double m_ratio;
    double m_left; // the plot's left, in device pixels
    double m_xLow;
    double m_scale; // device pixels per unit of x
    int m_first;
    int m_end;
};

} // namespace tallyvane
