#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "MeterCore/Calendar.h"
#include "Tallyvane/Weather/Widgets/WeatherContext.h"
#include "WeatherCore/CombinedPoint.h"

namespace tallyvane {

// The "10-day outlook" section and the hourly table, as data.
namespace WeatherDailyOutlook {

struct Day {
    Date date; // start of the day in the user's calendar
    std::vector<CombinedPoint> points; // ascending

    double low() const;
    double high() const;
    int sources() const;
    const CombinedPoint& wettest() const;
    // The day's highest UV, only when every point at 11, 12 and 13 h (at least one) has one.
    std::optional<double> uv(const Calendar& calendar) const;
    std::optional<double> rainPeak() const;
    std::optional<double> gustPeak() const;
};

// Days of the user's calendar with at least 4 points, ascending, at most 10.
std::vector<Day> days(const std::vector<CombinedPoint>& points, const Calendar& calendar);
// The shared scale in whole °C, from the floor of the lowest low to the ceiling of the highest
// high; 0 to 1 without days.
double scaleLow(const std::vector<Day>& days);
double scaleHigh(const std::vector<Day>& days);

// A day's bar in a cell `width` wide: its offset from the leading edge and its width (at least 4).
struct Bar {
    double offset = 0;
    double width = 0;
    bool operator==(const Bar&) const = default;
};
Bar rangeBar(const Day& day, double scaleLow, double scaleHigh, double width);

// The texts of one row: day, low, high, rain peak, gusts, UV and sources, and the condition text
// that picks the icon.
struct Row {
    std::string day;
    std::string condition;
    std::string low;
    std::string high;
    std::string rain;
    std::string gusts;
    std::string uv;
    int sources = 0;
    bool fewSources = false; // two or fewer: the badge turns orange
    bool operator==(const Row&) const = default;
};
Row row(const Day& day, const WeatherContext& context);

inline constexpr const char* kInfo
    = "Daily low and high from the blended forecast on a shared scale. Rain is the highest hourly chance in the day, "
      "not the chance of any rain. Today covers only the hours still ahead. After about three days fewer forecasts "
      "contribute; the source count shows how many.";

} // namespace WeatherDailyOutlook

namespace WeatherHourlyTable {

inline constexpr std::array<const char*, 10> kHeaders { "Time", "Condition", "Temp", "Feels", "Rain %", "Rain mm",
    "Wind", "Gust", "Humidity", "UV" };

// The ten cells of a point's row.
std::array<std::string, 10> row(const CombinedPoint& point, const WeatherContext& context);

} // namespace WeatherHourlyTable
} // namespace tallyvane
