/*
 * Runs one place search at a time on the workers, then turns placemarks into locations or failures
 * into the service's own sentences.
 */
#include "Tallyvane/Weather/LocationSearchService.h"

#include "MeterCore/BoundedHTTP.h"
#include "MeterCore/MeterError.h"
#include "Tallyvane/Model/LoopWorkers.h"
#include "WeatherCore/PlaceGeocoder.h"

namespace tallyvane {

LocationSearchService::LocationSearchService(
    std::shared_ptr<PlaceGeocoder> geocoder, LoopWorkers& workers, const Clock& clock)
    : m_geocoder(std::move(geocoder))
    , m_workers(workers)
    , m_clock(clock)
{
}

LocationSearchService::~LocationSearchService()
{
    m_running.request_stop();
}

QCoro::Task<std::vector<WeatherLocation>> LocationSearchService::search(std::string query)
{
    // The old search is stopped before its source is replaced; afterwards its token could no
    // longer be reached from here.
    m_running.request_stop();
    m_running = std::stop_source();
    // Nothing of the service is touched after the wait: it may be gone by then.
    const std::stop_token stop = m_running.get_token();
    const Clock& clock = m_clock;
    // The geocoder is shared and the query copied, so the work outlives the service and the query
    // remains for the fallback name below.
    auto geocode = [geocoder = m_geocoder, query](std::stop_token token) { return geocoder->search(query, token); };
    auto found = co_await m_workers.run(stop, geocode);
    // The token is checked as well because a superseded search may have finished with a result.
    if (found.isCancelled() || stop.stop_requested())
        throw Cancelled();
    if (!found.ok()) {
        try {
            // Rethrown to sort the failure by type; a cancellation passes through unchanged.
            std::rethrow_exception(found.error());
        } catch (const Cancelled&) {
            throw;
        } catch (const TransportError&) {
            throw MeterError::unavailable(kOfflineSentence);
        } catch (...) {
            throw MeterError::unavailable(kFailedSentence);
        }
    }
    const auto now = clock.now();
    std::vector<WeatherLocation> locations;
    for (const auto& placemark : found.value())
        if (auto location = WeatherLocation::fromPlacemark(placemark, query, now))
            locations.push_back(std::move(*location));
    co_return locations;
}

} // namespace tallyvane
