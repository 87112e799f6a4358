/*
 * Stores the given place in the defaults while the model's services are being put together, then
 * starts the model once the weather store has been built on it.
 */
#include "Tallyvane/Weather/preview/WeatherPreviewStage.h"

#include <nlohmann/json.hpp>

#include "MeterCore/Clock.h"
#include "Tallyvane/Model/tests/OfflineWeatherClient.h"

namespace tallyvane {

namespace {

DefaultsStore& withPlace(DefaultsStore& defaults, const std::optional<Place>& place)
{
    // Whole settings are written, so a given place also puts the other settings back to their
    // defaults; without a place the stored ones stay.
    if (place) {
        AppSettings settings;
        settings.place = *place;
        defaults.set("settings.v1", { DefaultsData { nlohmann::json(settings).dump() } });
    }
    return defaults;
}

} // namespace

WeatherPreviewStage::WeatherPreviewStage(const std::filesystem::path& defaultsFile, std::optional<Place> place)
    : defaults(defaultsFile)
    , journal(std::nullopt, Clock::system(), SystemLog {})
    , model(AppModelServices { .defaults = withPlace(defaults, place),
          .journal = journal,
          .events = events,
          .weatherClient = offlineWeatherClient(Clock::system()) })
    , weather(WeatherStore::Services { .model = model, .defaults = defaults, .events = events })
{
    model.start();
}

} // namespace tallyvane
