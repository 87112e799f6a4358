#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "MeterCore/Clock.h"
#include "MeterCore/SecretStore.h"
#include "WeatherCore/WeatherClient.h"

namespace tallyvane {

// The program's weather client: "http-weather.json" in the cache folder, the connectors this
// build deploys, and one rationed cache per keyed source ("keyed-<source>.json") whose gate and
// loader read the user's key from `keys` at each call. Without a folder everything stays in
// memory. This build deploys no WeatherKit, so there is no WeatherKit cache.
std::shared_ptr<WeatherClient> makeAppWeatherClient(
    const std::optional<std::filesystem::path>& cacheFolder, const Clock& clock, std::shared_ptr<SecretStore> keys);

} // namespace tallyvane
