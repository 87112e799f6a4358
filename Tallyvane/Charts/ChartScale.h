#pragma once

#include <utility>
#include <vector>

#include "MeterCore/Calendar.h"

namespace tallyvane::ChartScale {

// The number of marks an automatic value axis aims at.
inline constexpr int kValueMarks = 5;

// About `count` evenly spaced round values (1, 2 or 5 times a power of ten) inside [low, high].
std::vector<double> valueTicks(double low, double high, int count);

// [low, high] widened outward to the nearest of those values, so both ends carry a mark.
std::pair<double, double> markedRange(double low, double high, int count);

// About `count` time marks (Unix seconds) inside [low, high] on a round step (seconds, minutes,
// hours or days): at most `count` steps apart, and never fewer than `count` - 1 marks where a finer
// step comes nearer `count`. Day steps fall on local midnights of the calendar.
std::vector<double> timeTicks(double low, double high, const Calendar& calendar, int count = 4);

// Time marks as near `count` as a round step comes: those of the step above or of the next finer
// one, whichever are nearer in number (the coarser on a tie).
std::vector<double> timeTicksNear(double low, double high, const Calendar& calendar, int count);

// The round step in seconds those marks are set at; marks under a minute apart need their seconds.
double timeStep(double low, double high, const Calendar& calendar, int count = 4);

// The range of the data, widened so a flat series still has height, with zero included for
// values that are all of one sign when `includeZero`.
std::pair<double, double> paddedRange(double low, double high, bool includeZero);

// The range an automatic value axis shows: the padded range widened to its marks, so no value
// stands above the highest label or below the lowest.
std::pair<double, double> automaticRange(double low, double high, bool includeZero);

} // namespace tallyvane::ChartScale
