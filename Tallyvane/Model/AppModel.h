#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QMetaObject>
#include <QObject>

#include "BandwidthCore/InterfaceCounterSource.h"
#include "BandwidthCore/InterfaceSampler.h"
#include "MeterCore/Clock.h"
#include "MeterCore/Generation.h"
#include "Tallyvane/Model/AppModelState.h"
#include "WeatherCore/WeatherClient.h"

namespace tallyvane {

class AppEvents;
class DefaultsStore;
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
    // "forecast.json": the published forecasts, observation and air quality for the place.
    void saveForecast(const Place& place);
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

    AppModelServices m_services;
    AppModelState m_state;
    bool m_started = false;
    std::string m_refreshOrigin = "launch";
    Generation m_weatherEpoch;
    Date m_lastHistorySave;
    std::optional<std::filesystem::path> m_cacheFolder;
    InterfaceSampler m_interface;
    std::unique_ptr<WeatherClient> m_weatherClient;
    std::vector<QMetaObject::Connection> m_observers;
};

} // namespace tallyvane
