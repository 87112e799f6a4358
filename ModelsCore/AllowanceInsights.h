#pragma once

#include <array>
#include <optional>
#include <vector>

#include "MeterCore/Calendar.h"
#include "ModelsCore/AllowanceProjection.h"

namespace tallyvane::AllowanceInsights {

// One summary per reset hour (UTC), oldest first; a cycle whose successor started before its
// reset ends at that start.
std::vector<AllowanceCycleSummary> cycleSummaries(const std::vector<AllowanceSample>& samples, double windowLength);
std::optional<double> median(std::vector<double> values);
// Where the use grew: rows Monday (0) to Sunday (6), columns the local hour of the later reading.
std::array<std::array<double, 24>, 7> weekdayHourIncreases(
    const std::vector<AllowanceSample>& samples, Date start, const Calendar& calendar, double gapTolerance);

} // namespace tallyvane::AllowanceInsights
