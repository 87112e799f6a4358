/*
 * Makes the dashboard's decisions as plain functions of their arguments, keeping no state between
 * calls. The view asks for its panels, source details and footer text on each redraw. The three
 * size functions all end in boundedSize or the default, so a size they return lies within the
 * limits.
 */
#include "Tallyvane/Weather/Dashboard/MacDashboardContent.h"

#include <algorithm>
#include <cmath>

#include "Tallyvane/Weather/WeatherFormatting.h"
#include "WeatherCore/WeatherTimelineProjection.h"

namespace tallyvane::MacDashboardContent {

Panels panels(const std::optional<ConsensusForecast>& forecast, const WeatherSettings& settings, Date minute,
    const Calendar& calendar)
{
    Panels made;
    // Without a forecast, or when projection yields none, every flag stays false, so a true flag
    // means `projected` is set.
    if (!forecast)
        return made;
    made.projected = WeatherTimelineProjection::timeline(forecast, minute, settings, calendar);
    if (!made.projected)
        return made;
    made.trend = settings.showTwelveHourTrendGraph;
    made.hourly = settings.showHourlyForecastCards && !made.projected->hourly.empty();
    made.daily = !made.projected->daily.empty();
    return made;
}

std::vector<WeatherSourceDetail> sourceDetails(const std::optional<ConsensusForecast>& forecast,
    const std::map<std::string, std::vector<WeatherSourceDetail>>& details)
{
    if (!forecast)
        return {};
    const auto found = details.find(forecast->location.id);
    return found == details.end() ? std::vector<WeatherSourceDetail> {} : found->second;
}

std::string footerText(const std::optional<ConsensusForecast>& forecast, Date now)
{
    return forecast ? WeatherFormatting::updatedText(forecast->generatedAt, now) : "Not refreshed";
}

QSizeF boundedSize(QSizeF size)
{
    // Checked first because std::clamp would let a NaN through. A finite 1000 by 200 becomes 760
    // by 360.
    if (!std::isfinite(size.width()) || !std::isfinite(size.height()))
        return kDefaultSize;
    return { std::clamp(size.width(), kMinimumSize.width(), kMaximumSize.width()),
        std::clamp(size.height(), kMinimumSize.height(), kMaximumSize.height()) };
}

QSizeF resized(QSizeF current, QSizeF delta)
{
    return boundedSize(current + delta);
}

QSizeF storedSize(std::optional<double> width, std::optional<double> height)
{
    return width && height ? boundedSize({ *width, *height }) : kDefaultSize;
}

} // namespace tallyvane::MacDashboardContent
