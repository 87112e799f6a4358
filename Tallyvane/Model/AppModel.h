#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include "BandwidthCore/InterfaceCounterSource.h"
#include "BandwidthCore/InterfaceSampler.h"
#include "BandwidthCore/ProcessTrafficSampler.h"
#include "BandwidthCore/ProcessTrafficSource.h"
#include "MeterCore/Clock.h"
#include "MeterCore/Generation.h"
#include "MeterCore/SecretStore.h"
#include "ModelsCore/ClaudeClient.h"
#include "ModelsCore/NativeClient.h"
#include "ModelsCore/RPCTransport.h"
#include "Platform/Linux/AutostartEntry.h"
#include "Tallyvane/Model/AppModelState.h"
#include "Tallyvane/Model/BackgroundLoad.h"
#include "Tallyvane/Model/BandwidthSettingsStore.h"
#include "Tallyvane/Model/BandwidthStoreLink.h"
#include "Tallyvane/Model/CoalescingWriter.h"
#include "Tallyvane/Model/GenerationTable.h"
#include "Tallyvane/Model/LocationProvider.h"
#include "Tallyvane/Model/LoopClock.h"
#include "Tallyvane/Model/LoopGuard.h"
#include "Tallyvane/Model/LoopTask.h"
#include "Tallyvane/Model/LoopWorkers.h"
#include "Tallyvane/Model/ModelServices.h"
#include "Tallyvane/Model/TaskTable.h"
#include "Tallyvane/Model/WeatherCache.h"
#include "Tallyvane/Model/WeatherPlacesLink.h"
#include "Tallyvane/Model/WorkResult.h"
#include "WeatherCore/WeatherClient.h"
#include "WeatherCore/WeatherResult.h"
#include "WeatherCore/WeatherSource.h"

namespace tallyvane {

class AppEvents;
class BoundedHTTP;
class DefaultsStore;
class GeminiSessionStore;
class MachineCollector;
class PlaceGeocoder;
class RuntimeJournal;
class SamplingThread;
class SleepNotifier;

// What the central model is built on; all of it outlives the model.
struct AppModelServices {
    DefaultsStore& defaults;
    RuntimeJournal& journal;
    AppEvents& events;
    const Clock& clock = Clock::system();
    // The waits and random spreads of the model's loops (a ManualLoopClock in tests).
    LoopClock& loopClock = LoopClock::system();
    // Observed from start to terminate; none where the system tells nothing about sleep.
    SleepNotifier* sleep = nullptr;
    // The interface byte counters; none reads /proc/net/dev.
    std::shared_ptr<const InterfaceCounterSource> interfaceCounters = {};
    // The per-process socket traffic; none reads the kernel's, made when first asked for.
    std::shared_ptr<ProcessTrafficSource> processTraffic = {};
    // The user's weather keys and the Gemini session; none uses the Secret Service.
    std::shared_ptr<SecretStore> keys = {};
    // The login item; none: $XDG_CONFIG_HOME/autostart/tallyvane.desktop starting this executable.
    std::optional<AutostartEntry> autostart = {};
    ModelServices models = {};
    // The weather client; none: the application's, on the cache folder through BoundedHTTP.
    std::shared_ptr<WeatherClient> weatherClient = {};
    // The whole-machine monitor; none: no machine figures are collected.
    MachineCollector* system = nullptr;
    // The computer's position; none: every request fails as unavailable. Outlives the model.
    LocationProvider* location = nullptr;
    // The place search and reverse geocoder; none: the public services through BoundedHTTP.
    std::shared_ptr<PlaceGeocoder> geocoder = {};
    // Runs on the thread that reads the cache files, before it reads them (tests hold it back).
    std::function<void()> beforeCacheLoad = {};
};

// The hub every store and view reads: the meters' state, the window state the views share, the
// settings and what follows from them, the cached readings, and the life of the collectors.
// Main thread only.
//
// The collectors are main-thread loops (see docs/ARCHITECTURE.md, "Loops"): each lives in one of
// the task slots below and holds the model through a LoopGuard; its blocking core calls run on
// workers() and capture the services as shared_ptrs, never the model.
class AppModel : public QObject {
    Q_OBJECT
public:
    // Read limits of the cache files; a larger file is left unread.
    static constexpr std::size_t kMaxTrafficFileBytes = 12'000'000;
    static constexpr std::size_t kMaxModelsFileBytes = 4'000'000;
    static constexpr std::size_t kMaxAccountAnalysisFileBytes = 4'000'000;
    static constexpr std::size_t kMaxForecastFileBytes = 12'000'000;

