#include "WeatherCore/WeatherFetch.h"

#include "MeterCore/MeterError.h"
#include "WeatherCore/WeatherClientSteps.h"
#include "WeatherCore/WeatherIssueSentence.h"
#include "WeatherCore/WeatherParser.h"
#include "WeatherCore/WeatherRequests.h"

namespace tallyvane {

WeatherResult WeatherClient::fetch(const Place& place, const std::set<WeatherSource>& sources, bool includeAirport,
    const Progress& progress, std::stop_token stop)
{
    if (!Place::isValidCoordinate(place.latitude, place.longitude))
        throw MeterError::invalid("location");
    return WeatherFetch(*this, place, sources, includeAirport, progress, std::move(stop)).run();
}

WeatherFetch::WeatherFetch(WeatherClient& client, const Place& place, const std::set<WeatherSource>& sources,
    bool includeAirport, const WeatherClient::Progress& progress, std::stop_token stop)
    : m_client(client)
    , m_place(place)
    , m_sources(sources)
    , m_includeAirport(includeAirport)
    , m_progress(progress)
    , m_stop(std::move(stop))
{
}

WeatherResult WeatherFetch::run()
{
    metNorway();
    throwIfCancelled();
    report();

    brightSky();
    throwIfCancelled();
    report();

    openMeteo();
    nws();
    report();

    apple();
    keyedSources();
    airQuality();
    airport();
    m_result.airportAttempted = m_includeAirport;
    report();

    if (!requested(WeatherSource::gfs))
        return m_result;
    globalModels();
    report();
    return m_result;
}

void WeatherFetch::throwIfCancelled() const
{
    if (m_stop.stop_requested())
        throw Cancelled();
}

bool WeatherFetch::attempt(const std::string& key, const std::function<void()>& step, const std::string& prefix)
{
    try {
        step();
        return true;
    } catch (...) {
        // A failure in a cancelled fetch is the cancellation's doing: it is not the source's issue.
        throwIfCancelled();
        m_result.issues[key] = prefix + WeatherIssueSentence::of(std::current_exception());
        return false;
    }
}

void WeatherFetch::report()
{
    if (m_progress)
        m_progress(m_result);
}

void WeatherFetch::metNorway()
{
    if (!requested(WeatherSource::metNorway))
        return;
    attempt("metNorway", [&] {
        constexpr double kTimeToLive = 1'800;
        const auto& services = m_client.configuration();
        const auto answer = m_client.get(
            WeatherRequests::metNorwayURL(m_place.latitude, m_place.longitude, services), { services.metNorwayHost },
            false, [](std::string_view body, Date receivedAt) { WeatherParser::metNorway(body, receivedAt); },
            kTimeToLive, m_stop);
        m_result.forecasts.push_back(WeatherParser::metNorway(answer.body, answer.receivedAt));
    });
}

void WeatherFetch::openMeteo()
{
    if (!requested(WeatherSource::openMeteo))
        return;
    attempt("openMeteo", [&] {
        m_result.forecasts.push_back(
            WeatherClientSteps::openMeteoForecast(m_client, m_place, m_client.clock().now(), m_stop));
    });
}

} // namespace tallyvane
