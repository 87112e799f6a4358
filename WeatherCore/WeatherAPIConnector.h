#pragma once

#include <string>
#include <string_view>

#include "MeterCore/Date.h"
#include "WeatherCore/SourceForecast.h"

namespace tallyvane {

// A deployment's own HTTPS endpoint that fetches the WeatherAPI forecast upstream and answers
// {"upstreamFetchedAt": ISO 8601 text, "data": the forecast document}, so no user key is needed.
struct WeatherAPIConnector {
    std::string endpoint; // https, a host, optionally a port and a path; nothing else

    // Throws MeterError::invalid("WeatherAPI connector origin") for any other endpoint.
    explicit WeatherAPIConnector(std::string endpointURL);

    // The forecast of the envelope, fetched at its upstream time, which must be at most 300 s
    // ahead of now and less than three hours old. Throws MeterError::invalid("WeatherAPI connector
    // envelope"), the forecast parser's errors, or the JSON reader's for a body that is not JSON.
    static SourceForecast parseEnvelope(std::string_view body, Date now);
    // The body check of the cached GET: parseEnvelope with the result dropped.
    static void validateEnvelope(std::string_view body, Date now);

    bool operator==(const WeatherAPIConnector&) const = default;
};

} // namespace tallyvane
