#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <QMetaObject>
#include <QObject>

#include "BandwidthCore/InterfaceCounterSource.h"
#include "BandwidthCore/InterfaceSampler.h"
#include "MeterCore/Clock.h"
#include "MeterCore/Generation.h"
#include "Tallyvane/Model/AppModelState.h"
#include "Tallyvane/Model/CoalescingWriter.h"
#include "Tallyvane/Model/LoopClock.h"
#include "Tallyvane/Model/LoopGuard.h"
#include "Tallyvane/Model/LoopTask.h"
#include "Tallyvane/Model/LoopWorkers.h"
#include "WeatherCore/WeatherClient.h"
#include "WeatherCore/WeatherResult.h"
#include "WeatherCore/WeatherSource.h"

namespace tallyvane {

class AppEvents;
class MachineCollector;
class DefaultsStore;
class SecretStore;
class RuntimeJournal;
class SleepNotifier;

// What the central model is built on; all of it outlives the model.
struct AppModelServices {
    DefaultsStore& defaults;
    RuntimeJournal& journal;
    AppEvents& events;
    const Clock& clock = Clock::system();
    // Observed from start to terminate; none where the system tells nothing about sleep.
    SleepNotifier* sleep = nullptr;
    // The interface byte counters; none reads /proc/net/dev.
    std::shared_ptr<const InterfaceCounterSource> interfaceCounters = {};
    // The keyring holding the user's weather keys; none: no keyed source is deployed.
    std::shared_ptr<SecretStore> weatherKeys = {};
    // The weather client; none: one on "http-weather.json" through BoundedHTTP.
    std::shared_ptr<WeatherClient> weatherClient = {};
    // Waits and random spreads of the loops; none: LoopClock::system().
    LoopClock* loopClock = nullptr;
    // The whole-machine monitor; none: no machine figures are collected.
    MachineCollector* system = nullptr;
};

// The hub every store and view reads: the meters' state, the window state the views share, the
// settings and what follows from them, the cached readings, and the life of the collectors.
// Main thread only.
class AppModel : public QObject {
    Q_OBJECT
public:
    // Read limits of the cache files; a larger file is left unread.
    static constexpr std::size_t kMaxTrafficFileBytes = 12'000'000;
    static constexpr std::size_t kMaxModelsFileBytes = 4'000'000;
    static constexpr std::size_t kMaxAccountAnalysisFileBytes = 4'000'000;
    static constexpr std::size_t kMaxForecastFileBytes = 12'000'000;

    // Gives every field its initial value, reads the window state, "settings.v1" and
    // "connectedAccounts" from the defaults, builds the weather client on the cache folder and
    // loads "traffic.json", "models.json", "model-analysis.json" and "forecast.json". Starts nothing.
    explicit AppModel(AppModelServices services, QObject* parent = nullptr);
    ~AppModel() override;

    const AppModelState& state() const { return m_state; }

    // Window state. Each assignment announces itself, also when the value is unchanged; the
    // settings section and the system detail are stored in the defaults as well.
    void setSelection(std::string page);
    void setSettingsSection(std::string section);
    void setWindowCanRefresh(bool can);
    void setWindowCanExport(bool can);
    void setMenuBarMeter(std::string meter);
    void setSystemDetail(std::string detail);
    // Once started, stores the record under "settings.v1" (unless it holds a non-finite number),
    // applies what changed and posts meterPresentationChanged.
    void setSettings(AppSettings settings);

    // Selects the settings page at the given category; showing the window is the caller's business.
    void openSettings(std::string section);
    // The Boolean under "provider.<kind>.enabled"; otherwise on, except for "gemini".
    bool isProviderEnabled(const std::string& kind) const;

    // Once: journals "launch", applies the settings from nothing and follows sleep and wake.
    void start();
    // Brings every collector down and saves the traffic history; journals the reason.
    void stop(std::string_view reason);
    // stop("terminate"), then stops following sleep and wake.
    void terminate();

    // "traffic.json": the history. A failed write is ignored; the save time is noted all the same.
    void saveTrafficHistory();
    // "models.json": every kind's latest reading. A failed write leaves the former file.
    void saveModelReadings();
    // "forecast.json": the published forecasts, observation and air quality for the place. The
    // copy is taken now; it is encoded and written on the forecast writer's worker, writes in a
    // row coalescing. A failed write is ignored and leaves the former file.
    void saveForecast(const Place& place);
    // Waits until the forecast writer is idle (tests, shutdown).
    void flushForecastWrites();

