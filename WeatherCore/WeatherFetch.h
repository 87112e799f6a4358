#pragma once

#include <functional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "MeterCore/AppSettings.h"
#include "WeatherCore/WeatherClient.h"
#include "WeatherCore/WeatherResult.h"
#include "WeatherCore/WeatherSource.h"

namespace tallyvane {

// One run of WeatherClient::fetch. The services answer independently, so every step starts at once
// on a thread of its own: a network that swallows packets costs the run one connect time-out, not
// one per service. Each step writes a result of its own; the reports merge them in a fixed order,
// each waiting for the steps before it. The steps live in files of their own (WeatherFetch*.cpp);
// each adds at most its forecast or its own issue keys, and only cancellation ends the run early.
class WeatherFetch {
public:
    WeatherFetch(WeatherClient& client, const Place& place, const std::set<WeatherSource>& sources, bool includeAirport,
        const WeatherClient::Progress& progress, std::stop_token stop);

    WeatherResult run();

private:
    using Step = std::function<void(WeatherResult& result)>;

    // The reports in their order, each with the steps it waits for.
    std::vector<std::vector<Step>> reports() const;
    bool requested(WeatherSource source) const { return m_sources.count(source) > 0; }
    void throwIfCancelled() const;
    // Runs one step; a failure becomes the key's issue in `result`, or Cancelled when the run was
    // cancelled. The issue is the error's sentence after `prefix`. Returns whether the step succeeded.
    bool attempt(WeatherResult& result, const std::string& key, const std::function<void()>& step,
        const std::string& prefix = {}) const;

    // The steps: they read only what the run was made with, so they may run side by side.
    void metNorway(WeatherResult& result) const;
    void brightSky(WeatherResult& result) const;
    void openMeteo(WeatherResult& result) const;
    void nws(WeatherResult& result) const;
    void apple(WeatherResult& result) const;
    void keyedSource(WeatherSource source, WeatherResult& result) const;
    void airQuality(WeatherResult& result) const;
    void airport(WeatherResult& result) const;
    void globalModels(WeatherResult& result) const;

    WeatherClient& m_client;
    const Place m_place;
    const std::set<WeatherSource> m_sources;
    const bool m_includeAirport;
    const WeatherClient::Progress& m_progress;
    const std::stop_token m_cancel; // the caller's
    // Follows the caller's token, and is also requested when the run ends early: no step outlives it.
    std::stop_source m_stepsStop;
    const std::stop_callback<std::function<void()>> m_follow;
    const std::stop_token m_stop; // the steps'
};

} // namespace tallyvane
