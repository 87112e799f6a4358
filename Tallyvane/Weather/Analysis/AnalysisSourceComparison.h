#pragma once

#include <QColor>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "MeterCore/Calendar.h"
#include "Tallyvane/Charts/ChartContent.h"
#include "Tallyvane/Charts/ClockText.h"
#include "WeatherCore/CombinedPoint.h"
#include "WeatherCore/SourceForecast.h"
#include "WeatherCore/WeatherSettings.h"

// The analysis page's source comparison: every current source's own points of one quantity, the
// blended hours beside them when asked, the shared times to inspect and the read-out of every
// source at the inspected time. Nothing is resampled. Pure; main thread.
namespace tallyvane::AnalysisSourceComparison {

enum class Metric { temperature, wind, rain, chance };

// "wind", "rain", "chance"; anything else is temperature.
Metric metric(std::string_view stored);
std::string_view storedValue(Metric metric);
std::string comparisonUnit(Metric metric, const WeatherSettings& settings);
std::optional<double> comparisonValue(Metric metric, const ForecastPoint& point, const WeatherSettings& settings);
std::optional<double> combinedComparisonValue(
    Metric metric, const CombinedPoint& point, const WeatherSettings& settings);

// The forecasts still current at `now`, in their stored order.
std::vector<SourceForecast> currentSourceForecasts(const std::vector<SourceForecast>& forecasts, Date now);
// Every point time of the current sources within the domain (ends included), once each, ascending.
std::vector<Date> times(const std::vector<SourceForecast>& current, std::pair<Date, Date> domain);

struct ReadoutRow {
    std::string source;
    std::string value;
    bool operator==(const ReadoutRow&) const = default;
};
// One row per current source: its value at the nearest point within 30 minutes of the time, else "—".
std::vector<ReadoutRow> readout(
    const std::vector<SourceForecast>& current, Date inspect, Metric metric, const WeatherSettings& settings);

// The palette key of a source's colour; empty for Open-Meteo, which is drawn in the desktop's pink.
std::string sourceColorKey(WeatherSource source);
// That colour as it shows now, for the legend.
QColor sourceColor(WeatherSource source);
// The legend's entry of the source at `index` among the current ones: its mark's shape, as the
// chart draws it, and its name: "◆ MET Norway".
std::string legendText(std::size_t index, WeatherSource source);

struct ChartInput {
    const std::vector<SourceForecast>& current;
    const std::vector<CombinedPoint>& visible;
    std::pair<Date, Date> domain;
    Metric metric;
    const WeatherSettings& settings;
    bool includeCombined;
    std::optional<Date> inspect;
    // For the times assistive technology reads with each mark.
    const Calendar& calendar;
    ClockText::HourCycle cycle;
};
// The chart, with a mark element per point drawn: a source's named by the source, the blend's
// "Combined forecast", each read as "12.0 °C · Mar 1, 2026 at 10:00:00".
ChartContent content(const ChartInput& input);
std::string chartAccessibleName(const std::string& unit);

inline constexpr const char* kNote
    = "Points preserve actual source resolution; missing fields remain empty. Spread is disagreement, not a calibrated "
      "probability. Some providers share underlying models.";

} // namespace tallyvane::AnalysisSourceComparison
