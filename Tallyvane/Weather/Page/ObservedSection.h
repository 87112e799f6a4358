#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "Tallyvane/Weather/Widgets/WeatherContext.h"
#include "WeatherCore/AirQualityReading.h"
#include "WeatherCore/AirportObservation.h"
#include "WeatherCore/CombinedPoint.h"

namespace tallyvane {

// The airport observation beside the blended forecast of the same hour, as texts.
namespace ObservedSection {

inline constexpr const char* kInfo
    = "The latest report (METAR) from the nearest airport within 50 km, compared with the blended forecast for the "
      "same hour: a live check on how the forecast is tracking. Airport pressure (QNH) is not the same quantity as "
      "forecast sea-level pressure, so it is not compared. Observations are never counted as extra forecasts.";

// "Sion Airport" for "Sion Arpt, CH".
std::string shortStationName(const std::string& stationName);
// The point nearest in time to the observation; the earlier of equals. None without points.
std::optional<CombinedPoint> matchingPoint(const std::vector<CombinedPoint>& points, Date observedAt);
// "same", "+6 km/h", "−2°" from unrounded values in display units.
std::string temperatureDifference(double observedC, double forecastC, const WeatherContext& context);
std::string windDifference(double observedKph, double forecastKph, const WeatherContext& context);
// "270° (W)"
std::string compassText(double degrees);
// Always kilometres: "10 km", "16 km or more".
std::string visibilityText(double miles, bool lowerBound);
// The lowest layer with its base in feet, as aviation reports it whatever the user's units:
// "Broken at 1,500 ft"; unknown texts as received.
std::string cloudText(const std::string& clouds);

// Label, observed, forecast, difference: the six rows of the table.
std::vector<std::array<std::string, 4>> observationTable(
    const AirportObservation& observation, const CombinedPoint& point, const WeatherContext& context);
// "Zurich Airport · 14:50"
std::string subtitle(const AirportObservation& observation, const WeatherContext& context);
// The two lines of the header's badge: "12° observed", "Zurich Airport, 8 km · 14:50".
std::array<std::string, 2> observedBadge(const AirportObservation& observation, const WeatherContext& context);
// "No recent airport report", or "Airport observations off" when the switch is off.
std::string emptyText(bool airportEnabled);

} // namespace ObservedSection

// The air-quality reading of the hour, as texts.
namespace AirQualitySection {

inline constexpr const char* kInfo
    = "US AQI (0\u2013500) for this hour from Open-Meteo (Copernicus CAMS), passed through unchanged. It is a "
      "modelled grid value, not an official monitoring station. Bars compare each pollutant with the level where the "
      "US AQI turns \u2018unhealthy for sensitive groups\u2019. No hourly air-quality forecast is available from the "
      "free sources.";
inline constexpr const char* kUnavailable = "Unavailable \u00b7 retrying";

struct Pollutant {
    std::string name;
    double concentration = 0;
    double threshold = 0;
    std::string text; // "4.3 µg/m³"
    double fill = 0; // share of the track, 0...1 (the view keeps 2 points at least)
    bool over = false; // at or above the threshold: orange
    bool operator==(const Pollutant&) const = default;
};

enum class Band { green, yellow, orange, red };
Band band(std::int64_t value);
// "Open-Meteo", "WeatherMetro", or "Air quality" without a reported index.
std::string providerLabel(const std::optional<ProviderUSAirQualityIndex>& index);
std::optional<std::string> airQualitySubtitle(
    const std::optional<AirQualityReading>& reading, const WeatherContext& context);
// The rows of the pollutants the reading has, in the fixed order PM2.5, PM10, Ozone, NO₂, SO₂.
std::vector<Pollutant> pollutants(const AirQualityReading& reading);
std::string concentrationText(double microgramsPerCubicMetre);

} // namespace AirQualitySection
} // namespace tallyvane
