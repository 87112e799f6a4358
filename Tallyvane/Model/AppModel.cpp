#include "Tallyvane/Model/AppModel.h"

#include <exception>

#include "MeterCore/AppFiles.h"
#include "MeterCore/JsonGuard.h"
#include "Platform/Linux/InterfaceCounterReader.h"
#include "Platform/Linux/SecretServiceStore.h"
#include "Platform/Linux/SocketTrafficSource.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Platform/Qt/SleepNotifier.h"
#include "Tallyvane/Model/AppEvents.h"
#include "Tallyvane/Model/AppWeatherClient.h"
#include "Tallyvane/Model/MachineCollector.h"
#include "Tallyvane/Model/ModelKind.h"
#include "Tallyvane/Model/RuntimeJournal.h"
#include "Tallyvane/Model/WeatherCache.h"
#include "WeatherCore/CacheFiles.h"

namespace tallyvane {

namespace {

constexpr Date kDistantPast = dateFromUnixSeconds(-62'135'596'800.0); // 0001-01-01T00:00:00Z

std::optional<std::filesystem::path> makeCacheFolder()
{
    try {
        auto folder = AppFiles::folder("cache");
        AppFiles::removeStaleTemporaries(folder);
        return folder;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::shared_ptr<const InterfaceCounterSource> interfaceCounters(AppModelServices& services)
{
    if (!services.interfaceCounters)
        services.interfaceCounters = std::make_shared<InterfaceCounterReader>();
    return services.interfaceCounters;
}

std::shared_ptr<SecretStore> weatherKeys(const AppModelServices& services)
{
    return services.keys ? services.keys : std::make_shared<SecretServiceStore>();
}

bool placeChanged(const std::optional<Place>& a, const std::optional<Place>& b)
{
    return a.has_value() != b.has_value() || (a && *a != *b);
}

} // namespace

AppModel::AppModel(AppModelServices services, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_lastHistorySave(kDistantPast)
    , m_interface(interfaceCounters(m_services), m_services.clock)
{
    m_services.keys = weatherKeys(m_services);
    auto& defaults = m_services.defaults;
    m_state.settingsSection = defaults.text("window.settingsSection").value_or("general");
    m_state.systemDetail = defaults.text("window.systemDetail").value_or("memory");
    m_state.history = TrafficHistory(m_services.clock.now());
    m_state.settings = AppSettings::load(defaults.data("settings.v1"));
    m_cacheFolder = makeCacheFolder();
    m_weatherClient = m_services.weatherClient ? m_services.weatherClient
                                               : makeAppWeatherClient(m_cacheFolder, m_services.clock, m_services.keys);
    m_forecastWriter = std::make_unique<CoalescingWriter>();
    const auto connected = defaults.texts("connectedAccounts").value_or(std::vector<std::string> {});
    m_state.connected = std::set<std::string>(connected.begin(), connected.end());
    loadCaches();
}

AppModel::~AppModel() = default;

const std::shared_ptr<NetTopSampler>& AppModel::nettop()
{
    if (!m_nettop) {
        auto source = m_services.processTraffic ? m_services.processTraffic : std::make_shared<SocketTrafficSource>();
        m_nettop = std::make_shared<NetTopSampler>(std::move(source), m_services.clock);
    }
    return m_nettop;
}

void AppModel::setPresentation(QObject* presentation)
{
    disconnect(m_presentationGone);
    m_presentation = presentation;
    if (presentation)
        m_presentationGone = connect(presentation, &QObject::destroyed, this,
            [this] { publish(AppModelField::presentationReady, m_state.presentationReady, false); });
    publish(AppModelField::presentationReady, m_state.presentationReady, presentation != nullptr);
}

void AppModel::loadCaches()
{
    if (!m_cacheFolder)
        return;
    const auto& folder = *m_cacheFolder;
    // Each of these is written again later: one that does not load is set aside, not overwritten.
    const auto now = m_services.clock.now();
    using CacheFiles::loadKeepingUnreadable;
    if (auto history = loadKeepingUnreadable<TrafficHistory>(folder / "traffic.json", kMaxTrafficFileBytes, now))
        m_state.history = std::move(*history);
    if (auto readings = loadKeepingUnreadable<ModelReadings>(folder / "models.json", kMaxModelsFileBytes, now))
        m_state.modelReadings = std::move(*readings);
    if (auto analysis = loadKeepingUnreadable<ModelAccountAnalysis>(
            folder / ModelAccountAnalysis::kFileName, kMaxAccountAnalysisFileBytes, now))
        m_state.accountAnalysis = std::move(*analysis);
    // A forecast for another place, or for the same name at other coordinates, is not shown.
    auto cache = loadKeepingUnreadable<WeatherCache>(folder / "forecast.json", kMaxForecastFileBytes, now);
    if (cache && m_state.settings.place && cache->place == *m_state.settings.place) {
        m_state.forecasts = std::move(cache->forecasts);
        m_state.airportObservation = std::move(cache->airportObservation);
        m_state.standaloneAirQuality = std::move(cache->airQuality);
    }
}

void AppModel::setSelection(std::string page)
{
    publish(AppModelField::selection, m_state.selection, std::move(page));
}

void AppModel::setSettingsSection(std::string section)
{
    publish(AppModelField::settingsSection, m_state.settingsSection, std::move(section));
    m_services.defaults.set("window.settingsSection", { m_state.settingsSection });
}

void AppModel::setWindowCanRefresh(bool can)
{
    publish(AppModelField::windowCanRefresh, m_state.windowCanRefresh, can);
}

void AppModel::setWindowCanExport(bool can)
{
    publish(AppModelField::windowCanExport, m_state.windowCanExport, can);
}

void AppModel::setMenuBarMeter(std::string meter)
{
    publish(AppModelField::menuBarMeter, m_state.menuBarMeter, std::move(meter));
}

void AppModel::setSystemDetail(std::string detail)
{
    publish(AppModelField::systemDetail, m_state.systemDetail, std::move(detail));
    m_services.defaults.set("window.systemDetail", { m_state.systemDetail });
}

void AppModel::setSettings(AppSettings settings)
{
    auto previous = m_state.settings;
    publish(AppModelField::settings, m_state.settings, std::move(settings));
    settingsDidChange(previous);
}

void AppModel::openSettings(std::string section)
{
    setSettingsSection(std::move(section));
    setSelection("settings");
}

bool AppModel::isProviderEnabled(const std::string& kind) const
{
    return m_services.defaults.boolean("provider." + kind + ".enabled").value_or(kind != "gemini");
}

void AppModel::settingsDidChange(const AppSettings& previous)
{
    if (!m_started)
        return;
    try {
        // A NaN would be written as null and the next start would fall back to the defaults.
        const nlohmann::json stored(m_state.settings);
        requireFiniteNumbers(stored);
        m_services.defaults.set("settings.v1", { DefaultsData { stored.dump() } });
    } catch (const JsonEncodingError&) {
        // Applied and announced, not stored: "settings.v1" keeps the former record.
    }
    applySettings(previous);
    emit m_services.events.meterPresentationChanged();
}

void AppModel::applySettings(const std::optional<AppSettings>& previous)
{
    const auto& now = m_state.settings;
    const bool bandwidthChanged = !previous || previous->bandwidth.collect != now.bandwidth.collect;
    if (m_services.system) {
        if (bandwidthChanged)
            m_services.system->restart(now.bandwidth.collect);
        else
            m_services.system->start(now.bandwidth.collect);
    }
    // The baseline of the source reconcile, once the keyring has answered.
    if (m_deployedSources)
        m_previousWeatherSources = enabledWeatherSources();
    if (!previous || previous->weather.collect != now.weather.collect || placeChanged(previous->place, now.place)
        || previous->weatherIntervalSeconds != now.weatherIntervalSeconds) {
        restartWeatherTask();
        if (!now.weather.collect)
            publish(
                AppModelField::weatherMessage, m_state.weatherMessage, std::string("Weather collection is paused."));
        else if (!now.place)
            publish(AppModelField::weatherMessage, m_state.weatherMessage,
                std::string("Choose a place to see the forecast."));
    }

    if (bandwidthChanged) {
        m_interface.reset();
        publish(AppModelField::traffic, m_state.traffic, std::optional<TrafficSample> {});
        if (!now.bandwidth.collect)
            saveTrafficHistory();
    }
    if (bandwidthChanged || previous->perAppBandwidth != now.perAppBandwidth)
        publish(AppModelField::processes, m_state.processes, std::vector<ProcessTraffic> {});
}

void AppModel::start()
{
    if (m_started)
        return;
    m_started = true;
    m_services.journal.record({ .event = "launch" });
    readDeployedSources();
    applySettings(std::nullopt);
    if (auto* notifier = m_services.sleep) {
        m_observers.push_back(connect(notifier, &SleepNotifier::didWake, this, &AppModel::wake));
        m_observers.push_back(connect(notifier, &SleepNotifier::willSleep, this, &AppModel::sleep));
    }
}

void AppModel::wake()
{
    m_services.journal.record({ .event = "didWake" });
    m_refreshOrigin = "wake";
    stop("wakeReset");
    applySettings(std::nullopt);
}

void AppModel::sleep()
{
    stop("willSleep");
}

void AppModel::stop(std::string_view reason)
{
    m_services.journal.record({ .event = std::string(reason) });
    if (m_services.system)
        m_services.system->stop();
    m_weatherTask.cancel();
    m_trafficTask.cancel();
    m_processTask.cancel();
    m_weatherEpoch.advance();
    publish(AppModelField::weatherBusy, m_state.weatherBusy, false);
    for (const auto& kind : ModelKind::all())
        cancelModelTask(kind.rawValue);
    m_interface.reset();
    publish(AppModelField::traffic, m_state.traffic, std::optional<TrafficSample> {});
    saveTrafficHistory();
}

void AppModel::cancelModelTask(const std::string& kind)
{
    m_modelTasks.cancel(kind);
    m_modelEpoch.advance(kind);
    if (kind == "codex") {
        m_activityTask.cancel();
        m_codex->stop();
    } else if (kind == "claude") {
        m_claude->cancel();
    } else if (kind == "gemini" && onStopGeminiSignIn) {
        onStopGeminiSignIn();
    }
    if (m_state.modelBusy.contains(kind)) {
        auto busy = m_state.modelBusy;
        busy.erase(kind);
        publish(AppModelField::modelBusy, m_state.modelBusy, std::move(busy));
    }
}

void AppModel::terminate()
{
    stop("terminate");
    for (const auto& observer : m_observers)
        disconnect(observer);
    m_observers.clear();
    // The program ends next: the last forecast must be on disk.
    flushForecastWrites();
}

void AppModel::saveTrafficHistory()
{
    if (m_cacheFolder)
        CacheFiles::writeIgnoringFailure(m_state.history, *m_cacheFolder / "traffic.json");
    m_lastHistorySave = m_services.clock.now();
}

void AppModel::saveModelReadings()
{
    if (m_cacheFolder)
        CacheFiles::writeIgnoringFailure(m_state.modelReadings, *m_cacheFolder / "models.json");
}

void AppModel::setAccountAnalysis(ModelAccountAnalysis analysis)
{
    publish(AppModelField::accountAnalysis, m_state.accountAnalysis, std::move(analysis));
    if (m_cacheFolder)
        CacheFiles::writeIgnoringFailure(m_state.accountAnalysis, *m_cacheFolder / ModelAccountAnalysis::kFileName);
}

} // namespace tallyvane
