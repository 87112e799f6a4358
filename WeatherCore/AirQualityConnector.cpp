/*
 * Turns a configured endpoint and its answer format into the request sent for a place and the
 * reading taken from the reply. The format decides both the query and the parser, so the two must
 * change together.
 */
#include "WeatherCore/AirQualityConnector.h"

#include "MeterCore/MeterError.h"
#include "WeatherCore/AirQualityParsers.h"
#include "WeatherCore/ConnectorEndpoint.h"
#include "WeatherCore/OpenMeteo.h"
#include "WeatherCore/USAirQualityCalculator.h"

namespace tallyvane {

AirQualityConnector::AirQualityConnector(std::string endpointURL, Format answerFormat)
    : endpoint(std::move(endpointURL))
    , format(answerFormat)
{
    // Tests the member, because the parameter has already been moved from. Throwing here means no
    // connector is constructed with a refused endpoint.
    if (!ConnectorEndpoint::isAcceptable(endpoint))
        throw MeterError::invalid("air-quality connector origin");
}

std::string AirQualityConnector::requestURL(const Place& place) const
{
    const std::string query = format == Format::openMeteo
        ? OpenMeteo::airQualityQuery(place.latitude, place.longitude)
        : ConnectorEndpoint::coordinateQuery(place.latitude, place.longitude);
    return ConnectorEndpoint::withQuery(endpoint, query);
}

std::string AirQualityConnector::host() const
{
    return ConnectorEndpoint::host(endpoint);
}

std::string AirQualityConnector::scheduleKey(const Place& place) const
{
    // Places that round to the same two decimals share a key: latitudes 59.912 and 59.914 both
    // give 59.91.
    return endpoint + "?" + ConnectorEndpoint::coordinateQuery(place.latitude, place.longitude);
}

AirQualityReading AirQualityConnector::parse(std::string_view body, const Place& place, Date now) const
{
    // There is no default case, so a compiler can warn when a new enumerator lacks a parser; the
    // throw below catches a value outside the enum.
    switch (format) {
    case Format::current:
        return OpenWeatherAirQualityParser::parse(body, now);
    case Format::hourlyHistory:
        return USAirQualityCalculator::estimate(body, place, now);
    case Format::camsHourlyHistory:
        return CAMSAirQualityParser::parse(body, place, now);
    case Format::weatherMetro:
        return WeatherMetroAirQualityParser::parse(body, place, now);
    case Format::openMeteo:
        return OpenMeteo::parseAirQuality(body, place, now);
    }
    throw MeterError::invalid("air-quality connector format");
}

} // namespace tallyvane
