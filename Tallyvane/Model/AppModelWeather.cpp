// The central model's weather preferences, the merge of a fetch's results and the forecast file.
#include <QPointer>
#include <QThreadPool>

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "MeterCore/AppFiles.h"
#include "MeterCore/CountText.h"
#include "MeterCore/StoredFile.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Model/AppEvents.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Model/MainThread.h"
#include "Tallyvane/Model/WeatherCache.h"
#include "WeatherCore/WeatherDeployment.h"

namespace tallyvane {

namespace {

constexpr double kAirportNewestAgeSeconds = -300;
constexpr double kAirportOldestAgeSeconds = 5'400;
constexpr double kAirportMaxDistanceMetres = 50'000;

// The keyring of a build without one: it holds no key.
class NoKeys final : public SecretStore {
public:
    std::optional<std::string> read(std::string_view, std::string_view) override { return std::nullopt; }
    void replace(std::string_view, std::string_view, std::string_view) override { }
    void remove(std::string_view, std::string_view) override { }
};

std::string sourceKey(WeatherSource source)
{
    return fmt::format("weather.source.{}", rawValue(source));
}

bool airportStillShown(const AirportObservation& observation, Date now)
{
    const double age = (now - observation.observedAt).count();
    return age >= kAirportNewestAgeSeconds && age <= kAirportOldestAgeSeconds
        && observation.distanceMetres <= kAirportMaxDistanceMetres;
}

} // namespace

void AppModel::refreshWeather()
{
    const auto& settings = m_state.settings;
    if (!settings.weather.collect || !settings.place)
        return;
    // Asked for now: hosts that could not be reached are asked again rather than left cooling down,
    // else a Refresh offline, or just after the network came back, would ask nothing for minutes.
    m_weatherClient->forgetUnreachedHosts();
    restartWeatherTask();
}

void AppModel::restartWeatherTask()
{
    m_weatherTask.cancel();
    const auto generation = Generation { m_weatherEpoch.advance() };
    publish(AppModelField::weatherBusy, m_state.weatherBusy, false);
    const auto& settings = m_state.settings;
    if (!settings.weather.collect || !settings.place)
        return;
    m_weatherTask.start([this, generation](std::stop_token stop) {
        return runWeatherLoop(LoopGuard<AppModel>(
            std::move(stop), this, generation, [](const AppModel& model) { return model.weatherEpoch(); }));
    });
}

bool AppModel::isWeatherSourceEnabled(WeatherSource source) const
{
    return m_services.defaults.boolean(sourceKey(source)).value_or(true);
}

void AppModel::setWeatherSourceEnabled(WeatherSource source, bool enabled)
{
    m_services.defaults.set(sourceKey(source), { enabled });
    applyPreferences();
    emit m_services.events.meterPresentationChanged();
}

bool AppModel::airportEnabled() const
{
    return m_services.defaults.boolean("weather.airport.enabled").value_or(true);
}

void AppModel::setAirportEnabled(bool enabled)
{
    m_services.defaults.set("weather.airport.enabled", { enabled });
    if (!enabled)
        publish(AppModelField::airportObservation, m_state.airportObservation, std::optional<AirportObservation> {});
    refreshWeather();
    // The key is no published field; observers hear of it as a settings change.
    emit changed(AppModelField::settings);
}

std::optional<AirQualityReading> AppModel::airQuality() const
{
    takeInCaches();
    const auto& reading = m_state.standaloneAirQuality;
    if (!reading || !reading->isUsable(m_services.clock.now()))
        return std::nullopt;
    const auto reportedBy = [&](std::string_view source) {
        return reading->reportedUSAirQuality && reading->reportedUSAirQuality->source == source;
    };
    switch (WeatherDeployment::airQualityProvider()) {
    case AirQualityConnector::Format::weatherMetro:
        return reportedBy("weathermetro") ? reading : std::nullopt;
    case AirQualityConnector::Format::openMeteo:
        return reportedBy("open-meteo") ? reading : std::nullopt;
    default:
        return reading->usAQI && reading->provenance && reading->provenance->source == "cams_global" ? reading
                                                                                                     : std::nullopt;
    }
}

std::set<WeatherSource> AppModel::readDeployed(const std::shared_ptr<SecretStore>& keys)
{
    NoKeys none;
    return WeatherDeployment::deployedSources(keys ? *keys : static_cast<SecretStore&>(none));
}

std::set<WeatherSource> AppModel::deployedWeatherSources() const
{
    return m_deployedSources ? *m_deployedSources : readDeployed(nullptr);
}

std::set<WeatherSource> AppModel::enabledWeatherSources() const
{
    auto sources = deployedWeatherSources();
    std::erase_if(sources, [this](WeatherSource source) { return !isWeatherSourceEnabled(source); });
    return sources;
}

void AppModel::weatherKeysChanged()
{
    m_weatherKeysChanged = true;
    readDeployedSources();
}

void AppModel::readDeployedSources()
{
    // A locked keyring may ask the user to unlock it: never on the main thread.
    const auto read = m_keyringReads.advance();
    // The worker copies only a shared pointer: a QPointer is read on the main thread alone.
    auto self = std::make_shared<const QPointer<AppModel>>(this);
    QThreadPool::globalInstance()->start([self, keys = m_services.keys, read] {
        MainThread::post([self, read, sources = readDeployed(keys)]() mutable {
            if (AppModel* model = self->data(); model && model->m_keyringReads.value == read)
                model->deployedSourcesRead(std::move(sources));
        });
    });
}

void AppModel::deployedSourcesRead(std::set<WeatherSource> sources)
{
    takeInDeployedSources(std::move(sources));
    // A pass waiting for the answer goes on now; after the rest, which it reads.
    std::exchange(m_keyringAnswered, std::stop_source(std::nostopstate)).request_stop();
}

void AppModel::takeInDeployedSources(std::set<WeatherSource> sources)
{
    m_deployedSources = std::move(sources);
    const bool keysChanged = std::exchange(m_weatherKeysChanged, false);
    if (!m_started)
        return;
    if (!m_previousWeatherSources) {
        // The first answer: the baseline of the source reconcile, and the cached forecasts of the
        // keyed sources it deploys. A source merely switched off keeps its forecast until the
        // next result, as after any start.
        m_previousWeatherSources = enabledWeatherSources();
        takeInCaches();
        if (auto stored = std::exchange(m_forecastsAwaitingKeys, std::nullopt)) {
            std::erase_if(*stored, [this](const SourceForecast& f) { return !m_deployedSources->contains(f.source); });
            setForecasts(std::move(*stored));
        }
        if (const auto asked = std::exchange(m_sourcesAskedWithoutKeys, std::nullopt);
            asked && *asked != m_previousWeatherSources)
            refreshWeather();
        return;
    }
    // A saved or removed key is fetched with at once, also where the sources stay the same (a
    // corrected key for a source already in use); a changed set refreshes in applyPreferences.
    const bool sameSources = m_previousWeatherSources == enabledWeatherSources();
    applyPreferences();
    if (keysChanged && sameSources)
        refreshWeather();
}

void AppModel::applyPreferences()
{
    if (!m_started)
        return;
    applyProviderPreferences();
    if (!m_deployedSources)
        return;
    auto enabled = enabledWeatherSources();
    if (m_previousWeatherSources == enabled)
        return;
    m_previousWeatherSources = enabled;
    auto kept = m_state.forecasts.list();
    std::erase_if(kept, [&](const SourceForecast& forecast) { return !enabled.contains(forecast.source); });
    setForecasts(std::move(kept));
    refreshWeather();
}

void AppModel::applyWeatherResult(const WeatherResult& result, const Place& place)
{
    const Date now = m_services.clock.now();
    publish(AppModelField::weatherIssues, m_state.weatherIssues, result.issues);

    const auto issue = [&](const char* key, const char* otherwise) {
        const auto found = result.issues.find(key);
        return found != result.issues.end() ? found->second : std::string(otherwise);
    };
    if (result.airQualityAttempted) {
        if (result.airQuality) {
            publish(AppModelField::standaloneAirQuality, m_state.standaloneAirQuality, result.airQuality);
            publish(AppModelField::airQualityMessage, m_state.airQualityMessage, std::string("Updated"));
        } else {
            if (m_state.standaloneAirQuality && !m_state.standaloneAirQuality->isUsable(now))
                publish(AppModelField::standaloneAirQuality, m_state.standaloneAirQuality,
                    std::optional<AirQualityReading> {});
            publish(AppModelField::airQualityMessage, m_state.airQualityMessage,
                issue("airQuality", "No current air-quality estimate."));
        }
    }
    if (result.airportAttempted) {
        if (result.airportObservation) {
            publish(AppModelField::airportObservation, m_state.airportObservation, result.airportObservation);
            publish(AppModelField::airportMessage, m_state.airportMessage, std::string("Updated"));
        } else {
            if (m_state.airportObservation && !airportStillShown(*m_state.airportObservation, now))
                publish(AppModelField::airportObservation, m_state.airportObservation,
                    std::optional<AirportObservation> {});
            publish(AppModelField::airportMessage, m_state.airportMessage,
                issue("airport", "No fresh reporting airport within 50 km."));
        }
    }

    // The new forecasts first, then the still-current earlier ones of enabled sources that did
    // not deliver this time.
    takeInCaches();
    const auto enabled = enabledWeatherSources();
    auto merged = result.forecasts;
    for (const auto& earlier : m_state.forecasts) {
        const bool delivered = std::any_of(result.forecasts.begin(), result.forecasts.end(),
            [&](const SourceForecast& fresh) { return fresh.source == earlier.source; });
        if (!delivered && enabled.contains(earlier.source) && earlier.isCurrent(now))
            merged.push_back(earlier);
    }
    const auto count = result.forecasts.size();
    // A pass that delivered nothing takes nothing the user has: stored forecasts of keyed sources
    // still wait for the keyring, and the file keeps what it holds, also forecasts past their
    // hours, until a source delivers again.
    auto awaiting = count == 0 ? std::exchange(m_forecastsAwaitingKeys, std::nullopt) : std::nullopt;
    setForecasts(std::move(merged));
    m_forecastsAwaitingKeys = std::move(awaiting);

    setWeatherOutcome(count == 0
            ? std::string("Could not update. Any saved forecast is shown with its age.")
            : "Updated from " + CountText::of(static_cast<std::int64_t>(count), "weather source") + ".",
        count == 0);
    if (count > 0)
        saveForecast(place);
}

void AppModel::setWeatherOutcome(std::string message, bool failed)
{
    publish(AppModelField::weatherMessage, m_state.weatherMessage, std::move(message));
    publish(AppModelField::weatherRefreshFailed, m_state.weatherRefreshFailed, failed);
}

void AppModel::saveForecast(const Place& place)
{
    if (!m_cacheFolder)
        return;
    takeInCaches();
    // The main thread's whole share is taking the pointers; the worker copies, encodes and writes.
    // A failed write is dropped by the writer: the former file stays and the next result writes again.
    constexpr auto fileName = "forecast.json";
    m_forecastWriter->submit(fileName,
        [place, forecasts = m_state.forecasts.shared(), observation = m_state.airportObservation,
            airQuality = m_state.standaloneAirQuality, file = *m_cacheFolder / fileName] {
            StoredFile::saveJson(
                WeatherCache { place, *forecasts, observation, airQuality }, file, kMaxForecastFileBytes);
        });
}

void AppModel::flushForecastWrites()
{
    m_forecastWriter->flush();
}

} // namespace tallyvane
