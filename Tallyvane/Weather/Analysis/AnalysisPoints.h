#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "MeterCore/Date.h"
#include "WeatherCore/CombinedPoint.h"
#include "WeatherCore/WeatherSettings.h"

namespace tallyvane {

// The analysis page's shared view of its blended points: the chosen range, the inspected hour,
// the time axis every chart shares, the unbroken runs the lines follow and the small texts every
// section uses. Pure; main thread.
namespace AnalysisPoints {

// One optional field of a blended hour, for the lanes and the runs.
using Field = std::optional<double> CombinedPoint::*;

inline constexpr int kDefaultHours = 48;
inline constexpr int kBlendHours = 240;
// The longest step between two hours that a line still joins.
inline constexpr double kRunGapSeconds = 5'400;

// The points from the start of the current UTC hour (included) to `hours` later (excluded).
std::vector<CombinedPoint> visible(const std::vector<CombinedPoint>& all, Date now, int hours);
// The visible point nearest the inspection time, the earlier on a tie; the first without one.
std::optional<CombinedPoint> inspected(const std::vector<CombinedPoint>& visible, std::optional<Date> inspect);
// The first visible time (now without points) to the last, never shorter than an hour.
std::pair<Date, Date> timeDomain(const std::vector<CombinedPoint>& visible, Date now);
// The run number of every point: a new run after a step of more than 90 minutes and, with a
// field, after a point that lacks it, so a line never bridges a gap or a missing value.
std::vector<std::int64_t> runs(const std::vector<CombinedPoint>& visible, std::optional<Field> field = std::nullopt);

// "—" for an absent value, else printf-style with `decimals` places and the suffix.
std::string measureText(std::optional<double> value, int decimals, std::string_view suffix);
// °C in the user's unit, unrounded.
double displayTemperature(double celsius, TemperatureUnit unit);
std::string_view temperatureUnitLabel(TemperatureUnit unit); // "°C", "°F"

// The stored choices the page's pickers can write; anything else reads as the default.
int normalisedHours(double stored); // 24, 48, 72, 240; else 48
std::string normalisedPage(std::string_view stored); // "forecast", "sources", "data"
std::string normalisedMetric(std::string_view stored); // "temperature", "wind", "rain", "chance"

// "Close agreement · 3 contributing feeds · Latest source update Dec 11, 3:05 PM" (or "No fetch
// time" when `latestUpdate` is empty).
std::string agreementLine(const CombinedPoint& point, const std::optional<std::string>& latestUpdate);

// The three figures beside the condition tile: feels like, rain in the next hour, wind.
struct ConditionFigures {
    std::string temperature;
    std::string feelsLike;
    std::string rainChance;
    std::string wind;
};
ConditionFigures conditionFigures(const CombinedPoint& point, const WeatherSettings& settings);

} // namespace AnalysisPoints
} // namespace tallyvane
