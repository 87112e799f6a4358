/*
 * Turns a place into one source's parsed data: each request goes through the client's cached GET,
 * with the parser or its validating half as the body check, and the accepted body is then parsed
 * for the caller. scheduledAirQuality sits on top of airQuality and adds the client's shared
 * schedule, claiming a slot before the request and moving it further ahead after a success.
 */
#include "WeatherCore/WeatherClientSteps.h"

#include "MeterCore/MeterError.h"
#include "WeatherCore/ConnectorEndpoint.h"
#include "WeatherCore/OpenMeteo.h"

namespace tallyvane::WeatherClientSteps {

namespace {
constexpr double kTimeToLive = 3'600;
constexpr double kRetryAfterFailure = 300;
constexpr double kAskAgainAfterSuccess = 3'600;
} // namespace

SourceForecast openMeteoForecast(WeatherClient& client, const Place& place, Date now, std::stop_token stop)
{
    const auto& services = client.configuration();
    const auto answer = client.get(
        OpenMeteo::forecastURL(place.latitude, place.longitude, services), { services.openMeteoHost }, false,
        [now](std::string_view body, Date receivedAt) { OpenMeteo::parseForecast(body, receivedAt, now); }, kTimeToLive,
        stop);
    // The check throws its result away, so an accepted body is parsed a second time here, with the
    // receive time the GET reported.
    return OpenMeteo::parseForecast(answer.body, answer.receivedAt, now);
}

SourceForecast weatherAPIForecast(
    WeatherClient& client, const WeatherAPIConnector& connector, const Place& place, Date now, std::stop_token stop)
{
    // Checked before the coordinates go into the URL, so an invalid place costs no request.
    if (!Place::isValidCoordinate(place.latitude, place.longitude))
        throw MeterError::invalid("WeatherAPI location");
    const std::string url = ConnectorEndpoint::withQuery(
        connector.endpoint, ConnectorEndpoint::coordinateQuery(place.latitude, place.longitude));
    const auto answer = client.get(
        url, { ConnectorEndpoint::host(connector.endpoint) }, false,
        [now](std::string_view body, Date) { WeatherAPIConnector::validateEnvelope(body, now); }, kTimeToLive, stop);
    return WeatherAPIConnector::parseEnvelope(answer.body, now);
}

AirQualityReading airQuality(
    WeatherClient& client, const AirQualityConnector& connector, const Place& place, Date now, std::stop_token stop)
{
    if (!Place::isValidCoordinate(place.latitude, place.longitude))
        throw MeterError::invalid("air-quality location");
    const auto answer = client.get(
        connector.requestURL(place), { connector.host() }, false,
        [&](std::string_view body, Date) { connector.parse(body, place, now); }, kTimeToLive, stop);
    return connector.parse(answer.body, place, now);
}

std::optional<AirQualityReading> scheduledAirQuality(
    WeatherClient& client, const AirQualityConnector& connector, const Place& place, Date now, std::stop_token stop)
{
    if (connector.format != AirQualityConnector::Format::weatherMetro)
        return airQuality(client, connector, place, now, stop);
    const std::string key = connector.scheduleKey(place);
    // The claim already books the retry: at 12:00 it sets the key to 12:05, and if the request
    // throws, that time stands. A success then moves it to about 13:00.
    if (!client.claimAirQualityRequest(key, kRetryAfterFailure))
        return std::nullopt;
    auto reading = airQuality(client, connector, place, now, stop);
    client.scheduleAirQuality(key, kAskAgainAfterSuccess);
    return reading;
}

} // namespace tallyvane::WeatherClientSteps
