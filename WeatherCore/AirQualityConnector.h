#pragma once

#include <string>
#include <string_view>

#include "MeterCore/AppSettings.h"
#include "MeterCore/Date.h"
#include "WeatherCore/AirQualityReading.h"

namespace tallyvane {

// The one configurable air-quality endpoint and the layout it answers in.
struct AirQualityConnector {
    enum class Format { current, hourlyHistory, camsHourlyHistory, weatherMetro, openMeteo };

    std::string endpoint; // https, a host, optionally a port and a path; nothing else
    Format format = Format::current;

    // Throws MeterError::invalid("air-quality connector origin") for any other endpoint.
    AirQualityConnector(std::string endpointURL, Format answerFormat);

    // The request for the place: the Open-Meteo air-quality query, or "lat" and "lon" with two
    // decimals. The place must be a valid coordinate.
    std::string requestURL(const Place& place) const;
    // The only host the request may reach.
    std::string host() const;
    // The format's parser: the body check of the cached GET and the reader of its answer.
    AirQualityReading parse(std::string_view body, const Place& place, Date now) const;
    // The weatherMetro format's rationing key: the endpoint followed by "?lat=%.2f&lon=%.2f".
    std::string scheduleKey(const Place& place) const;

    bool operator==(const AirQualityConnector&) const = default;
};

} // namespace tallyvane
