/*
 * Builds Apple's hourly forecast from a WeatherKitService and refuses answers that are empty,
 * expired or issued at an implausible time. forecast asks for the hours first and the attribution
 * second, and an error from either ends the call without a result. point and conditionWord
 * translate each hour kept. The unavailable service throws from both calls, with the same error a
 * stale answer gives.
 */
#include "WeatherCore/NativeWeatherKit.h"

#include <algorithm>

#include "MeterCore/MeterError.h"
#include "WeatherCore/HourFields.h"

namespace tallyvane {

namespace {
constexpr double kWindowSeconds = 864'000;
// Matches the window: 864,000 seconds are 240 hours.
constexpr std::size_t kMostHours = 240;
constexpr double kLargestLead = 300;
constexpr double kLargestAge = 10'800;
} // namespace

WeatherKitForecast UnavailableWeatherKitService::hourlyForecast(double, double, Date, Date, std::stop_token)
{
    throw MeterError::unavailable(NativeWeatherKit::kUnavailable);
}

WeatherKitAttribution UnavailableWeatherKitService::attribution(std::stop_token)
{
    throw MeterError::unavailable(NativeWeatherKit::kUnavailable);
}

namespace NativeWeatherKit {

// Several conditions share a word, so the result cannot be turned back into a condition: hail and
// sleet both read "sleet".
std::string conditionWord(WeatherKitCondition condition)
{
    using C = WeatherKitCondition;
    switch (condition) {
    case C::clear:
    case C::hot:
    case C::frigid:
        return "clear";
    case C::mostlyClear:
        return "fair";
    case C::partlyCloudy:
    case C::mostlyCloudy:
        return "partlycloudy";
    case C::cloudy:
        return "cloudy";
    case C::foggy:
    case C::haze:
    case C::smoky:
    case C::blowingDust:
        return "fog";
    case C::windy:
    case C::breezy:
        return "windy";
    case C::drizzle:
    case C::freezingDrizzle:
    case C::sunShowers:
        return "lightrain";
    case C::rain:
    case C::freezingRain:
        return "rain";
    case C::heavyRain:
        return "heavyrain";
    case C::thunderstorms:
    case C::isolatedThunderstorms:
    case C::scatteredThunderstorms:
    case C::strongStorms:
    case C::tropicalStorm:
    case C::hurricane:
        return "rainandthunder";
    case C::sleet:
    case C::hail:
    case C::wintryMix:
        return "sleet";
    case C::snow:
    case C::heavySnow:
    case C::flurries:
    case C::sunFlurries:
    case C::blizzard:
    case C::blowingSnow:
        return "snow";
    }
    // Reached when the value is none of the cases. With no default label, compilers that check
    // switches can point out a newly added condition.
    return "Unknown";
}

ForecastPoint point(const WeatherKitHour& hour)
{
    ForecastPoint p { hour.date, hour.temperature };
    p.windKph = hour.windSpeed;
    // The chance arrives as a fraction and is kept as a percent, so 0.25 becomes 25. Cloud cover
    // below is scaled alike, while humidity passes through as it is.
    p.rainChance = hour.precipitationChance * 100;
    p.rainMm = hour.precipitationAmount;
    p.condition = conditionWord(hour.condition);
    p.apparentTemperature = hour.apparentTemperature;
    p.humidity = hour.humidity;
    p.pressureHpa = hour.pressure;
    p.dewPointC = hour.dewPoint;
    p.windDirection = hour.windDirection;
    p.gustKph = hour.windGust;
    p.cloudPercent = hour.cloudCover * 100;
    return p;
}

SourceForecast forecast(const Place& place, WeatherKitService& service, const Clock& clock, std::stop_token stop)
{
    // Checked first, so that bad coordinates never reach the service.
    if (!Place::isValidCoordinate(place.latitude, place.longitude))
        throw MeterError::invalid("WeatherKit location");
    // Starts at the full hour, so the hour in progress is part of the forecast: at 14:40 UTC the
    // window opens at 14:00.
    const Date start = dateFromUnixSeconds(HourFields::hourStart(clock.now()));
    const WeatherKitForecast answer
        = service.hourlyForecast(place.latitude, place.longitude, start, start + Seconds(kWindowSeconds), stop);
    const WeatherKitAttribution attribution = service.attribution(stop);
    // Read after both calls, so the age and expiry checks below count the time the service took.
    const Date fetchedAt = clock.now();

    SourceForecast result;
    result.source = WeatherSource::apple;
    result.fetchedAt = fetchedAt;
    for (const WeatherKitHour& hour : answer.hours) {
        // Compares with the start asked for, not with fetchedAt, so the hour in progress is kept.
        if (hour.date < start)
            continue;
        // Keeps the first 240 hours in the order the answer lists them; nothing here sorts them.
        if (result.points.size() == kMostHours)
            break;
        result.points.push_back(point(hour));
    }
    // An issue time may lie up to 300 seconds ahead of our clock, limit included, but must be less
    // than 10,800 seconds old: 2 h 59 min passes, exactly 3 h does not. The expiry must still be
    // ahead.
    const bool isCurrent = !result.points.empty() && answer.expirationDate > fetchedAt
        && (answer.issuedAt - fetchedAt).count() <= kLargestLead && (fetchedAt - answer.issuedAt).count() < kLargestAge;
    if (!isCurrent)
        throw MeterError::unavailable(kUnavailable);
    result.issuedAt = answer.issuedAt;
    result.validUntil = answer.expirationDate;
    result.coverage
        = "Apple hourly forecast; UV is omitted because it is not clear-sky UV. Alerts and minute-by-minute "
          "rain are not requested.";
    result.providerAttribution = WeatherProviderAttribution { attribution.serviceName, attribution.legalPageURL,
        attribution.combinedMarkDarkURL, attribution.combinedMarkLightURL };
    return result;
}

} // namespace NativeWeatherKit
} // namespace tallyvane
