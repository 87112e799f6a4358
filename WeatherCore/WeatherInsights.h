#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "MeterCore/Date.h"
#include "WeatherCore/CombinedPoint.h"
#include "WeatherCore/ForecastPoint.h"
#include "WeatherCore/SourceForecast.h"

// Questions the weather views ask of a consensus series (ascending hourly CombinedPoint values)
// or of the raw source forecasts. Pure functions; nothing is stored.
namespace tallyvane::WeatherInsights {

struct RainOutlook {
    std::optional<CombinedPoint> wettest; // the first point with the highest rain chance
    double totalMm = 0; // sum of the rain amounts that are given
    int hoursWithChance = 0; // points that carry a rain chance, whatever its value

    bool operator==(const RainOutlook&) const = default;
};

struct Run {
    Date start; // the first point's time
    Date end; // the last point's time plus one hour
    CombinedPoint peak;

    bool operator==(const Run&) const = default;
};

struct WindOutlook {
    std::optional<CombinedPoint> gustiest;
    std::optional<double> lowestWind; // km/h
    std::optional<double> highestWind;
    std::optional<Date> gustCoverageEnd; // time of the last point with a gust, no hour added

    bool operator==(const WindOutlook&) const = default;
};

struct Disagreement {
    Date time;
    double spread = 0; // highest minus lowest source value
    int sources = 0;

    bool operator==(const Disagreement&) const = default;
};

struct TemperatureRange {
    double lowest = 0;
    double highest = 0;

    bool operator==(const TemperatureRange&) const = default;
};

// The points with now - 1 h < time <= now + hours, in input order.
std::vector<CombinedPoint> upcoming(const std::vector<CombinedPoint>& series, Date now, double hours);

// From the first point's time to the last point's time plus one hour; none for an empty series.
std::optional<Date> coverageStart(const std::vector<CombinedPoint>& series);
std::optional<Date> coverageEnd(const std::vector<CombinedPoint>& series);
std::optional<TemperatureRange> temperatureRange(const std::vector<CombinedPoint>& series);

// The highest wind speed among the points that have one.
std::optional<double> peakWind(const std::vector<CombinedPoint>& series);
// Rain chance and UV peaks are none as soon as one point lacks the value: a gap would hide a peak.
std::optional<double> peakRainChance(const std::vector<CombinedPoint>& series);
std::optional<double> peakUV(const std::vector<CombinedPoint>& series);

RainOutlook rainOutlook(const std::vector<CombinedPoint>& series, Date now, double hours);
WindOutlook windOutlook(const std::vector<CombinedPoint>& series, Date now, double hours);
// The first run of consecutive hours in the next 24 with a clear-sky UV at or above the threshold
// (an hour without a UV value counts as 0).
std::optional<Run> uvRun(const std::vector<CombinedPoint>& series, Date now, double threshold);

using PointValue = std::function<std::optional<double>(const ForecastPoint&)>;

// Samples every three hours from `from` to `to` (inclusive) and returns the time where the
// sources' values lie furthest apart; at least two sources must give a value. The earliest of
// equal spreads wins.
std::optional<Disagreement> largestDisagreement(
    const std::vector<SourceForecast>& forecasts, const PointValue& value, Date from, Date to);

} // namespace tallyvane::WeatherInsights
