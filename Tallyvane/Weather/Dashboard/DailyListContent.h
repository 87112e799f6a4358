#pragma once

#include <QLocale>
#include <QTimeZone>

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "MeterCore/Date.h"
#include "WeatherCore/WeatherSettings.h"
#include "WeatherCore/WeatherViewRecords.h"

// The weather dashboard's day list: how many days show, the shared temperature scale, each row's
// texts and bar, and the detail lines of an open day. Pure; main thread.
namespace tallyvane::DailyListContent {

inline constexpr std::size_t kCollapsedDays = 3;
inline constexpr std::size_t kMaximumDays = 10;

// Lowest low and highest high over every day (shown or not), at least one degree apart.
std::pair<double, double> temperatureRange(const std::vector<DailyForecast>& days);

std::size_t shownCount(std::size_t dayCount, bool showsAll);
// "Show 4 days ›" or "Show fewer days"; none for three days or fewer.
std::optional<std::string> showMoreTitle(std::size_t dayCount, bool showsAll);

struct Bar {
    double offset = 0;
    double width = 0;
    bool operator==(const Bar&) const = default;
};
// The day's span on a track `trackWidth` wide: at least 2 wide, never past the track's end.
Bar bar(const DailyForecast& day, std::pair<double, double> range, double trackWidth);

struct Row {
    std::string name; // "Today" or the abbreviated weekday
    std::string rain;
    std::string low;
    std::string high;
    std::string accessibleLabel;
    std::vector<std::string> details; // the condition, then sunrise and sunset when known
};
Row row(const DailyForecast& day, const WeatherSettings& settings, Date now, const QLocale& locale = QLocale(),
    const QTimeZone& zone = QTimeZone::systemTimeZone());

} // namespace tallyvane::DailyListContent
