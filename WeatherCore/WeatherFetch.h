#pragma once

#include <functional>
#include <set>
#include <stop_token>
#include <string>

#include "MeterCore/AppSettings.h"
#include "WeatherCore/WeatherClient.h"
#include "WeatherCore/WeatherResult.h"
#include "WeatherCore/WeatherSource.h"

namespace tallyvane {

// One run of WeatherClient::fetch: the running result and the steps in their fixed order. The
// steps live in files of their own (WeatherFetch*.cpp); each appends at most its forecast or
// writes its own issue keys, and only cancellation ends the walk early.
class WeatherFetch {
public:
    WeatherFetch(WeatherClient& client, const Place& place, const std::set<WeatherSource>& sources, bool includeAirport,
        const WeatherClient::Progress& progress, std::stop_token stop);

    WeatherResult run();

private:
    bool requested(WeatherSource source) const { return m_sources.count(source) > 0; }
    void throwIfCancelled() const;
    // Runs one step; a failure becomes the key's issue, or Cancelled when the task was cancelled.
    // The issue is the error's sentence after `prefix`. Returns whether the step succeeded.
    bool attempt(const std::string& key, const std::function<void()>& step, const std::string& prefix = {});
    // Hands the result so far to the progress function. The attempted flags are set only once the
    // air-quality and airport steps are behind, so earlier reports carry them false.
    void report();

    void metNorway();
    void brightSky();
    void openMeteo();
    void nws();
    void apple();
    void keyedSources();
    void airQuality();
    void airport();
    void globalModels();

    WeatherClient& m_client;
    const Place m_place;
    const std::set<WeatherSource> m_sources;
    const bool m_includeAirport;
    const WeatherClient::Progress& m_progress;
    const std::stop_token m_stop;
    WeatherResult m_result;
};

} // namespace tallyvane
