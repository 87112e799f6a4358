#pragma once

#include <atomic>
#include <memory>

#include "MeterCore/BoundedHTTP.h"
#include "WeatherCore/WeatherClient.h"

namespace tallyvane {

// A weather client whose every request fails at once without leaving the process, for models
// whose weather task may start in a test.
// `requests`, when given, counts the refused requests.
inline std::shared_ptr<WeatherClient> offlineWeatherClient(
    const Clock& clock, std::shared_ptr<std::atomic<int>> requests = {})
{
    const WeatherClient::Transport refuse
        = [requests](const HttpRequest&, const std::set<std::string>&, std::int64_t, std::stop_token) -> HttpResponse {
        if (requests)
            ++*requests;
        throw TransportError(TransportError::Kind::connection, "offline test");
    };
    return std::make_shared<WeatherClient>(std::nullopt, clock, refuse, nullptr,
        std::map<WeatherSource, std::shared_ptr<SupplementalForecastCache>> {}, WeatherServiceConfiguration {},
        std::nullopt, std::nullopt, std::make_shared<GlobalForecastClient>(std::nullopt, clock, refuse, 0));
}

} // namespace tallyvane
