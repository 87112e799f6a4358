/*
 * Holds the application's state and runs the loops that fill it with traffic, weather and model
 * usage. Construction reads the settings and begins loading the cache files; start() takes those
 * in and applies the settings, which starts the loops, and later changes restart only what they
 * touch. stop() cancels, saves and flushes, and serves sleep, wake and the end of the program.
 * Code that reads or edits cached state directly calls takeInCaches() first, or stored data would
 * be missed. Results that arrive after a cancel or reset are told apart by a generation or a reset
 * count.
 */
#include "Tallyvane/Model/AppModel.h"

#include <cmath>
#include <exception>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "BandwidthCore/ByteFormat.h"
#include "BandwidthCore/TrafficHistoryText.h"
#include "MeterCore/AppFiles.h"
#include "MeterCore/Dates.h"
#include "MeterCore/JsonGuard.h"
#include "MeterCore/StoredFile.h"
#include "MeterCore/Text.h"
#include "ModelsCore/ClaudeStatusLine.h"
#include "Platform/Linux/InterfaceCounterReader.h"
#include "Platform/Linux/SecretServiceStore.h"
#include "Platform/Linux/SocketTrafficSource.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Platform/Qt/SleepNotifier.h"
#include "Tallyvane/Model/AppEvents.h"
#include "Tallyvane/Model/AppWeatherClient.h"
#include "Tallyvane/Model/GeminiSessionStore.h"
#include "Tallyvane/Model/MachineCollector.h"
#include "Tallyvane/Model/MainThread.h"
#include "Tallyvane/Model/ModelKind.h"
#include "Tallyvane/Model/ModelRefreshLoop.h"
#include "Tallyvane/Model/RuntimeJournal.h"
#include "Tallyvane/Model/SamplingThread.h"
#include "Tallyvane/Model/TrafficLoops.h"
#include "Tallyvane/Model/WeatherCache.h"
#include "WeatherCore/KeyedWeather.h"
#include "WeatherCore/WeatherFigures.h"