    // Gives every field its initial value, reads the window state, "settings.v1" and
    // "connectedAccounts" from the defaults, builds the weather client with its caches on the
    // cache folder and the provider clients, and begins loading "traffic.json", "models.json",
    // "model-analysis.json" and "forecast.json" on a thread of their own; their values are taken
    // in at the first read of the state, publish, save or start. Starts nothing.
    explicit AppModel(AppModelServices services, QObject* parent = nullptr);
    ~AppModel() override;

    const AppModelState& state() const
    {
        takeInCaches();
        return m_state;
    }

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
    // Brings every collector down and saves the traffic history; journals the reason. Cancelled
    // loops end by themselves; their late results are dropped by the generations.
    void stop(std::string_view reason);
    // stop("terminate"), then stops following sleep and wake and waits for the forecast writer.
    void terminate();

    // "traffic.json": a copy of the history, encoded and written on the model's writer. A failed
    // write is ignored; the save time is noted all the same.
    void saveTrafficHistory();
    // Waits until every file write asked for so far is done (stop, tests).
    void flushWrites() { m_writer.flush(); }

    // One pass of the traffic loop over a reading of the interface sampler: its sample, when one
    // came, is published and appended to the history, which is saved once more than 300 s passed
    // since the last save. A reading taken before the sampler's latest reset brings no sample.
    void trafficPass(const InterfaceSampler::Reading& reading);
    // The same over a reading taken here, on the main thread.
    void trafficPass() { trafficPass(m_interface->read()); }
    // One sample outside the loop while bandwidth collection is on, published, appended and saved.
    void sampleTrafficNow();
    // Resets the sampler, empties the published sample, the history and the store's usage
    // history, and saves the history.
    void clearTrafficHistory();
    // The modal save panel for comma-separated text: the proposed file name in, the chosen location
    // out, none when the user cancels.
    using CsvLocationChooser = std::function<std::optional<std::filesystem::path>(const std::string& proposedName)>;
    static constexpr const char* kTrafficExportName = "Tallyvane-Traffic.csv";
    // Asks where to save the history, proposing kTrafficExportName, and writes it there as
    // comma-separated text; a cancel writes nothing, a failure goes to `generalMessage`.
    void exportTrafficCSV(const CsvLocationChooser& chooseLocation);
    // The history as comma-separated text: a header and one row per sample, no final line feed.
    static std::string trafficCSV(const TrafficHistory& history);
    // A current rate (bytes per second) in the units of `settings.bitsPerSecond`, as the bandwidth
    // item's tooltip writes it (ByteFormat::currentRate).
    std::string rateText(double bytesPerSecond) const;
    // A temperature (°C) in the unit of `settings.fahrenheit`, rounded: "22°C", "71°F". Every text
    // that names its unit takes it from here, so no view can disagree with another.
    std::string temperatureText(double celsius) const;
    // Rows and status line of the per-app loop; the status line alone after a failed pass.
    void publishProcesses(std::vector<ProcessTraffic> rows, std::string message);
    void publishProcessMessage(std::string message);

    // Writes or removes the autostart entry; publishes `loginAtLaunch` as the entry now reads, and in
    // `generalMessage` the failure, the advice when the change did not take, or nothing.
    void setLoginAtLaunch(bool enabled);

    // Posts meterPresentationChanged, so the status items redraw.
    void announcePresentationChange();

    // The bandwidth store, which registers itself while it exists; none before the presentation.
    // Once started, every presentation change also starts the store's missing loops.
    void setBandwidthStore(BandwidthStoreLink* store) { m_bandwidthStore = store; }
    BandwidthStoreLink* bandwidthStore() const { return m_bandwidthStore; }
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
    void setForecasts(std::vector<SourceForecast> forecasts);

