#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Tallyvane/Kit/InsightBlocks.h"
#include "Tallyvane/Weather/Widgets/WeatherContext.h"
#include "WeatherCore/CombinedPoint.h"
#include "WeatherCore/GoodTimes.h"

namespace tallyvane {

// The good-time finder's texts and the outlook cards: what the page asks the weather insights,
// and how it words the answers.
namespace GoodTimeSection {

inline constexpr const char* kNoMatch = "No match \u00b7 try fewer conditions";

// The search as the page runs it: 5 windows at most over the next 72 hours.
std::vector<WeatherInsights::Window> windows(const std::vector<CombinedPoint>& points, const WeatherContext& context,
    int windowHours, const WeatherInsights::Criteria& criteria);
// The window with the lowest penalty; the earliest of equals. None for an empty list.
std::optional<WeatherInsights::Window> best(const std::vector<WeatherInsights::Window>& windows);
std::string explanation(const WeatherContext& context);
// "18°–26°"
std::string comfortTitle(const WeatherContext& context);
// "1 hour", "2 hours"
std::string durationTitle(int hours);
// "Today 14:00–16:00"
std::string timeRange(const WeatherInsights::Window& window, const WeatherContext& context);
// "19°–23° · wind 14 km/h · rain 10% · UV 4"
std::string windowSummary(const WeatherInsights::Window& window, const WeatherContext& context);

} // namespace GoodTimeSection

namespace OutlookCards {

// Rain (always), UV (when there is UV data) and wind (when there is wind data).
std::vector<InsightAnswer> cards(const std::vector<CombinedPoint>& points, const WeatherContext& context);
// "8–24 km/h", or "—".
std::string windRangeText(
    std::optional<double> lowestKph, std::optional<double> highestKph, const WeatherContext& context);

} // namespace OutlookCards
} // namespace tallyvane
