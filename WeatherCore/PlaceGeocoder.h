#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "WeatherCore/Placemark.h"
#include "WeatherCore/WeatherServiceConfiguration.h"

namespace tallyvane {

class BoundedHTTP;

// Place names to coordinates and back, through the hosts of WeatherServiceConfiguration: the
// place search sends only the typed text, the reverse geocoder only the coordinate rounded to two
// decimals (about a kilometre) and is asked at most once a second, as its usage policy demands.
// Each answer is capped at 64 KiB; redirects are never followed. Errors: MeterError::http for a
// status other than 2xx (429 included), MeterError::invalid for an unreadable answer,
// TransportError, Cancelled. Thread-safe.
class PlaceGeocoder {
public:
    static constexpr std::int64_t kMaxAnswerBytes = 64 * 1024;
    static constexpr int kSearchCount = 10;
    static constexpr std::chrono::seconds kReverseGap { 1 };

    using SteadyNow = std::function<std::chrono::steady_clock::time_point()>;
    // Waits the duration unless `stop` comes first; true when the whole duration passed.
    using Wait = std::function<bool(std::chrono::steady_clock::duration, std::stop_token)>;

    struct Options {
        WeatherServiceConfiguration services = {};
        std::string language = "en";
        SteadyNow now = [] { return std::chrono::steady_clock::now(); };
        Wait wait = waitFor;
    };

    PlaceGeocoder(std::shared_ptr<BoundedHTTP> http, Options options);

    // Forward geocoding of free text; an empty list when nothing matches.
    std::vector<Placemark> search(std::string_view query, std::stop_token stop) const;
    // The place at a coordinate; an empty list when the service names none.
    std::vector<Placemark> reverse(double latitude, double longitude, std::stop_token stop);

    // A wait on the steady clock that a stop ends at once.
    static bool waitFor(std::chrono::steady_clock::duration duration, std::stop_token stop);

private:
    std::string fetch(const std::string& url, const std::string& host, std::stop_token stop) const;

    std::shared_ptr<BoundedHTTP> m_http;
    Options m_options;
    std::mutex m_reverseLock;
    std::chrono::steady_clock::time_point m_nextReverse {};
    bool m_reversed = false;
};

} // namespace tallyvane
