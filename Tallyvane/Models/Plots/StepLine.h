#pragma once

#include <cstddef>
#include <vector>

#include "Tallyvane/Charts/ChartContent.h"

namespace tallyvane {

// A step line built point by point: level from each point until the next one's x, then straight to
// its value; a gap where a new run begins, so no line bridges two runs. Lets a chart step its own
// readings without first copying them into a list of labelled points.
class StepLine {
public:
    void reserve(std::size_t points) { m_line.reserve(points * 2); }
    // `sameRun`: the point continues the previous point's run (ignored for the first point).
    void add(double x, double used, bool sameRun);
    std::vector<ChartPoint> take() { return std::move(m_line); }

private:
    std::vector<ChartPoint> m_line;
    double m_previousUsed = 0;
};

} // namespace tallyvane
