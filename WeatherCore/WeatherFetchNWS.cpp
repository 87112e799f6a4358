#include "MeterCore/Clock.h"
#include "WeatherCore/WeatherFetch.h"
#include "WeatherCore/WeatherParser.h"
#include "WeatherCore/WeatherRequests.h"

namespace tallyvane {

namespace {
constexpr double kPointTimeToLive = 86'400;
constexpr double kHourlyTimeToLive = 1'800;
constexpr double kAlertsTimeToLive = 300;
} // namespace

// The US National Weather Service inside its region: the point record names the hourly forecast,
// then the active alerts. Without alerts the forecast still counts, with an empty alert list.
void WeatherFetch::nws(WeatherResult& result) const
{
    if (!requested(WeatherSource::nws) || !WeatherRequests::isInNWSRegion(m_place.latitude, m_place.longitude))
        return;
    const auto& services = m_client.configuration();
    const std::set<std::string> hosts { services.nwsHost };
    SourceForecast forecast;
    const bool found = attempt(result, "nws", [&] {
        const auto point = m_client.get(
            WeatherRequests::nwsPointsURL(m_place.latitude, m_place.longitude, services), hosts, false,
            [](std::string_view, Date) {}, kPointTimeToLive, m_stop);
        const auto hourly = m_client.get(
            WeatherRequests::nwsHourlyURL(point.body, services), hosts, false,
            [](std::string_view body, Date receivedAt) { WeatherParser::nws(body, receivedAt); }, kHourlyTimeToLive,
            m_stop);
        forecast = WeatherParser::nws(hourly.body, hourly.receivedAt);
    });
    if (!found)
        return;

    forecast.alerts = std::vector<PublicWeatherAlert> {};
    attempt(result, "nwsAlerts", [&] {
        const auto alerts = m_client.get(
            WeatherRequests::nwsAlertsURL(m_place.latitude, m_place.longitude, services), hosts, false,
            [&](std::string_view body, Date receivedAt) {
                WeatherParser::nwsAlerts(body, receivedAt, services.nwsHost);
            },
            kAlertsTimeToLive, m_stop);
        // Whether an alert is still in force is a matter of the wall clock.
        forecast.alerts = WeatherParser::nwsAlerts(alerts.body, Clock::system().now(), services.nwsHost);
    });
    result.forecasts.push_back(std::move(forecast));
}

} // namespace tallyvane