namespace tallyvane {

namespace {

// As the time of the last history save it makes the first traffic pass find more than 300 s gone
// by and save.
constexpr Date kDistantPast = dateFromUnixSeconds(-62'135'596'800.0); // 0001-01-01T00:00:00Z

// Without a folder the program still runs: loading is skipped and the saves do nothing.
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

// The other folders the program writes atomically into (the cache folder is swept as it is made,
// the settings' folder by the settings); the instance lock is held, so no write is under way.
void removeOtherStaleTemporaries(const AutostartEntry& autostart)
{
    for (const char* relative : { "cache/ui-previews", "previews", "qualification", "models/codex" }) {
        const auto folder = AppFiles::baseURL() / relative;
        std::error_code error;
        // symlink_status does not follow links, so a link to a directory is passed over like a
        // missing folder. The error code keeps a failed look-up from throwing.
        if (std::filesystem::is_directory(std::filesystem::symlink_status(folder, error)))
            AppFiles::removeStaleTemporaries(folder);
    }
    StoredFile::removeStaleTemporariesOf(autostart.file());
    ClaudeStatusLine::removeStaleTemporaries();
}

// The source made here is written back into the services, so later users share it instead of
// opening their own.
std::shared_ptr<const InterfaceCounterSource> interfaceCounters(AppModelServices& services)
{
    if (!services.interfaceCounters)
        services.interfaceCounters = std::make_shared<InterfaceCounterReader>();
    return services.interfaceCounters;
}

// Run while the members are initialised, so the key store is already filled in when the
// constructor's body hands it to the weather client.
std::shared_ptr<SecretStore> keyring(AppModelServices& services)
{
    if (!services.keys)
        services.keys = std::make_shared<SecretServiceStore>();
    return services.keys;
}

std::shared_ptr<NativeClient> geminiClient(const AppModelServices& services)
{
    NativeClient::Options options;
    options.http = services.models.http;
    options.services = services.models.hosts;
    options.clock = &services.clock;
    return std::make_shared<NativeClient>(options);
}

// The usage endpoints give up after 20 s without a byte, sooner than the transport's default, so a
// stalled endpoint hands over to the local fallbacks while the reading is still fresh.
std::shared_ptr<BoundedHTTP> usageEndpointClient(const ModelServices& services)
{
    // A copy of the options: the shorter timeout holds for this client and leaves the shared
    // services as they were.
    BoundedHTTP::Options options = services.http;
    options.requestTimeout = std::chrono::seconds(20);
    return std::make_shared<BoundedHTTP>(options);
}

bool placeChanged(const std::optional<Place>& a, const std::optional<Place>& b)
{
    // When the first test is false both are present or both absent, so a present a means that *b
    // may be read too. Two absent places count as unchanged.
    return a.has_value() != b.has_value() || (a && *a != *b);
}

} // namespace

// Members are initialised in the order the class declares them, whatever the order here, so
// m_services must be declared before those built from it.
AppModel::AppModel(AppModelServices services, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_lastHistorySave(kDistantPast)
    , m_interface(std::make_shared<InterfaceSampler>(interfaceCounters(m_services), m_services.clock))
    , m_autostart(m_services.autostart ? *m_services.autostart : AutostartEntry())
    , m_codex(std::make_shared<RPCTransport>(m_services.models.codex))
    , m_claude(std::make_shared<ClaudeClient>(std::nullopt, m_services.models.claude))
    , m_gemini(geminiClient(m_services))
    , m_geminiStore(std::make_shared<GeminiSessionStore>(keyring(m_services)))
    , m_claudeHTTP(usageEndpointClient(m_services.models))
    , m_chatGPTHTTP(usageEndpointClient(m_services.models))
    , m_claudeLiveNotBefore(kDistantPast)
    , m_sampling(SamplingThread::shared(m_services.loopClock))
{
    auto& defaults = m_services.defaults;
    m_bandwidthSettings = std::make_unique<BandwidthSettingsStore>(defaults);
    m_state.settingsSection = defaults.text("window.settingsSection").value_or("general");
    m_state.systemDetail = defaults.text("window.systemDetail").value_or("memory");
    m_state.history = TrafficHistory(m_services.clock.now());
    // Must come before loadCaches(), which copies the place out of the settings to judge the
    // stored forecast.
    m_state.settings = AppSettings::load(defaults.data("settings.v1"));
    m_cacheFolder = makeCacheFolder();
    removeOtherStaleTemporaries(m_autostart);
    // Begun first, so that the reads overlap the rest of the construction.
    loadCaches();
    m_weatherClient = m_services.weatherClient ? m_services.weatherClient
                                               : makeAppWeatherClient(m_cacheFolder, m_services.clock, m_services.keys);
    m_forecastWriter = std::make_unique<CoalescingWriter>("tv-weather-save");
    const auto connected = defaults.texts("connectedAccounts").value_or(std::vector<std::string> {});
    m_state.connected = std::set<std::string>(connected.begin(), connected.end());
    discoverClaudeAccounts();
    m_state.loginAtLaunch = m_autostart.enabled();
    // An entry left by another copy of the program (or one started from a file since replaced)
    // would start that one at login: point it at this program.
    try {
        m_autostart.mend();
    } catch (const std::exception&) {
        // Left as it is; the switch still shows the entry's state.
    }
    connectLocation();
    // Both are called on the tools' reader threads; the model is reached on the main thread.
    QPointer<AppModel> self(this);
    // The model can go between the post and its turn on the main thread, so self is tested inside
    // the posted call and not here.
    m_claude->onLoginURL = [self](const std::string& url) {
        MainThread::post([self, url] {
            if (self)
                self->receiveClaudeLoginURL("claude", url);
        });
    };
    m_codex->onNotification = [self](const std::string& method, const std::string& params) {
        MainThread::post([self, method, params] {
            if (self)
                self->handleCodexNotification(method, params);
        });
    };
}

// Only detaches the callbacks. Stopping the loops and flushing the files is the work of
// terminate(), which has to be called while the model is still whole.
AppModel::~AppModel()
{
    // The tools' callbacks hold only a QPointer, but no reader thread may call into a half-gone model.
    m_claude->onLoginURL = nullptr;
    m_codex->onNotification = nullptr;
    m_location->authorizationChanged = nullptr;
    m_location->located = nullptr;
    m_location->failed = nullptr;
}

// Made on first use, so the socket source is not opened until per-process traffic is asked for.
// Later calls return the same sampler.
const std::shared_ptr<ProcessTrafficSampler>& AppModel::trafficSampler()
{
    if (!m_trafficSampler) {
        auto source = m_services.processTraffic ? m_services.processTraffic : std::make_shared<SocketTrafficSource>();
        m_trafficSampler = std::make_shared<ProcessTrafficSampler>(std::move(source), m_services.clock);
    }
    return m_trafficSampler;
}

void AppModel::setPresentation(QObject* presentation)
{
    // Dropped first: otherwise the end of a former presentation would announce "not ready" while
    // its successor is in place.
    QObject::disconnect(m_presentationGone);
    m_presentation = presentation;
    if (presentation)
        m_presentationGone = connect(presentation, &QObject::destroyed, this,
            [this] { publish(AppModelField::presentationReady, m_state.presentationReady, false); });
    publish(AppModelField::presentationReady, m_state.presentationReady, presentation != nullptr);
}

// Starts the read on another thread. The task gets copies of the folder, the time and the place
// and touches no member, so the model may change meanwhile; takeInCaches() moves the result into
// the state.
void AppModel::loadCaches()
{
    if (!m_cacheFolder)
        return;
    // Each of these is written again later: one that does not load is set aside, not overwritten.
    // The settings' place is the one the state has at the take-in: any change of it publishes,
    // and a publish takes the files in first.
    m_caches = BackgroundLoad<StoredCaches>([folder = *m_cacheFolder, now = m_services.clock.now(),
                                                place = m_state.settings.place, before = m_services.beforeCacheLoad] {
        if (before)
            before();
        using StoredFile::load;
        StoredCaches caches;
        caches.history = load<TrafficHistory>(folder / "traffic.json", kMaxTrafficFileBytes, now);
        caches.modelReadings = load<ModelReadings>(folder / "models.json", kMaxModelsFileBytes, now);
        caches.accountAnalysis
            = load<ModelAccountAnalysis>(folder / ModelAccountAnalysis::kFileName, kMaxAccountAnalysisFileBytes, now);
        // A forecast for another place, or for the same name at other coordinates, is not shown.
        caches.forecast = load<WeatherCache>(folder / "forecast.json", kMaxForecastFileBytes, now);
        if (caches.forecast && !(place && caches.forecast->place == *place))
            caches.forecast.reset();
        // The whole is present even when no file loaded: each member is empty or filled on its
        // own, so one bad file does not cost the others.
        return std::optional(std::move(caches));
    });
}

// The fields the cache files fill, and the settings, which they do not: the stored forecast was
// judged by the place at loading, so it has to be in the state before a new place is published.
bool AppModel::waitsForCaches(AppModelField field)
{
    using enum AppModelField;
    return field == history || field == modelReadings || field == accountAnalysis || field == forecasts
        || field == airportObservation || field == standaloneAirQuality || field == settings;
}

// Moves the loaded files into the state once; with nothing pending it returns at once. It is const
// so that readers can call it too, hence the cast, and it writes the fields directly without
// announcing them. A caller about to change or save one of these fields must come here first, or
// the stored value would later replace the new one, or a save would lose it.
void AppModel::takeInCaches() const
{
    if (!m_caches.pending())
        return;
    auto caches = m_caches.take();
    if (!caches)
        return;
    auto& state = const_cast<AppModelState&>(m_state);
    // A file that did not load leaves the field as the constructor set it.
    if (caches->history)
        state.history = std::move(*caches->history);
    if (caches->modelReadings)
        state.modelReadings = std::move(*caches->modelReadings);
    if (caches->accountAnalysis)
        state.accountAnalysis = std::move(*caches->accountAnalysis);
    if (auto& forecast = caches->forecast) {
        // Only deployed sources are shown. Until the keyring answers, a keyed source's forecast
        // waits with the stored list: its key decides whether that source is deployed.
        const auto deployed = deployedWeatherSources();
        const auto& keyed = KeyedWeather::sources();
        auto& stored = forecast->forecasts;
        // Say A is deployed, B is keyed and C is neither. Before the keyring answers only C is
        // dropped here, A is shown and the list of A and B waits. After the answer B goes here too
        // unless it is deployed, so nothing is left to wait.
        std::erase_if(stored, [&](const SourceForecast& f) {
            return !deployed.contains(f.source)
                && (m_deployedSources || std::ranges::find(keyed, f.source) == keyed.end());
        });
        // Copied before the stored list is moved from below.
        auto shown = stored;
        std::erase_if(shown, [&](const SourceForecast& f) { return !deployed.contains(f.source); });
        if (shown.size() < stored.size())
            m_forecastsAwaitingKeys = std::move(stored);
        state.forecasts = std::move(shown);
        state.airportObservation = std::move(forecast->airportObservation);
        state.standaloneAirQuality = std::move(forecast->airQuality);
    }
}

void AppModel::setSelection(std::string page)
{
    publish(AppModelField::selection, m_state.selection, std::move(page));
}

void AppModel::setSettingsSection(std::string section)
{
    publish(AppModelField::settingsSection, m_state.settingsSection, std::move(section));
    // Written from the state, because the argument has been moved from by now.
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

// The former settings are copied before publishing, as applySettings() compares the two to find
// what to restart. Before start() a change is published but neither stored nor applied; start()
// then applies the settings as they stand.
void AppModel::setSettings(AppSettings settings)
{
    auto previous = m_state.settings;
    publish(AppModelField::settings, m_state.settings, std::move(settings));
    settingsDidChange(previous);
}

void AppModel::openSettings(std::string section)
{
    // The section goes first, so whoever reacts to the page change finds the right section already
    // set.
    setSettingsSection(std::move(section));
    setSelection("settings");
}

bool AppModel::isProviderEnabled(const std::string& kind) const
{
    // With no stored choice every kind is on except gemini, which has to be switched on.
    return m_services.defaults.boolean("provider." + kind + ".enabled").value_or(kind != "gemini");
}

void AppModel::settingsDidChange(const AppSettings& previous)
{
    if (!m_started)
        return;
    try {
        // A NaN would be written as null and the next start would fall back to the defaults.
        const nlohmann::json stored(m_state.settings);
        // Throws before the record is set, which is what keeps the former one.
        requireFiniteNumbers(stored);
        m_services.defaults.set("settings.v1", { DefaultsData { stored.dump() } });
    } catch (const JsonEncodingError&) {
        // Applied and announced, not stored: "settings.v1" keeps the former record.
    }
    applySettings(previous);
    // Sent last, so observers meet loops and stores that already follow the new settings.
    emit m_services.events.meterPresentationChanged();
}

// Brings the running tasks in line with the settings. Without a previous value, at start and on
// waking, every part counts as changed and is begun anew. With one, only the parts that differ
// restart: switching to Fahrenheit alone restarts no weather, traffic or model loop.
void AppModel::applySettings(const std::optional<AppSettings>& previous)
{
    const auto& now = m_state.settings;
    const bool bandwidthChanged = !previous || previous->bandwidth.collect != now.bandwidth.collect;
    if (m_services.system) {
        // The monitor is restarted only when the collecting switch changed; on other changes this
        // call may reach one that is already running.
        if (bandwidthChanged)
            m_services.system->restart(now.bandwidth.collect);
        else
            m_services.system->start(now.bandwidth.collect);
    }
    if (m_bandwidthStore) {
        if (now.bandwidth.collect)
            m_bandwidthStore->resume();
        else
            m_bandwidthStore->suspend();
    }
    // The baselines of the preference reconcile; the sources' once the keyring has answered.
    if (m_deployedSources)
        m_previousWeatherSources = enabledWeatherSources();
    m_previousProviderPreferences.clear();
    for (const auto& kind : ModelKind::all())
        m_previousProviderPreferences[kind.rawValue] = isProviderEnabled(kind.rawValue);
    if (!previous || previous->weather.collect != now.weather.collect || placeChanged(previous->place, now.place)
        || previous->weatherIntervalSeconds != now.weatherIntervalSeconds) {
        // The loop is restarted before the outcome is set, so that the explanation stands last. A
        // paused collection is named before a missing place; with neither, the outcome is left to
        // the loop.
        restartWeatherTask();
        if (!now.weather.collect)
            setWeatherOutcome("Weather collection is paused.", false);
        else if (!now.place)
            setWeatherOutcome("Choose a place to see the forecast.", false);
    }

    if (bandwidthChanged) {
        // Cancel, reset, then clear: the reset also makes trafficPass() drop a reading still on
        // its way, so no old rate comes back after the clearing.
        m_trafficTask.cancel();
        m_interface->reset();
        publish(AppModelField::traffic, m_state.traffic, std::optional<TrafficSample> {});
        if (now.bandwidth.collect)
            m_trafficTask.start(
                [this](std::stop_token stop) { return TrafficLoops::runTrafficLoop(LoopGuard<AppModel>(stop, this)); });
        else
            saveTrafficHistory();
    }
    // Per-process rows need both switches. Turning collection off with the per-app switch still on
    // clears the rows and starts nothing.
    if (bandwidthChanged || previous->perAppBandwidth != now.perAppBandwidth) {
        m_processTask.cancel();
        publish(AppModelField::processes, m_state.processes, std::vector<ProcessTraffic> {});
        if (now.bandwidth.collect && now.perAppBandwidth)
            m_processTask.start([this](std::stop_token stop) {
                return TrafficLoops::runAppTrafficLoop(LoopGuard<AppModel>(stop, this));
            });
    }

    if (!previous || previous->models.collect != now.models.collect
        || previous->modelIntervalSeconds != now.modelIntervalSeconds) {
        detectAccounts(false);
        // After waking, the runs are marked "wake", since wake() sets the origin before it applies
        // the settings.
        const std::string origin = previous ? "settings" : m_refreshOrigin;
        // Each kind's run is cancelled even when it is not to start again, so that switching
        // collection off ends it.
        for (const auto& kind : ModelKind::all()) {
            cancelModelTask(kind.rawValue);
            if (now.models.collect && isProviderEnabled(kind.rawValue) && m_state.connected.contains(kind.rawValue))
                startModelTask(kind.rawValue, false, origin);
        }
    }
}

// A second call does nothing. stop() leaves m_started set, so waking resumes through
// applySettings() and not through here.
void AppModel::start()
{
    if (m_started)
        return;
    // Set before the rest, as settingsDidChange() ignores changes until then.
    m_started = true;
    takeInCaches();
    m_services.journal.record({ .event = "launch" });
    readDeployedSources();
    applySettings(std::nullopt);
    m_observers.push_back(connect(&m_services.events, &AppEvents::meterPresentationChanged, this, [this] {
        if (m_bandwidthStore)
            m_bandwidthStore->startTasks();
    }));
    if (auto* notifier = m_services.sleep) {
        m_observers.push_back(connect(notifier, &SleepNotifier::didWake, this, &AppModel::wake));
        m_observers.push_back(connect(notifier, &SleepNotifier::willSleep, this, &AppModel::sleep));
    }
}

void AppModel::wake()
{
    m_services.journal.record({ .event = "didWake" });
    m_refreshOrigin = "wake";
    // Resets the interface sampler as well, so the first rate after waking is not measured across
    // the sleep.
    stop("wakeReset");
    applySettings(std::nullopt);
}

void AppModel::sleep()
{
    stop("willSleep");
    // Inside the emission, so the sleep waits until the settings are on disk too.
    m_services.defaults.flush();
}

// Ends collection without ending the model: applySettings() without a previous value starts it
// again. The tasks are cancelled before the history is saved, and the flushes come last.
void AppModel::stop(std::string_view reason)
{
    m_services.journal.record({ .event = std::string(reason) });
    if (m_services.system)
        m_services.system->stop();
    if (m_bandwidthStore)
        m_bandwidthStore->suspend();
    m_weatherTask.cancel();
    m_trafficTask.cancel();
    m_processTask.cancel();
    m_weatherEpoch.advance();
    publish(AppModelField::weatherBusy, m_state.weatherBusy, false);
    for (const auto& kind : ModelKind::all())
        cancelModelTask(kind.rawValue);
    m_interface->reset();
    publish(AppModelField::traffic, m_state.traffic, std::optional<TrafficSample> {});
    // Must come before flushWrites(), as it only queues the history with the writer.
    saveTrafficHistory();
    // Before sleep and at the end the files must be on disk when this returns: the model's own
    // here; the bandwidth store and the system monitor flush theirs as they stop above.
    flushWrites();
    flushForecastWrites();
}

// Ends a kind's run and what belongs to it: the client's work and an open login address. It can be
// called for a kind that is not running, as the settings and stop() do for all of them.
void AppModel::cancelModelTask(const std::string& kind)
{
    m_modelTasks.cancel(kind);
    // A request may still answer after the cancel. Advancing the epoch makes the generation its
    // guard holds out of date, so the late answer can be told from that of a newer run.
    m_modelEpoch.advance(kind);
    if (kind == "codex") {
        // The activity fetch uses the same client and the same epoch, so it ends with the codex
        // run.
        m_activityTask.cancel();
        m_codex->stop();
        m_codexLoginURL.reset();
    } else if (kind == "claude") {
        m_claude->cancel();
        m_claudeLoginURL.reset();
    } else if (kind.starts_with("claude.")) {
        if (const auto client = m_claudeAccountClients.find(kind); client != m_claudeAccountClients.end())
            client->second->cancel();
        if (m_state.claudeAccountLoginURLs.contains(kind)) {
            // Edited as a copy, so that publish() gets the old and the new value side by side.
            auto urls = m_state.claudeAccountLoginURLs;
            urls.erase(kind);
            publish(AppModelField::claudeAccountLoginURLs, m_state.claudeAccountLoginURLs, std::move(urls));
        }
    } else if (kind == "gemini" && onStopGeminiSignIn) {
        onStopGeminiSignIn();
    }
    // The cancelled run is no longer current and cannot be relied on to clear its own busy mark.
    setModelBusy(kind, false);
}

void AppModel::startModelTask(const std::string& kind, bool delayFirst, std::string origin)
{
    const Generation generation = m_modelEpoch.claim(kind);
    // This function borrows kind, generation and origin by reference, which holds only while the
    // call lasts. The guard goes with the loop, so its test keeps its own copy of kind.
    m_modelTasks.start(kind, [&](std::stop_token stop) {
        LoopGuard<AppModel> guard(std::move(stop), this, generation,
            [kind](const AppModel& model) { return model.modelEpoch().current(kind); });
        return runModelRefresh(std::move(guard), kind, delayFirst, std::move(origin));
    });
}

void AppModel::refreshModel(const std::string& kind)
{
    if (!m_state.connected.contains(kind) || !m_state.settings.models.collect || !isProviderEnabled(kind))
        return;
    // The old run must be cancelled first: the cancel advances the epoch, and the new run then
    // claims its generation from it.
    cancelModelTask(kind);
    startModelTask(kind, false, "manual");
}

// Starts a fetch at most every half hour, counting failed attempts as well as stored results.
// After a failure at 12:00 a call at 12:20 (1,200 s) returns, and one at 12:30 goes ahead. The
// generation is the caller's and not a new one, so the fetch goes out of date with the run that
// asked for it.
void AppModel::refreshCodexActivityIfDue(Generation generation)
{
    constexpr double kSpacingSeconds = 1'800;
    const Date now = m_services.clock.now();
    if (m_activityTask.running())
        return;
    if (m_activityAttempt && (now - *m_activityAttempt).count() < kSpacingSeconds)
        return;
    // After a launch there is no attempt to go by, so the time of the stored activity must be in
    // the state before it is looked at.
    takeInCaches();
    const auto& activity = m_state.accountAnalysis.codexActivity;
    if (activity && (now - activity->fetchedAt).count() < kSpacingSeconds)
        return;
    // Noted before the fetch begins, so that one that fails is spaced out too.
    m_activityAttempt = now;
    m_activityTask.start([&](std::stop_token stop) {
        return refreshCodexActivity(LoopGuard<AppModel>(std::move(stop), this, generation,
            [](const AppModel& model) { return model.modelEpoch().current("codex"); }));
    });
}

void AppModel::resetAccountAnalysis(const std::string& kind)
{
    takeInCaches();
    auto analysis = m_state.accountAnalysis;
    if (kind == "codex") {
        analysis.codexActivity.reset();
        analysis.codexDetails.reset();
        analysis.codexMessage.reset();
        // Forgotten along with the data, or the next fetch could be held back for up to half an
        // hour.
        m_activityAttempt.reset();
    } else if (kind == "claude") {
        analysis.claudeProducts.reset();
        analysis.claudeMessage.reset();
    }
    setAccountAnalysis(std::move(analysis));
}

void AppModel::publishReading(const std::string& kind, ModelReading reading)
{
    // The other kinds' stored readings have to be in the copy, or publishing one reading would
    // drop them. Nothing is written here; saveModelReadings() does that.
    takeInCaches();
    auto readings = m_state.modelReadings;
    readings[kind] = std::move(reading);
    publish(AppModelField::modelReadings, m_state.modelReadings, std::move(readings));
}

void AppModel::setModelMessage(const std::string& kind, std::string message)
{
    auto messages = m_state.modelMessages;
    messages[kind] = std::move(message);
    publish(AppModelField::modelMessages, m_state.modelMessages, std::move(messages));
}

void AppModel::setModelBusy(const std::string& kind, bool busy)
{
    publishMember(AppModelField::modelBusy, m_state.modelBusy, kind, busy);
}

// Puts a key into a set of the state or takes it out. A key already as wanted publishes nothing,
// so repeated busy marks cause no extra signals.
void AppModel::publishMember(AppModelField field, std::set<std::string>& members, const std::string& key, bool member)
{
    if (members.contains(key) == member)
        return;
    auto changed = members;
    if (member)
        changed.insert(key);
    else
        changed.erase(key);
    publish(field, members, std::move(changed));
}

void AppModel::terminate()
{
    stop("terminate");
    // Without this a late wake or settings signal would start the stopped work again.
    for (const auto& observer : m_observers)
        QObject::disconnect(observer);
    m_observers.clear();
    // The program ends next: the last forecast must be on disk.
    flushForecastWrites();
}

// Queues a snapshot of the history for writing. Taking the caches in first keeps an early save
// from replacing the file with a history that lacks the stored samples.
void AppModel::saveTrafficHistory()
{
    takeInCaches();
    if (m_cacheFolder)
        m_writer.submit("traffic.json", [history = m_state.history, file = *m_cacheFolder / "traffic.json"] {
            // The captured history is const inside this function, so a second copy is made that
            // may be shortened. The history in the state keeps all its samples.
            auto copy = history;
            StoredFile::saveIgnoringFailure(
                file, kMaxTrafficFileBytes, [&copy] { return encodedTrafficHistory(copy); },
                [&copy] {
                    auto samples = copy.samples();
                    // The answer is kept before the samples are moved back; it says whether
                    // anything was left to drop.
                    const bool dropped = StoredFile::dropOldestQuarter(samples);
                    copy.setSamples(std::move(samples));
                    return dropped;
                });
        });
    // Set even without a cache folder, or each later traffic pass would try again.
    m_lastHistorySave = m_services.clock.now();
}

// Counts a watcher for as long as the returned handle or a copy of it lives. A shared_ptr runs its
// deleter even for a null pointer, which is what lowers the count. The deleter holds the counter
// and not the model. With two handles the count is 2, and dropping one leaves 1.
std::shared_ptr<void> AppModel::watchLiveRates() const
{
    m_liveRateWatches->fetch_add(1);
    return std::shared_ptr<void>(nullptr, [watches = m_liveRateWatches](void*) { watches->fetch_sub(1); });
}

void AppModel::trafficPass(const InterfaceSampler::Reading& reading)
{
    takeInCaches();
    // A reading that crossed a reset on its way here measured from the base the reset dropped.
    if (reading.sample && reading.resets == m_interface->resets()) {
        publish(AppModelField::traffic, m_state.traffic, reading.sample);
        // Appended in place to avoid copying the history for each sample, so the change is
        // announced by hand instead of by publish().
        m_state.history.append(*reading.sample);
        emit changed(AppModelField::history);
    }
    const Date now = m_services.clock.now();
    // Checked even when the reading gave no sample. The history is written about every five
    // minutes, so a crash loses little more than that.
    if (unixSeconds(now) - unixSeconds(m_lastHistorySave) > 300)
        saveTrafficHistory();
}

// Takes a sample outside the loop and saves straight away instead of waiting for the five minutes.
// With collection off or no sample to be had, nothing changes.
void AppModel::sampleTrafficNow()
{
    if (!m_state.settings.bandwidth.collect)
        return;
    takeInCaches();
    auto sample = m_interface->sample();
    if (!sample)
        return;
    publish(AppModelField::traffic, m_state.traffic, sample);
    m_state.history.append(*sample);
    emit changed(AppModelField::history);
    saveTrafficHistory();
}

void AppModel::clearTrafficHistory()
{
    // Comes first so that a reading taken before the clearing is dropped by trafficPass() and
    // cannot put an old sample into the new history.
    m_interface->reset();
    publish(AppModelField::traffic, m_state.traffic, std::optional<TrafficSample> {});
    publish(AppModelField::history, m_state.history, TrafficHistory(m_services.clock.now()));
    if (m_bandwidthStore)
        m_bandwidthStore->clearUsageHistory();
    // Overwrites the stored file, or the cleared samples would return at the next start.
    saveTrafficHistory();
}

std::string AppModel::rateText(double bytesPerSecond) const
{
    return ByteFormat::currentRate(
        m_state.settings.bitsPerSecond ? UnitPreference::bits : UnitPreference::bytes, bytesPerSecond);
}

std::string AppModel::temperatureText(double celsius) const
{
    return WeatherFigures::temperatureWithUnit(
        celsius, m_state.settings.fahrenheit ? TemperatureUnit::fahrenheit : TemperatureUnit::celsius);
}

// Rows are parted by line breaks and the last has none after it; an empty history gives the header
// line alone, with its break.
std::string AppModel::trafficCSV(const TrafficHistory& history)
{
    std::string text = "time,download_bytes_per_second,upload_bytes_per_second\n";
    bool first = true;
    for (const auto& sample : history.samples()) {
        if (!first)
            text += '\n';
        first = false;
        // A rate that is not finite is written as 0.0, never as "nan" or "inf".
        const auto rate = [](double value) { return Text::shortestDecimal(std::isfinite(value) ? value : 0); };
        text += fmt::format("{},{},{}", Dates::utcText(sample.time), rate(sample.download), rate(sample.upload));
    }
    return text;
}

void AppModel::exportTrafficCSV(const CsvLocationChooser& chooseLocation)
{
    const auto file = chooseLocation(kTrafficExportName);
    if (!file)
        return;
    // Done after the place is chosen, as the history is read only now. Calling the choice off
    // returns earlier, without a message.
    takeInCaches();
    try {
        AppFiles::writeBytes(trafficCSV(m_state.history), *file, {}, AppFiles::FileMode::document);
    } catch (const std::exception& error) {
        publish(AppModelField::generalMessage, m_state.generalMessage, "Export failed: " + std::string(error.what()));
    }
}

void AppModel::announcePresentationChange()
{
    emit m_services.events.meterPresentationChanged();
}

// Replaces the rows and the message together; publishProcessMessage() alone leaves the rows
// standing.
void AppModel::publishProcesses(std::vector<ProcessTraffic> rows, std::string message)
{
    publish(AppModelField::processes, m_state.processes, std::move(rows));
    publishProcessMessage(std::move(message));
}

void AppModel::publishProcessMessage(std::string message)
{
    publish(AppModelField::processMessage, m_state.processMessage, std::move(message));
}

void AppModel::setLoginAtLaunch(bool enabled)
{
    std::string message;
    try {
        if (enabled)
            m_autostart.enable();
        else
            m_autostart.disable();
    } catch (const std::exception& error) {
        message = "Could not change launch at login: " + std::string(error.what());
    }
    // Read back instead of assumed, so the switch shows what will happen at login. If disabling
    // raises no error but the entry still counts as enabled, the switch stays on and the message
    // below is shown. A change that took publishes an empty message, which clears an earlier one.
    const bool now = m_autostart.enabled();
    // A change that did not take (a system entry still starts the program) is the desktop's to settle.
    if (message.empty() && now != enabled)
        message = "Approve Tallyvane in the desktop's startup applications.";
    publish(AppModelField::loginAtLaunch, m_state.loginAtLaunch, now);
    publish(AppModelField::generalMessage, m_state.generalMessage, std::move(message));
}

void AppModel::saveModelReadings()
{
    // Saving before the stored readings are in would overwrite them with only the newly fetched
    // ones.
    takeInCaches();
    if (m_cacheFolder)
        StoredFile::saveJsonIgnoringFailure(m_state.modelReadings, *m_cacheFolder / "models.json", kMaxModelsFileBytes);
}

// Publishes and saves in one step. The file is written from the state, since the argument has been
// moved from.
void AppModel::setAccountAnalysis(ModelAccountAnalysis analysis)
{
    publish(AppModelField::accountAnalysis, m_state.accountAnalysis, std::move(analysis));
    if (m_cacheFolder)
        StoredFile::saveJsonIgnoringFailure(
            m_state.accountAnalysis, *m_cacheFolder / ModelAccountAnalysis::kFileName, kMaxAccountAnalysisFileBytes);
}

} // namespace tallyvane
