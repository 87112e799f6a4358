/*
 * Composes request addresses as plain strings from coordinates and the configured hosts; nothing
 * is sent from here. The NWS hourly forecast takes two steps: the caller fetches the points
 * address, then hands the answer's body to nwsHourlyURL, which extracts the address to fetch next.
 * The region check stands apart, and the NWS builders do not call it themselves.
 */
#include "WeatherCore/WeatherRequests.h"

#include <chrono>
#include <cmath>

#include <fmt/format.h>

#include "MeterCore/JsonGuard.h"
#include "MeterCore/MeterError.h"
#include "WeatherCore/URLParts.h"
#include "WeatherCore/WeatherParserReading.h"

namespace tallyvane::WeatherRequests {

namespace {

constexpr double kDay = 86'400;
constexpr double kBrightSkyDays = 10;

std::string utcMidnight(double unixSeconds)
{
    // The cast cuts toward zero, which is exact here because brightSkyURL passes whole multiples
    // of a day.
    const std::chrono::sys_days day { std::chrono::days(static_cast<std::int64_t>(unixSeconds / kDay)) };
    const std::chrono::year_month_day date(day);
    return fmt::format("{:04}-{:02}-{:02}T00:00:00Z", static_cast<int>(date.year()),
        static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
}

} // namespace

std::string coordinateQuery(double latitude, double longitude)
{
    return fmt::format("lat={:.4f}&lon={:.4f}", latitude, longitude);
}

std::string metNorwayURL(double latitude, double longitude, const WeatherServiceConfiguration& services)
{
    return fmt::format("https://{}/weatherapi/locationforecast/2.0/complete?{}", services.metNorwayHost,
        coordinateQuery(latitude, longitude));
}

std::string brightSkyURL(double latitude, double longitude, Date now, const WeatherServiceConfiguration& services)
{
    // Rounds down to midnight UTC: 1,000,000 s is day 11.57, so the start is 950,400 s,
    // 1970-01-12, and last_date is 1970-01-22.
    const double start = std::floor(unixSeconds(now) / kDay) * kDay;
    return fmt::format("https://{}/weather?{}&date={}&last_date={}", services.brightSkyHost,
        coordinateQuery(latitude, longitude), utcMidnight(start), utcMidnight(start + kBrightSkyDays * kDay));
}

bool isInNWSRegion(double latitude, double longitude)
{
    return latitude >= 18 && latitude <= 72 && longitude >= -180 && longitude <= -60;
}

std::string nwsPointsURL(double latitude, double longitude, const WeatherServiceConfiguration& services)
{
    return fmt::format("https://{}/points/{:.4f},{:.4f}", services.nwsHost, latitude, longitude);
}

std::string nwsAlertsURL(double latitude, double longitude, const WeatherServiceConfiguration& services)
{
    return fmt::format("https://{}/alerts?active=true&point={:.4f},{:.4f}", services.nwsHost, latitude, longitude);
}

std::string nwsHourlyURL(std::string_view pointsBody, const WeatherServiceConfiguration& services)
{
    const auto document = parseGuarded(pointsBody);
    const auto url = WeatherParser::text(
        WeatherParser::member(WeatherParser::object(WeatherParser::member(&document, "properties")), "forecastHourly"));
    // The address comes out of a response body, so its host must equal the configured one before
    // it is handed back unchanged. No address, one that does not parse and a foreign host all end
    // in the same error.
    const auto parts = url ? URLParts::parse(*url) : std::nullopt;
    if (!parts || parts->host != services.nwsHost)
        throw MeterError::unavailable("NWS does not cover this location.");
    return *url;
}

} // namespace tallyvane::WeatherRequests
