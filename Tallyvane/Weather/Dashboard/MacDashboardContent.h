#pragma once

#include <QSizeF>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "MeterCore/Calendar.h"
#include "Tallyvane/Weather/WeatherSourceDetail.h"
#include "WeatherCore/ConsensusForecast.h"
#include "WeatherCore/WeatherSettings.h"

// What the weather dashboard's frame shows, decided without widgets: which panels follow the
// conditions for the current minute, the footer's update text, and the size a host gives the
// dashboard as its grip is dragged.
namespace tallyvane::MacDashboardContent {

// The panels under the conditions: the forecast projected to the minute and which of the trend,
// the hourly strip and the day list show (each with a divider before it).
struct Panels {
    std::optional<ConsensusForecast> projected;
    bool trend = false;
    bool hourly = false;
    bool daily = false;
};
Panels panels(const std::optional<ConsensusForecast>& forecast, const WeatherSettings& settings, Date minute,
    const Calendar& calendar);

// The store's source details for the forecast's place; none without a forecast or an entry.
std::vector<WeatherSourceDetail> sourceDetails(const std::optional<ConsensusForecast>& forecast,
    const std::map<std::string, std::vector<WeatherSourceDetail>>& details);

// "Updated 5 min. ago" from the forecast's generation time, else "Not refreshed".
std::string footerText(const std::optional<ConsensusForecast>& forecast, Date now);

// The size a host keeps for the dashboard: the drag's delta added, then held between the limits.
// A size that is not finite (a stored one read back damaged) becomes the default.
inline constexpr QSizeF kMinimumSize { 320, 360 };
inline constexpr QSizeF kMaximumSize { 760, 1400 };
inline constexpr QSizeF kDefaultSize { 380, 640 };
inline constexpr const char* kWidthKey = "weatherDashboard.width";
inline constexpr const char* kHeightKey = "weatherDashboard.height";
QSizeF boundedSize(QSizeF size);
QSizeF resized(QSizeF current, QSizeF delta);
// The size read back from the two stored numbers; the default when either is missing.
QSizeF storedSize(std::optional<double> width, std::optional<double> height);

} // namespace tallyvane::MacDashboardContent
