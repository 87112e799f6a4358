#pragma once

#include <QColor>

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "MeterCore/Calendar.h"
#include "Tallyvane/Charts/ChartContent.h"
#include "Tallyvane/Charts/ClockText.h"
#include "Tallyvane/Weather/Analysis/AnalysisPoints.h"

namespace tallyvane {

// The forecast page of the analysis page: the temperature chart with the sources' range and the
// feels-like line, the ten lanes of the other fields and the read-out of the inspected hour, as
// chart contents and texts. A missing value is never drawn as zero: it gets no mark and breaks
// the line. Pure; main thread.
namespace AnalysisLanes {

struct Lane {
    const char* title;
    AnalysisPoints::Field field;
    std::string unitLabel;
    std::string colorKey; // a palette key, or empty with `color` set
    QColor color;
    double scale = 1; // unused for the temperature lane
    bool temperature = false;
    bool includesZero = true;
    bool joined = true;
};

// A series of the page's charts: a palette key, or a fixed colour when the key is empty.
ChartSeries series(std::string name, ChartMark mark, std::string colorKey, QColor fixedColor = {});
// The vertical rule of the inspection time, in the secondary text tone of the current appearance.
ChartSeries inspectionRule(Date inspect);

inline constexpr std::size_t kLaneCount = 10;
// The lanes in display order, with the units of the settings.
std::array<Lane, kLaneCount> lanes(const WeatherSettings& settings);
// The plotted value of a point in a lane; none when the point lacks the field.
std::optional<double> laneValue(const Lane& lane, const CombinedPoint& point, TemperatureUnit unit);

// The charts offer each mark to assistive technology by its kind and then its values under their
// names ("Range": "Time Dec 11, 15:00, Source low 9°, Source high 12°"), times on `calendar`.
ChartContent temperatureChart(const std::vector<CombinedPoint>& visible, std::pair<Date, Date> domain,
    std::optional<Date> inspect, TemperatureUnit unit, const Calendar& calendar = Calendar::current(),
    ClockText::HourCycle cycle = ClockText::localeHourCycle());
ChartContent laneChart(const Lane& lane, const std::vector<CombinedPoint>& visible, std::pair<Date, Date> domain,
    std::optional<Date> inspect, TemperatureUnit unit, const Calendar& calendar = Calendar::current(),
    ClockText::HourCycle cycle = ClockText::localeHourCycle());
// "Wind gusts forecast; missing values are not zero"
std::string laneAccessibleName(const Lane& lane);

// "Dec 11, 15:00 · 12° · Rain 0.4 mm · Wind 14 km/h · Humidity 65%"
std::string readout(
    const CombinedPoint& point, const WeatherSettings& settings, const Calendar& calendar, ClockText::HourCycle cycle);

inline constexpr const char* kTemperatureAccessibleName
    = "Forecast temperature with source range; dashed line is feels like";
inline constexpr const char* kInspectionCaption
    = "Select a time to inspect every chart. Gaps and unavailable fields remain empty.";

} // namespace AnalysisLanes
} // namespace tallyvane
