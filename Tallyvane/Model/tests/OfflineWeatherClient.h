#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "MeterCore/BoundedHTTP.h"
#include "MeterCore/MeterError.h"
#include "WeatherCore/WeatherClient.h"

namespace tallyvane {

// A weather client that sends every request through `transport`, kept in the process.
inline std::shared_ptr<WeatherClient> weatherClientOver(const Clock& clock, const WeatherClient::Transport& transport)
{
    return std::make_shared<WeatherClient>(std::nullopt, clock, transport, nullptr,
        std::map<WeatherSource, std::shared_ptr<SupplementalForecastCache>> {}, WeatherServiceConfiguration {},
        std::nullopt, std::nullopt, std::make_shared<GlobalForecastClient>(std::nullopt, clock, transport, 0));
}

// A weather client whose every request fails at once without leaving the process, for models
// whose weather task may start in a test.
// `requests`, when given, counts the refused requests.
inline std::shared_ptr<WeatherClient> offlineWeatherClient(
    const Clock& clock, std::shared_ptr<std::atomic<int>> requests = {})
{
    return weatherClientOver(clock,
        [requests](const HttpRequest&, const std::set<std::string>&, std::int64_t, std::stop_token) -> HttpResponse {
            if (requests)
                ++*requests;
            throw TransportError(TransportError::Kind::connection, "offline test");
        });
}

// A weather client whose services never answer: each request waits until its fetch is stopped,
// so a pass runs until it is cancelled.
inline std::shared_ptr<WeatherClient> silentWeatherClient(const Clock& clock)
{
    return weatherClientOver(clock,
        [](const HttpRequest&, const std::set<std::string>&, std::int64_t, std::stop_token stop) -> HttpResponse {
            std::mutex mutex;
            std::condition_variable_any stopped;
            std::unique_lock lock(mutex);
            stopped.wait(lock, stop, [] { return false; });
            throw Cancelled();
        });
}

} // namespace tallyvane