    // ---- The weather place and the current location (main thread; see AppModelPlaces.cpp)
    void setSearchText(std::string text);
    // Geocodes the trimmed search text and chooses its first match; a newer search supersedes.
    void searchPlace();
    // Makes a named coordinate the configured place, saving a location for it unless one lies
    // within 0.01°; the same place again only refreshes the weather. An invalid coordinate does nothing.
    void choosePlace(const std::string& name, double latitude, double longitude);
    // "weather.followsCurrentLocation" when stored; else whether the place is the current-location entry.
    bool followsCurrentLocation() const;
    void setFollowsCurrentLocation(bool follows);
    // The first saved location flagged as the current location (the store's, else the stored list's).
    std::optional<WeatherLocation> currentLocationEntry() const;
    // The user asks for the current location: a fix, a failure, a refusal or 45 s end the wait.
    void useCurrentLocation();
    // Asks for one fix when the place follows the current location and nothing is outstanding.
    void requestFollowingFix();
    bool followingFixPending() const { return m_followingFixPending; }
    // The location provider's three answers.
    void locationAuthorizationChanged();
    void locationUpdated(LocationFix fix);
    void locationFailed(LocationFailure failure);
    LocationProvider& location() const { return *m_location; }
    // The place search and reverse geocoder the model uses, for the views' own place searches.
    const std::shared_ptr<PlaceGeocoder>& geocoder() const { return m_geocoder; }
    // The weather store's saved places, registered while the store exists.
    void setWeatherPlaces(WeatherPlacesLink* places) { m_places = places; }
    WeatherPlacesLink* weatherPlaces() const { return m_places; }
    // "weather.source.<raw value>"; on unless stored false.
    bool isWeatherSourceEnabled(WeatherSource source) const;
    void setWeatherSourceEnabled(WeatherSource source, bool enabled);
    // "weather.airport.enabled"; on unless stored false.
    bool airportEnabled() const;
    void setAirportEnabled(bool enabled);
    // The air-quality reading the views show: usable now and from the service this build uses.
    std::optional<AirQualityReading> airQuality() const;
    // The sources this build can use: the automatic ones and, once the keyring was read, the
    // keyed ones whose key it holds.
    std::set<WeatherSource> deployedWeatherSources() const;
    // The deployed sources whose switch is on. The keyring is read on a worker, once and again
    // after weatherKeysChanged; until its answer arrives, no keyed source counts as deployed.
    std::set<WeatherSource> enabledWeatherSources() const;
    bool deployedSourcesKnown() const { return m_deployedSources.has_value(); }
    // A weather key was saved or removed: the keyring is read again.
    void weatherKeysChanged();
    // Merges one result (final or intermediate) of a fetch for `place` into the published state
    // and, when it delivered a forecast, saves "forecast.json".
    void applyWeatherResult(const WeatherResult& result, const Place& place);
    // Reconciles the switches: each model kind whose switch changed since the last look is
    // cancelled and, where it may run, restarted; forecasts of sources switched off are dropped
    // and the weather is refreshed when the enabled source set changed.
    void applyPreferences();
    // Publishes the provider-reported account activity and saves "model-analysis.json" at once;
    // a failed write is ignored and the next change saves again.
    void setAccountAnalysis(ModelAccountAnalysis analysis);

    // Ends the kind's loop and what the kind has in flight (the Codex server and activity fetch,
    // the Claude tool, a Gemini sign-in) and advances its generation.
    void cancelModelTask(const std::string& kind);

    // ---- Model refresh (one loop per connected, switched-on kind while models collection is on)
    // Starts the kind's refresh loop with the kind's current generation; callers cancel first.
    void startModelTask(const std::string& kind, bool delayFirst, std::string origin);
    // Restarts a connected kind's loop with the trigger "manual" while it may collect.
    void refreshModel(const std::string& kind);
    // Starts the Codex daily-activity fetch unless one runs or one was tried, or the retained
    // activity was fetched, within 30 minutes.
    void refreshCodexActivityIfDue(Generation generation);
    // Clears the provider's reported activity ("codex", "claude") and saves the record.
    void resetAccountAnalysis(const std::string& kind);
    // Publishes a kind's reading / message / busy flag (the loops and the sign-in flows).
    void publishReading(const std::string& kind, ModelReading reading);
    void setModelMessage(const std::string& kind, std::string message);
    void setModelBusy(const std::string& kind, bool busy);
    // The user default "claude.liveCheck" and the earliest next live check.
    Date claudeLiveNotBefore() const { return m_claudeLiveNotBefore; }
    void setClaudeLiveNotBefore(Date date) { m_claudeLiveNotBefore = date; }
    bool claudeLiveCheck() const;
    // Stores the switch, clears the live check's postponement, detects and restarts Claude.
    void setClaudeLiveCheck(bool on);
    // "claude.ownSession": the program's own Claude Code session is signed in.
    bool claudeOwnSession() const;
    void setClaudeOwnSession(bool on);
    // Installs or removes the Claude Code status line and tells the outcome in Claude's message.
    void setClaudeStatusLine(bool on);
    void setClaudeAccountNeedsSignIn(const std::string& kind, bool needs);
    void setConnected(const std::string& kind, bool connected);

