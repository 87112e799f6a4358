#pragma once

#include <QCoro/QCoroTask>

#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "MeterCore/Clock.h"
#include "WeatherCore/WeatherViewRecords.h"

namespace tallyvane {

class LoopWorkers;
class PlaceGeocoder;

// The place search of a view that lets the user type a place: candidate locations for a text.
// One request at a time: a new search cancels the one still running, which then throws Cancelled.
// Each searching view makes its own service. Main thread only.
class LocationSearchService {
public:
    LocationSearchService(std::shared_ptr<PlaceGeocoder> geocoder, LoopWorkers& workers, const Clock& clock);
    ~LocationSearchService();
    LocationSearchService(const LocationSearchService&) = delete;
    LocationSearchService& operator=(const LocationSearchService&) = delete;

    static constexpr const char* kOfflineSentence
        = "Could not reach the place search. Check the internet connection and try again.";
    static constexpr const char* kFailedSentence = "The place search did not answer. Try again in a moment.";

    // The geocoder's places in its order, each made by WeatherLocation::fromPlacemark with the
    // query as the fallback name; those without a location are left out, nothing else is. Throws
    // Cancelled when superseded or when the service goes, else MeterError::unavailable with one of
    // our own sentences (the transport's text names hosts and library internals).
    QCoro::Task<std::vector<WeatherLocation>> search(std::string query);

private:
    std::shared_ptr<PlaceGeocoder> m_geocoder;
    LoopWorkers& m_workers;
    const Clock& m_clock;
    std::stop_source m_running { std::nostopstate };
};

} // namespace tallyvane
