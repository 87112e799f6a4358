#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Tallyvane/Weather/Widgets/WeatherContext.h"
#include "WeatherCore/AirportObservation.h"
#include "WeatherCore/CombinedPoint.h"
#include "WeatherCore/PublicWeatherAlert.h"
#include "WeatherCore/SourceForecast.h"

namespace tallyvane {

// The weather page's shared values: what its sections read, derived from the central model's
// forecasts and observation at the page's present. Pure; the page recomputes them per draw.
namespace WeatherPageFrame {

inline constexpr const char* kChartHoursKey = "window.weather.chartHours";
inline constexpr const char* kCompareVariableKey = "window.weather.compareVariable";
inline constexpr const char* kWindowHoursKey = "window.weather.windowHours";

inline constexpr const char* kForecastInfo
    = "One time axis for every lane. Temperature: the blended forecast, shaded from the lowest to the highest source, "
      "with feels-like dashed and the latest airport observation as a dot. Rain: hourly chance (line) and amount "
      "(bars). Wind: average speed (line), gusts (dots) and the direction it blows towards (arrows). Bottom strip: "
      "clear-sky UV, the maximum before cloud. Night is shaded. Click or drag across the chart to read any hour.";
inline constexpr const char* kCompareInfo
    = "Each forecast\u2019s own values on a shared axis for the next 3 days. Gaps are hours a source doesn\u2019t "
      "cover: GFS is every 3 hours, and MET Norway thins to 6-hourly after about 60 hours. Disagreement shows "
      "uncertainty, not which source is right. MET Norway and DWD share ECMWF lineage.";

// 48, 72 or 240; anything else reads as 48.
int chartHours(std::optional<double> stored);
// 1 to 4; anything else reads as 2.
int windowHours(std::optional<double> stored);
// "Next 10 days", "Next 3 days", "Next 48 hours"
std::string chartTitle(int hours);
// The leading points before now + hours.
std::vector<CombinedPoint> chartPoints(const std::vector<CombinedPoint>& points, Date now, int hours);

std::vector<SourceForecast> currentForecasts(const std::vector<SourceForecast>& forecasts, Date now);
// Observed at most 90 minutes ago (or 5 ahead) within 50 km; otherwise none.
std::optional<AirportObservation> recentObservation(const std::optional<AirportObservation>& observation, Date now);
// Every current forecast's alerts that have not expired, in order, as they come.
std::vector<PublicWeatherAlert> activeAlerts(const std::vector<SourceForecast>& forecasts, Date now);

// "Updated 14:05 · 3 sources · NWS alerts" and its tooltip.
std::string caption(const std::vector<SourceForecast>& forecasts, const WeatherContext& context);
std::string captionTooltip(const std::vector<SourceForecast>& forecasts, Date now);
// "Feels 19° · Wind 14 km/h · Humidity 62%"
std::string currentDetails(const CombinedPoint& point, const WeatherContext& context);

} // namespace WeatherPageFrame
} // namespace tallyvane
