#pragma once

#include <QLocale>
#include <QTimeZone>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "MeterCore/Calendar.h"
#include "Tallyvane/Charts/ChartContent.h"
#include "Tallyvane/Charts/ClockText.h"
#include "WeatherCore/WeatherSettings.h"
#include "WeatherCore/WeatherViewRecords.h"

// The weather dashboard's next-hours chart: the earliest twelve hours, their plotted points with
// breaks at gaps and missing chances, the scale with its three marks, the inspected hour and its
// read-out. Pure; main thread.
namespace tallyvane::TrendChartContent {

enum class Metric { temperature, rain };
std::string_view rawValue(Metric metric); // "Temperature", "Rain"

inline constexpr std::size_t kHours = 12;
inline constexpr double kJoinSeconds = 5'400;

// The samples sorted by date, the earliest twelve.
std::vector<WeatherSample> trendSamples(std::vector<WeatherSample> samples);

struct Point {
    Date date;
    double value = 0;
    long long segment = 0;
    bool operator==(const Point&) const = default;
};
std::vector<Point> points(const std::vector<WeatherSample>& trend, Metric metric, TemperatureUnit unit);
// The sample's plotted value; none for a rain hour without a chance.
std::optional<double> value(const WeatherSample& sample, Metric metric, TemperatureUnit unit);

std::string unitSymbol(Metric metric, TemperatureUnit unit); // "%", "°C", "°F"
// Rain 0...100; temperature widened by a fifth of its span (at least one degree), whole degrees out.
std::pair<double, double> yDomain(Metric metric, const std::vector<Point>& points);
// Marks at the domain's lower bound, its midpoint and its upper bound, labelled with the whole
// value and the unit; none for an unbounded domain.
std::vector<std::pair<double, std::string>> axisMarks(std::pair<double, double> domain, const std::string& unit);

// The stored index rounded half away from zero and clamped to the list; none for no samples.
std::optional<std::size_t> inspectedIndex(std::size_t count, double inspection);
// The sample nearest the date, the earlier on a tie; none for no samples.
std::optional<std::size_t> nearestIndex(const std::vector<WeatherSample>& trend, Date date);

// "3:00 PM · 21°C forecast" or "3:00 PM · No reading".
std::string readout(const WeatherSample& sample, Metric metric, TemperatureUnit unit, const QLocale& locale = QLocale(),
    const QTimeZone& zone = QTimeZone::systemTimeZone());
std::string emptyText(Metric metric); // "No hourly rain probability forecast available"
std::string accessibleName(Metric metric, TemperatureUnit unit);

// At most four whole local hours in first...last on one step of 1, 2, 3, 4, 6, 12 or 24 hours,
// each named by its hour alone ("3 PM", or "15" on a 24-hour clock).
std::vector<std::pair<double, std::string>> hourMarks(
    Date first, Date last, const Calendar& calendar, ClockText::HourCycle cycle);

// The chart: blue line per segment, dots at the first and the inspected point, the dashed rule
// at the inspected hour; the time axis names its hours without grid lines, the value marks draw
// theirs.
ChartContent chart(const std::vector<WeatherSample>& trend, Metric metric, TemperatureUnit unit,
    std::optional<std::size_t> inspected, const Calendar& calendar, ClockText::HourCycle cycle);

} // namespace tallyvane::TrendChartContent
