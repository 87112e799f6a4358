/*
 * Writes two entries for each point after the first: a corner or gap, then the value.
 */
#include "Tallyvane/Models/Plots/StepLine.h"

namespace tallyvane {

void StepLine::add(double x, double used, bool sameRun)
{
    if (!m_line.empty())
        m_line.push_back({ x, sameRun ? m_previousUsed : kChartGap });
    m_line.push_back({ x, used });
    m_previousUsed = used;
}

} // namespace tallyvane