    // ---- Provider switches and accounts
    void setProviderEnabled(const std::string& kind, bool enabled);
    // Looks for a Codex sign-in and a Claude source and keeps `connected` up to date.
    void detectAccounts(bool startNew);
    void saveConnectedAccounts();
    void connectProvider(const std::string& kind);
    void discoverClaudeAccounts();

    // ---- Sign-in and sign-out
    void handleCodexNotification(const std::string& method, const std::string& params);
    void completeCodexSignIn();
    void signInClaude();
    void signOutClaude();
    void connectClaudeAccount(const ClaudeAccount& account);
    void signInClaudeAccount(const std::string& kind);
    std::shared_ptr<ClaudeClient> claudeAccountClient(const std::string& kind);
    // Reads Gemini once through the stored session; on success Gemini is connected with that
    // reading and its loop starts one interval later. Cancelled when superseded.
    QCoro::Task<WorkResult<std::monostate>> completeGeminiSignIn();
    // Named after the settings' button; QObject's own disconnect stays reachable as
    // QObject::disconnect.
    void disconnect(const std::string& kind);
    void cancelSignIn(const std::string& kind);
    void openSignInPage(const std::string& kind);
    void receiveClaudeLoginURL(const std::string& kind, const std::string& url);
    const std::optional<std::string>& claudeLoginURL() const { return m_claudeLoginURL; }

    // The status-item presentation, which owns the meter stores; held weakly. Publishes
    // `presentationReady`, which follows it, so the frame shows "Loading meters…" until it exists.
    void setPresentation(QObject* presentation);
    QObject* presentation() const { return m_presentation.data(); }

    bool started() const { return m_started; }
    Generation weatherEpoch() const { return m_weatherEpoch; }
    const GenerationTable& modelEpoch() const { return m_modelEpoch; }
    Date lastHistorySave() const { return m_lastHistorySave; }
    const std::string& refreshOrigin() const { return m_refreshOrigin; }
    const std::optional<std::filesystem::path>& cacheFolder() const { return m_cacheFolder; }

    // The services the loops call on workers; each call captures its shared_ptr.
    const std::shared_ptr<WeatherClient>& weatherClient() const { return m_weatherClient; }
    const std::shared_ptr<RPCTransport>& codex() const { return m_codex; }
    const std::shared_ptr<ClaudeClient>& claude() const { return m_claude; }
    const std::shared_ptr<NativeClient>& gemini() const { return m_gemini; }
    const std::shared_ptr<GeminiSessionStore>& geminiStore() const { return m_geminiStore; }
    // The usage endpoints' own clients: each request may reach exactly its own host.
    const std::shared_ptr<BoundedHTTP>& claudeHTTP() const { return m_claudeHTTP; }
    const std::shared_ptr<BoundedHTTP>& chatGPTHTTP() const { return m_chatGPTHTTP; }
    const ModelServices& modelServices() const { return m_services.models; }
    const Clock& clock() const { return m_services.clock; }
    // The keyring holding the user's weather keys; call it off the main thread.
    const std::shared_ptr<SecretStore>& weatherKeys() const { return m_services.keys; }
    RuntimeJournal& journal() const { return m_services.journal; }
    DefaultsStore& defaults() const { return m_services.defaults; }
    // The per-app sampler, made on first use: its socket source joins kernel groups.
    const std::shared_ptr<ProcessTrafficSampler>& trafficSampler();
    // The sampler if it was made; resetting it needs none to be made.
    const std::shared_ptr<ProcessTrafficSampler>& existingTrafficSampler() const { return m_trafficSampler; }
    // The bandwidth settings in the defaults, read through their in-memory copy.
    BandwidthSettingsStore& bandwidthSettings() const { return *m_bandwidthSettings; }
    // Read on the sampling thread by the traffic loop; held by its calls beyond the model's end.
    const std::shared_ptr<InterfaceSampler>& interfaceSampler() const { return m_interface; }
    // Held by a view that shows the live rates for as long as it is on screen. While one is held,
    // each interface reading reaches the main thread when it is taken, so the rates change at the
    // sampling interval; with none (the window and the dropdowns closed) the readings wait for the
    // shared tick, so the main thread wakes for none of them.
    std::shared_ptr<void> watchLiveRates() const;
    // How many views hold a watch; read on the sampling thread.
    const std::shared_ptr<std::atomic<int>>& liveRateWatches() const { return m_liveRateWatches; }
    LoopClock& loopClock() const { return m_services.loopClock; }
    LoopWorkers& workers() { return m_workers; }
    // The thread of the periodic local readings (traffic samples), shared with the system monitor.
    SamplingThread& sampling() { return *m_sampling; }