    // Weather. Restarts the weather task now when weather collection is on and a place is set.
    void refreshWeather();
    // "weather.source.<raw value>"; on unless stored false.
    bool isWeatherSourceEnabled(WeatherSource source) const;
    void setWeatherSourceEnabled(WeatherSource source, bool enabled);
    // "weather.airport.enabled"; on unless stored false.
    bool airportEnabled() const;
    void setAirportEnabled(bool enabled);
    // The air-quality reading the views show: usable now and from the service this build uses.
    std::optional<AirQualityReading> airQuality() const;
    // The deployed sources whose switch is on. The keyring is read on a worker, once and again
    // after weatherKeysChanged; until its answer arrives, no keyed source counts as deployed.
    std::set<WeatherSource> enabledWeatherSources() const;
    bool deployedSourcesKnown() const { return m_deployedSources.has_value(); }
    // A weather key was saved or removed: the keyring is read again.
    void weatherKeysChanged();
    // Merges one result (final or intermediate) of a fetch for `place` into the published state
    // and saves "forecast.json".
    void applyWeatherResult(const WeatherResult& result, const Place& place);
    // Reconciles the switches: forecasts of sources switched off are dropped and the weather is
    // refreshed when the enabled source set changed.
    void applyPreferences();
    // Publishes the provider-reported account activity and saves "model-analysis.json" at once;
    // a failed write is ignored and the next change saves again.
    void setAccountAnalysis(ModelAccountAnalysis analysis);

    bool started() const { return m_started; }
    Generation weatherEpoch() const { return m_weatherEpoch; }
    Date lastHistorySave() const { return m_lastHistorySave; }
    const std::string& refreshOrigin() const { return m_refreshOrigin; }
    const std::optional<std::filesystem::path>& cacheFolder() const { return m_cacheFolder; }
    WeatherClient& weatherClient() { return *m_weatherClient; }

    // Set by the application delegate.
    std::function<void()> onOpenWindow;
    std::function<void()> onCheckForUpdates;
    std::function<void()> onGeminiSignIn;
    std::function<void()> onStopGeminiSignIn;

signals:
    // After the field holds its new value.
    void changed(tallyvane::AppModelField field);

private:
    template <class T> void publish(AppModelField field, T& member, T value)
    {
        member = std::move(value);
        emit changed(field);
    }
    void loadCaches();
    void applySettings(const std::optional<AppSettings>& previous);
    void settingsDidChange(const AppSettings& previous);
    void sleep();
    void wake();
    // Supersedes the running weather task and, with collection on and a place set, starts one.
    void restartWeatherTask();
    // One pass after another: fetch the place, publish what comes, sleep until the next pass.
    static QCoro::Task<> runWeatherLoop(LoopGuard<AppModel> guard);
    // The sources this build deploys with the keys the keyring holds; blocking, any thread.
    static std::set<WeatherSource> readDeployed(const std::shared_ptr<SecretStore>& keys);
    void readDeployedSources();
    void deployedSourcesRead(std::set<WeatherSource> sources);

    AppModelServices m_services;
    AppModelState m_state;
    bool m_started = false;
    std::string m_refreshOrigin = "launch";
    Generation m_weatherEpoch;
    Date m_lastHistorySave;
    std::optional<std::filesystem::path> m_cacheFolder;
    InterfaceSampler m_interface;
    std::shared_ptr<WeatherClient> m_weatherClient;
    LoopClock& m_loopClock;
    LoopWorkers m_workers;
    LoopTask m_weatherTask;
    // Declared after the state it copies from, so it is finished before that goes.
    std::unique_ptr<CoalescingWriter> m_forecastWriter;
    std::optional<std::set<WeatherSource>> m_deployedSources;
    Generation m_keyringReads;
    // The enabled weather sources the published forecasts were fetched under; none until known.
    std::optional<std::set<WeatherSource>> m_previousWeatherSources;
    std::vector<QMetaObject::Connection> m_observers;
};

} // namespace tallyvane
