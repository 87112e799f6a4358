/*
 * Fetches the airport reports around a place through the cached GET, one box at a time, and keeps
 * the nearest station the parser finds.
 */
#include "WeatherCore/AirportObservationParser.h"
#include "WeatherCore/WeatherClient.h"

namespace tallyvane {

std::optional<AirportObservation> WeatherClient::airportObservation(const Place& place, Date now, std::stop_token stop)
{
    constexpr double kTimeToLive = 1800;
    const std::string& host = m_configuration.aviationWeatherHost;
    const auto check = [](std::string_view body, Date) { AirportObservationParser::validate(body); };
    std::optional<AirportObservation> nearest;
    for (const auto& url : AirportObservationParser::requestURLs(place.latitude, place.longitude, host)) {
        const auto answer = get(url, { host }, true, check, kTimeToLive, stop);
        // The receive time goes in beside now because a cached body may have arrived well before
        // this call.
        auto found = AirportObservationParser::parse(answer.body, place, answer.receivedAt, now);
        // The earlier box keeps a station at exactly the same distance.
        if (found && (!nearest || found->distanceMetres < nearest->distanceMetres))
            nearest = std::move(found);
    }
    return nearest;
}

} // namespace tallyvane