    // The loops' slots. A meter's start function puts its loop into its slot (starting a slot
    // cancels the loop it held); stop() cancels them all.
    LoopTask& weatherTask() { return m_weatherTask; }
    LoopTask& trafficTask() { return m_trafficTask; }
    LoopTask& processTask() { return m_processTask; }
    LoopTask& activityTask() { return m_activityTask; }
    TaskTable& modelTasks() { return m_modelTasks; }
    GenerationTable& modelEpoch() { return m_modelEpoch; }

    // Set by the application delegate.
    std::function<void()> onOpenWindow;
    std::function<void()> onGeminiSignIn;
    std::function<void()> onStopGeminiSignIn;
    // Ends the sign-in window's process at once and drops what it still reports; `ended` runs on
    // the main thread once the process is gone and no cookie of it can reach the keyring any more
    // (dropped unrun when the sign-in goes first). None: there is no window to wait for.
    std::function<void(std::function<void()> ended)> onEndGeminiSignIn;

signals:
    // After the field holds its new value.
    void changed(tallyvane::AppModelField field);

private:
    template <class T> void publish(AppModelField field, T& member, T value)
    {
        if (waitsForCaches(field))
            takeInCaches();
        member = std::move(value);
        emit changed(field);
    }
    // Adds the key to, or removes it from, a published set; nothing is announced when it is already so.
    void publishMember(AppModelField field, std::set<std::string>& members, const std::string& key, bool member);
    // The cache files as their thread read them: each none when it did not load (the forecast
    // also when it is for another place than the settings').
    struct StoredCaches {
        std::optional<TrafficHistory> history;
        std::optional<ModelReadings> modelReadings;
        std::optional<ModelAccountAnalysis> accountAnalysis;
        std::optional<WeatherCache> forecast;
    };
    void loadCaches();
    // Puts the loaded files into the state (once; waits for their thread). The state is then what
    // it would have been with the files read at construction; an AppModel is never made const.
    void takeInCaches() const;
    // The fields the cache files fill, and the settings, whose place chooses the forecast.
    static bool waitsForCaches(AppModelField field);
    void applySettings(const std::optional<AppSettings>& previous);
    void settingsDidChange(const AppSettings& previous);
    void sleep();
    void wake();
    void openPage(const std::string& url);
    void applyProviderPreferences();
    // Supersedes the running weather task and, with collection on and a place set, starts one.
    void restartWeatherTask();
    // One pass after another: fetch the place, publish what comes, sleep until the next pass.
    static QCoro::Task<> runWeatherLoop(LoopGuard<AppModel> guard);
    // The sources this build deploys with the keys the keyring holds; blocking, any thread.
    static std::set<WeatherSource> readDeployed(const std::shared_ptr<SecretStore>& keys);
    void readDeployedSources();
    void deployedSourcesRead(std::set<WeatherSource> sources);
    void takeInDeployedSources(std::set<WeatherSource> sources);
    // The weather status line, and whether the fetch it tells of brought no forecast.
    void setWeatherOutcome(std::string message, bool failed);
    void connectLocation();
    void endLocationWait(std::string message);
    static QCoro::Task<> runPlaceSearch(LoopGuard<AppModel> guard, std::string query);
    void searchFailed();
    // Names and moves the current-location entry after a fix, then follows it with the place.
    static QCoro::Task<> applyLocationFix(LoopGuard<AppModel> guard, LocationFix fix);

