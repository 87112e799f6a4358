/*
 * Checks the two inputs of a connector: the endpoint once, on construction, and the answer body on
 * each parse. A body goes through parseGuarded, then the envelope check, then
 * WeatherAPIParser::parseDocument, which gets the upstream time as fetch time, so a forecast's age
 * counts from the upstream fetch and not from now.
 */
#include "WeatherCore/WeatherAPIConnector.h"

#include "MeterCore/JsonGuard.h"
#include "MeterCore/MeterError.h"
#include "WeatherCore/ConnectorEndpoint.h"
#include "WeatherCore/WeatherAPIParser.h"
#include "WeatherCore/WeatherParserReading.h"

namespace tallyvane {

namespace {
constexpr double kLargestLead = 300;
constexpr double kLargestAge = 10'800;
} // namespace

WeatherAPIConnector::WeatherAPIConnector(std::string endpointURL)
    : endpoint(std::move(endpointURL))
{
    if (!ConnectorEndpoint::isAcceptable(endpoint))
        throw MeterError::invalid("WeatherAPI connector origin");
}

SourceForecast WeatherAPIConnector::parseEnvelope(std::string_view body, Date now)
{
    const auto document = parseGuarded(body);
    const auto upstream = WeatherParser::time(WeatherParser::member(&document, "upstreamFetchedAt"));
    // "data" is the forecast document itself; a text or number there is a broken envelope.
    const auto* data = WeatherParser::member(&document, "data");
    // The missing-time test must come first, as the next two dereference it. With now at 20,000,
    // upstream times 9,201 to 20,300 pass; 9,200 is already 10,800 s old and fails.
    if (!upstream || (*upstream - now).count() > kLargestLead || !((now - *upstream).count() < kLargestAge) || !data
        || !(data->is_object() || data->is_array()))
        throw MeterError::invalid("WeatherAPI connector envelope");
    return WeatherAPIParser::parseDocument(*data, *upstream, now);
}

void WeatherAPIConnector::validateEnvelope(std::string_view body, Date now)
{
    parseEnvelope(body, now);
}

} // namespace tallyvane