    AppModelServices m_services;
    AppModelState m_state;
    mutable BackgroundLoad<StoredCaches> m_caches;
    bool m_started = false;
    std::string m_refreshOrigin = "launch";
    Generation m_weatherEpoch;
    Date m_lastHistorySave;
    std::optional<std::filesystem::path> m_cacheFolder;
    std::shared_ptr<InterfaceSampler> m_interface;
    std::shared_ptr<std::atomic<int>> m_liveRateWatches = std::make_shared<std::atomic<int>>(0);
    AutostartEntry m_autostart;
    BandwidthStoreLink* m_bandwidthStore = nullptr;
    std::shared_ptr<ProcessTrafficSampler> m_trafficSampler;
    std::unique_ptr<BandwidthSettingsStore> m_bandwidthSettings;
    std::shared_ptr<WeatherClient> m_weatherClient;
    std::shared_ptr<RPCTransport> m_codex;
    std::shared_ptr<ClaudeClient> m_claude;
    std::shared_ptr<NativeClient> m_gemini;
    std::shared_ptr<GeminiSessionStore> m_geminiStore;
    std::shared_ptr<BoundedHTTP> m_claudeHTTP;
    std::shared_ptr<BoundedHTTP> m_chatGPTHTTP;
    std::map<std::string, std::shared_ptr<ClaudeClient>> m_claudeAccountClients;
    std::map<std::string, bool> m_previousProviderPreferences;
    std::optional<std::string> m_claudeLoginURL;
    std::optional<std::string> m_codexLoginURL;
    std::optional<Date> m_activityAttempt;
    Date m_claudeLiveNotBefore;
    QPointer<QObject> m_presentation;
    QMetaObject::Connection m_presentationGone;
    std::vector<QMetaObject::Connection> m_observers;
    // Its destructor writes what is still waiting; jobs hold copies, never the model.
    CoalescingWriter m_writer { "tv-traffic-save" };
    // Declared before the slots, so the slots are cancelled before the pool waits for its calls.
    LoopWorkers m_workers;
    std::shared_ptr<SamplingThread> m_sampling;
    LoopTask m_weatherTask;
    LoopTask m_trafficTask;
    LoopTask m_processTask;
    LoopTask m_activityTask;
    LoopTask m_signOutTask;
    TaskTable m_modelTasks;
    GenerationTable m_modelEpoch;
    LoopTask m_searchTask;
    LoopTask m_locationFixTask;
    // Declared after the state it copies from, so it is finished before that goes.
    std::unique_ptr<CoalescingWriter> m_forecastWriter;
    std::optional<std::set<WeatherSource>> m_deployedSources;
    // The cached forecasts as stored, while some come from keyed sources and the keyring has not
    // yet said which of those are deployed; any newer list of forecasts drops them.
    mutable std::optional<std::vector<SourceForecast>> m_forecastsAwaitingKeys;
    Generation m_keyringReads;
    // Ends the wait of a weather pass for the keyring's first answer (see runWeatherLoop).
    std::stop_source m_keyringAnswered { std::nostopstate };
    // The sources a pass asked before the keyring's first answer: the answer asks again when it
    // deploys more.
    std::optional<std::set<WeatherSource>> m_sourcesAskedWithoutKeys;
    // A key was saved or removed since the last keyring read began.
    bool m_weatherKeysChanged = false;
    // The enabled weather sources the published forecasts were fetched under; none until known.
    std::optional<std::set<WeatherSource>> m_previousWeatherSources;
    std::unique_ptr<LocationProvider> m_ownLocation;
    LocationProvider* m_location = nullptr;
    std::shared_ptr<PlaceGeocoder> m_geocoder;
    WeatherPlacesLink* m_places = nullptr;
    std::unique_ptr<LoopTimer> m_locationTimeout;
    bool m_followingFixPending = false;
};

} // namespace tallyvane
