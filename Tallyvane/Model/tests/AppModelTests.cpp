/*
 * Drives the central model against a temporary home folder, hand-moved clocks and doubles that
 * record their calls. A test first writes defaults or cache files and then calls build(), because
 * the model takes them in from its construction on; start(), setSettings(), the sleep signals and
 * terminate() move it from there. Results are read from the model's state, the stored files, the
 * runtime journal and the recorded calls. Some file work runs on other threads, so tests read the
 * state, flush, pump or terminate before they look at what it produced.
 */
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "MeterCore/tests/support/TemporaryHome.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Platform/Qt/SleepNotifier.h"
#include "Tallyvane/Model/AppEvents.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Model/BandwidthStoreLink.h"
#include "Tallyvane/Model/LoopGuard.h"
#include "Tallyvane/Model/MachineCollector.h"
#include "Tallyvane/Model/ManualLoopClock.h"
#include "Tallyvane/Model/ModelKind.h"
#include "Tallyvane/Model/RuntimeJournal.h"
#include "Tallyvane/Model/WeatherCache.h"
#include "Tallyvane/Model/tests/LoopTestSupport.h"
#include "Tallyvane/Model/tests/OfflineWeatherClient.h"
#include "WeatherCore/KeyedWeather.h"

using namespace tallyvane;
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The place most tests settle on. Places are compared exactly, so a change in the last of the four
// decimals already makes another place.
const Place kOslo { "Oslo", 59.9139, 10.7522 };

// Notes each call of the central model as "start wifi", "restart no wifi", "stop".
class RecordingCollector final : public MachineCollector {
public:
    void start(bool includeWiFi) override { calls.push_back(std::string("start") + wifi(includeWiFi)); }
    void restart(bool includeWiFi) override { calls.push_back(std::string("restart") + wifi(includeWiFi)); }
    void stop() override { calls.emplace_back("stop"); }
    // Public so that RecordingBandwidthStore can append to the same list; the position in it then
    // gives the order across both.
    std::vector<std::string> calls;

private:
    // The leading space belongs to the result: "restart" and " no wifi" make "restart no wifi".
    static const char* wifi(bool included) { return included ? " wifi" : " no wifi"; }
};

// Notes the bandwidth store's switches in the same list as the machine monitor's calls.
class RecordingBandwidthStore final : public BandwidthStoreLink {
public:
    // Keeps a reference, so the list has to outlive the store.
    explicit RecordingBandwidthStore(std::vector<std::string>& calls)
        : m_calls(calls)
    {
    }
    void resume() override { m_calls.emplace_back("bandwidth resume"); }
    void suspend() override { m_calls.emplace_back("bandwidth suspend"); }
    // Not noted, because the tests compare the whole list and look only at the switches.
    void clearUsageHistory() override { }
    void startTasks() override { }

private:
    std::vector<std::string>& m_calls;
};

// A keyring that holds only what a test put in and notes what was asked; the model's workers may
// ask at once.
class RecordingKeyring : public SecretStore {
public:
    // Notes the question before looking it up, so asked() lists the misses too. Names are joined
    // as "service/account"; a pair that was not put in gives nullopt, as if no key were stored.
    std::optional<std::string> read(std::string_view service, std::string_view account) override
    {
        std::lock_guard lock(m_mutex);
        const auto key = std::string(service) + "/" + std::string(account);
        m_asked.push_back(key);
        const auto held = m_held.find(key);
        return held == m_held.end() ? std::nullopt : std::optional<std::string>(held->second);
    }
    // Uses the same joined name as read(), and a second call for the same pair replaces the
    // secret.
    void hold(std::string_view service, std::string_view account, std::string secret)
    {
        std::lock_guard lock(m_mutex);
        m_held[std::string(service) + "/" + std::string(account)] = std::move(secret);
    }
    // Writes and removals are dropped; the held secrets change through hold() alone.
    void replace(std::string_view, std::string_view, std::string_view) override { }
    void remove(std::string_view, std::string_view) override { }
    // Returns a copy made under the lock, so a test can compare it while workers go on asking.
    std::vector<std::string> asked()
    {
        std::lock_guard lock(m_mutex);
        return m_asked;
    }
    // Clears the questions but keeps the secrets, so that the next check sees only what was asked
    // after it.
    void forget()
    {
        std::lock_guard lock(m_mutex);
        m_asked.clear();
    }

private:
    // Guards both the notes and the held secrets.
    std::mutex m_mutex;
    std::vector<std::string> m_asked;
    std::map<std::string, std::string> m_held;
};

// Reports no processes at all, which the sampler treats as a failure; the count shows that the
// model really used the source it was given.
class CountingTrafficSource : public ProcessTrafficSource {
public:
    std::vector<ProcessTraffic> read(std::stop_token) override
    {
        ++reads;
        return {};
    }
    int reads = 0;
};

// Keeps the defaults, clocks and doubles apart from the model, so that a test can build a second
// model on the same stored state and see what survives.
class AppModelTest : public TemporaryHome {
protected:
    void SetUp() override
    {
        TemporaryHome::SetUp();
        m_defaults = std::make_unique<DefaultsStore>(root() / "config" / "defaults.json");
    }
    // This path is not handed to the model directly. It has to name the folder the model works in,
    // or the files written here would go unread.
    fs::path cache() const { return root() / "data" / "Skyloam" / "cache"; }
    // Replaces a file of the same name. The stream is a temporary that closes at the end of the
    // statement, so the text is on disk before a test goes on to build the model.
    void writeCache(const std::string& name, const std::string& text) const
    {
        fs::create_directories(cache());
        std::ofstream(cache() / name) << text;
    }
    // Stores the settings as JSON text in a data value, the form AppSettings::load() takes. Call
    // it before build() if the model is to start with them.
    void storeSettings(const AppSettings& settings)
    {
        m_defaults->set("settings.v1", { DefaultsData { json(settings).dump() } });
    }
    // Builds the journal on the same cache folder the model uses, then the model; its weather
    // client refuses every request unless the application's own is asked for.
    AppModel& build(bool applicationWeatherClient = false)
    {
        fs::create_directories(cache());
        m_journal = std::make_unique<RuntimeJournal>(cache(), m_clock, SystemLog {});
        m_model = std::make_unique<AppModel>(AppModelServices { .defaults = *m_defaults,
            .journal = *m_journal,
            .events = m_events,
            .clock = m_clock,
            .loopClock = m_loops,
            .sleep = &m_sleep,
            .processTraffic = m_processTraffic,
            .keys = m_keys,
            .weatherClient = applicationWeatherClient ? nullptr : offlineWeatherClient(m_clock),
            .system = &m_system,
            .beforeCacheLoad = m_beforeCacheLoad });
        // Connected after construction, so the count begins with a finished model. The connection
        // lasts as long as m_events and each build() adds another, so a test that checks the count
        // builds once.
        QObject::connect(&m_events, &AppEvents::meterPresentationChanged, [this] { ++m_presentationChanges; });
        return *m_model;
    }
    // A started model whose settings were then changed to hold the place.
    AppModel& startedWith(AppSettings& settings, const Place& place)
    {
        // The caller's settings are changed along with the model's, so later edits start from what
        // the model holds. The setSettings() call comes after the start and therefore counts as
        // one presentation change.
        auto& model = build();
        model.start();
        settings.place = place;
        model.setSettings(settings);
        return model;
    }
    // One JSON object to a line. A missing file gives an empty list, and a line that is not JSON
    // throws and so fails the test.
    std::vector<std::string> journalEvents() const
    {
        std::vector<std::string> events;
        std::ifstream in(cache() / "runtime-events.jsonl");
        for (std::string line; std::getline(in, line);)
            events.push_back(json::parse(line)["event"]);
        return events;
    }
    // Two forecasts, MET Norway before Open-Meteo, and an air quality reading, all stamped with
    // the clock's present time. Tests rely on both the count and the order.
    WeatherCache forecastCache(const Place& place) const
    {
        SourceForecast met;
        met.source = WeatherSource::metNorway;
        met.fetchedAt = m_clock.now();
        SourceForecast openMeteo = met;
        openMeteo.source = WeatherSource::openMeteo;
        AirQualityReading air;
        air.fetchedAt = m_clock.now();
        return { place, { met, openMeteo }, std::nullopt, air };
    }

    // Stands still until a test moves it, so times and file names made from it can be compared
    // exactly.
    ManualClock m_clock { dateFromUnixSeconds(1'765'000'000) };
    // Holds the waits of the model's loops, apart from m_clock. Its number of pending timers shows
    // how many loops are asleep.
    ManualLoopClock m_loops;
    std::shared_ptr<RecordingKeyring> m_keys = std::make_shared<RecordingKeyring>();
    std::shared_ptr<CountingTrafficSource> m_processTraffic = std::make_shared<CountingTrafficSource>();
    std::unique_ptr<DefaultsStore> m_defaults;
    AppEvents m_events;
    SleepNotifier m_sleep;
    RecordingCollector m_system;
    std::unique_ptr<RuntimeJournal> m_journal;
    // Declared after the store, events, sleep notifier, monitor and journal it refers to, so that
    // it is destroyed before them.
    std::unique_ptr<AppModel> m_model;
    int m_presentationChanges = 0;
    // Set it before build(), which passes it on. The model runs it ahead of reading its cache
    // files, which lets a test hold that read back.
    std::function<void()> m_beforeCacheLoad;
};

TEST_F(AppModelTest, ConstructionReadsWindowStateSettingsAndAccountsButStartsNothing)
{
    // A category that does not exist is kept as stored; construction does not check the name.
    m_defaults->set("window.settingsSection", { std::string("no-such-category") });
    m_defaults->set("window.systemDetail", { std::string("battery") });
    // Stored in the order codex, claude.a, but held as a set, so the comparison below is sorted.
    m_defaults->set(
        "connectedAccounts", { DefaultsValue::Array { { std::string("codex") }, { std::string("claude.a") } } });
    AppSettings settings;
    settings.fahrenheit = true;
    settings.place = kOslo;
    storeSettings(settings);

    auto& model = build();
    EXPECT_EQ(model.state().settingsSection, "no-such-category");
    EXPECT_EQ(model.state().systemDetail, "battery");
    EXPECT_EQ(model.state().selection, "overview");
    EXPECT_EQ(model.state().settings, settings);
    EXPECT_EQ(model.state().connected, (std::set<std::string> { "claude.a", "codex" }));
    EXPECT_EQ(model.state().processMessage, "Measuring app traffic\u2026");
    EXPECT_FALSE(model.started());
    // The journal's first entry, "launch", comes from start(), so an empty journal shows that
    // nothing was started.
    EXPECT_TRUE(journalEvents().empty());
}

TEST_F(AppModelTest, WindowStateWithNothingStoredStartsAtItsDefaultsAndIsStoredOnEveryAssignment)
{
    auto& model = build();
    EXPECT_EQ(model.state().settingsSection, "general");
    EXPECT_EQ(model.state().systemDetail, "memory");
    int announcements = 0;
    QObject::connect(&model, &AppModel::changed,
        [&](AppModelField field) { announcements += field == AppModelField::settingsSection; });
    // openSettings() sets the section and the selection. The call after it assigns the same
    // section again and is still announced, which makes two: assignments are not compared with the
    // old value.
    model.openSettings("menubar");
    model.setSettingsSection("menubar");
    EXPECT_EQ(announcements, 2);
    EXPECT_EQ(model.state().selection, "settings");
    EXPECT_EQ(m_defaults->text("window.settingsSection"), std::optional<std::string>("menubar"));
    model.setSystemDetail("cpu");
    EXPECT_EQ(m_defaults->text("window.systemDetail"), std::optional<std::string>("cpu"));
}

TEST_F(AppModelTest, ProviderSwitchesAreOnUnlessStoredOffAndGeminiIsOffByDefault)
{
    // Only a stored boolean false switches a provider off. The text "false" leaves claude on,
    // claude.a has nothing stored and is on, and claude.b is off through its own entry whatever
    // claude holds.
    m_defaults->set("provider.codex.enabled", { false });
    m_defaults->set("provider.claude.enabled", { std::string("false") });
    m_defaults->set("provider.claude.b.enabled", { false });
    auto& model = build();
    for (const auto& [kind, enabled] : std::vector<std::pair<std::string, bool>> {
             { "codex", false }, { "claude", true }, { "claude.a", true }, { "claude.b", false }, { "gemini", false } })
        EXPECT_EQ(model.isProviderEnabled(kind), enabled) << kind;
    // Changed after the model was built and seen at once, so the switch is read from the store on
    // each call.
    m_defaults->set("provider.gemini.enabled", { true });
    EXPECT_TRUE(model.isProviderEnabled("gemini"));
}

TEST_F(AppModelTest, TheForecastCacheIsTakenOnlyForExactlyTheSettingsPlace)
{
    struct Case {
        const char* name;
        std::optional<Place> settingsPlace;
        bool taken;
    };
    const std::vector<Case> cases {
        { "same", kOslo, true },
        { "lastDigitOfLongitude", Place { "Oslo", 59.9139, 10.7523 }, false },
        { "renamed", Place { "Kristiania", 59.9139, 10.7522 }, false },
        { "noPlace", std::nullopt, false },
    };
    // One file serves all four cases; what changes is the settings each new model is built with.
    writeCache("forecast.json", json(forecastCache(kOslo)).dump());
    for (const auto& c : cases) {
        // A rejected cache takes the air quality with it, since both belong to the same place. The
        // "2u" are the two forecasts made by forecastCache().
        AppSettings settings;
        settings.place = c.settingsPlace;
        storeSettings(settings);
        auto& model = build();
        EXPECT_EQ(model.state().forecasts.size(), c.taken ? 2u : 0u) << c.name;
        EXPECT_EQ(model.state().standaloneAirQuality.has_value(), c.taken) << c.name;
    }
}

// The cached forecasts are those of deployed sources, in their stored order: a keyed source's
// once the keyring holds its key, one no build deploys never; a source merely switched off stays
// until the next result.
TEST_F(AppModelTest, TheForecastCacheKeepsTheDeployedSourcesInTheirOrder)
{
    AppSettings settings;
    settings.place = kOslo;
    settings.weather.collect = false; // no result replaces the cached list
    storeSettings(settings);
    // Switched off but still expected in the list, as the cached forecast stays until a result
    // replaces it.
    m_defaults->set("weather.source.openMeteo", { false });
    // Visual Crossing is the one keyed source given a key. Pirate Weather has none and must drop
    // out.
    m_keys->hold("Tallyvane weather key", "visualCrossing", "vc-key");
    WeatherCache cache = forecastCache(kOslo); // MET Norway, Open-Meteo
    // Each forecast goes in at the second position and pushes the earlier ones back, so the stored
    // order ends as MET Norway, Visual Crossing, Apple, Pirate Weather, Open-Meteo. Taking out
    // Apple and Pirate Weather leaves the order expected at the end.
    for (const auto source : { WeatherSource::pirateWeather, WeatherSource::apple, WeatherSource::visualCrossing }) {
        SourceForecast forecast;
        forecast.source = source;
        forecast.fetchedAt = m_clock.now();
        cache.forecasts.insert(cache.forecasts.begin() + 1, forecast);
    }
    writeCache("forecast.json", json(cache).dump());
    const auto sources = [](const AppModel& model) {
        std::vector<WeatherSource> shown;
        for (const auto& forecast : model.state().forecasts)
            shown.push_back(forecast.source);
        return shown;
    };

    auto& model = build();
    EXPECT_EQ(sources(model), (std::vector { WeatherSource::metNorway, WeatherSource::openMeteo }))
        << "before the keyring answers no keyed source is shown";
    model.start();
    // The keyring is asked away from this thread. Once the answer is known, draining the events
    // lets the list that follows from it reach the state.
    ASSERT_TRUE(pumpUntil([&] { return model.deployedSourcesKnown(); }));
    drainEvents();
    EXPECT_EQ(sources(model),
        (std::vector { WeatherSource::metNorway, WeatherSource::visualCrossing, WeatherSource::openMeteo }));
}

TEST_F(AppModelTest, EachCacheFileFailsOnItsOwn)
{
    AppSettings settings;
    settings.place = kOslo;
    storeSettings(settings);
    // This record has no readAt, unlike the one that loads in other tests. The readings are
    // dropped, while the forecast and the traffic history beside them still load.
    writeCache("models.json", R"({"codex":{"windows":[],"confirmed":true}})");
    writeCache("forecast.json", json(forecastCache(kOslo)).dump());
    TrafficHistory history(m_clock.now());
    history.append({ m_clock.now(), 10, 20, 100, 200 });
    writeCache("traffic.json", json(history).dump());

    auto& model = build();
    EXPECT_TRUE(model.state().modelReadings.empty());
    EXPECT_EQ(model.state().forecasts.size(), 2u);
    EXPECT_EQ(model.state().history, history);
}

// The cache files are read on a thread of their own while the program starts. However late that
// read ends, the state's first reader finds the stored values, and a save asked for before then
// writes them again rather than the empty state over the stored files.
TEST_F(AppModelTest, CacheFilesStillLoadingAreThereAtFirstUseAndNoEarlySaveWritesOverThem)
{
    AppSettings settings;
    settings.place = kOslo;
    storeSettings(settings);
    const WeatherCache forecast = forecastCache(kOslo);
    TrafficHistory history(m_clock.now());
    history.append({ m_clock.now(), 10, 20, 100, 200 });
    // Used twice: the first half ends with the model writing these files, so the second half has
    // to lay the originals down again.
    const auto writeStored = [&] {
        writeCache("traffic.json", json(history).dump());
        writeCache("models.json",
            R"({"claude.z":{"windows":[{"title":"5 hours","used":40,"reset":800000000}],"readAt":799999000,"confirmed":true}})");
        writeCache("model-analysis.json", R"({"claudeMessage":"kept"})");
        writeCache("forecast.json", json(forecast).dump());
    };
    const auto stored = [this](const char* name) { return json::parse(std::ifstream(cache() / name)); };
    // The read waits well past the construction.
    m_beforeCacheLoad = [] { std::this_thread::sleep_for(std::chrono::milliseconds(300)); };

    writeStored();
    auto& saving = build();
    // Called straight after construction without reading the state first, so the saves themselves
    // have to wait for the held-back load.
    saving.saveModelReadings();
    saving.saveForecast(kOslo);
    saving.terminate(); // saves the traffic history and waits for the forecast's writer
    EXPECT_EQ(stored("traffic.json").get<TrafficHistory>(), history);
    EXPECT_EQ(stored("models.json")["claude.z"]["windows"][0]["used"], 40);
    EXPECT_EQ(stored("forecast.json").get<WeatherCache>(), forecast);
    // No save of the account analysis was asked for, so the stored file has to be left with its
    // message.
    EXPECT_EQ(stored("model-analysis.json")["claudeMessage"], "kept");
    // The first model is gone before the files are written again, so nothing it does at its end
    // can touch them.
    m_model.reset();

    writeStored();
    // The state is read directly from the fresh model, so this very call has to wait for the load.
    const auto& state = build().state();
    EXPECT_EQ(state.history, history);
    ASSERT_TRUE(state.modelReadings.contains("claude.z"));
    EXPECT_EQ(state.modelReadings.at("claude.z").windows.at(0).used, 40);
    EXPECT_EQ(state.accountAnalysis.claudeMessage, "kept");
    EXPECT_EQ(state.forecasts, forecast.forecasts);
    EXPECT_EQ(state.standaloneAirQuality, forecast.airQuality);
}

TEST_F(AppModelTest, AccountAnalysisLoadsOnItsOwnAndEveryChangeIsSaved)
{
    // The message alone would load, as the second half shows; the incomplete codexActivity next to
    // it spoils the whole record.
    writeCache("model-analysis.json", R"({"claudeMessage":"kept","codexActivity":{"days":[]}})");
    EXPECT_FALSE(build().state().accountAnalysis.claudeMessage); // one bad nested record: all dropped
    m_model.reset();

    writeCache("model-analysis.json", R"({"claudeMessage":"kept"})");
    auto& model = build();
    EXPECT_EQ(model.state().accountAnalysis.claudeMessage, "kept");

    ModelAccountAnalysis changed;
    changed.codexMessage = ModelAccountAnalysis::kCodexRefreshFailed;
    model.setAccountAnalysis(changed);
    std::ifstream file(cache() / "model-analysis.json");
    const auto stored = json::parse(file);
    // Compared as a whole: the earlier claudeMessage must be gone, because the new analysis
    // replaces the record instead of being merged into it, and unset fields are not written.
    EXPECT_EQ(stored,
        json::parse(
            R"({"codexMessage":"Daily activity could not refresh. Any retained activity keeps its original timestamp."})"));
}

TEST_F(AppModelTest, CacheFilesThatAreNotPlainFilesOrTooLargeAreLeftUnread)
{
    fs::create_directories(cache());
    // Opening a FIFO for reading normally blocks until someone opens it for writing, and nobody
    // does here. The test would hang if the loader opened it like a plain file.
    ASSERT_EQ(::mkfifo((cache() / "traffic.json").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((cache() / "http-weather.json").c_str(), 0600), 0);
    // One byte over the limit, which is enough to leave the file unread.
    writeCache("models.json", std::string(AppModel::kMaxModelsFileBytes + 1, ' '));

    auto& model = build(); // returns instead of waiting for a writer on the FIFOs
    EXPECT_TRUE(model.state().history.samples().empty());
    EXPECT_TRUE(model.state().modelReadings.empty());
}

// Every way a stored file can be there yet not load. The file keeps its bytes (or its kind) in
// "<name>.unreadable-<time>", and what the model writes at exit lands beside it.
TEST_F(AppModelTest, StoredFilesThatDoNotLoadAreSetAsideBeforeAnythingIsWrittenInTheirPlace)
{
    struct StoredFile {
        std::string name;
        std::size_t maxBytes;
        std::string intact; // decodes when it is within the limit
    };
    // The four files the model reads back, each with its own size limit and a text that would
    // load, so that a variant spoils exactly one property of it.
    const std::vector<StoredFile> files {
        { "traffic.json", AppModel::kMaxTrafficFileBytes, json(TrafficHistory(m_clock.now())).dump() },
        { "models.json", AppModel::kMaxModelsFileBytes, "{}" },
        { "model-analysis.json", AppModel::kMaxAccountAnalysisFileBytes, R"({"claudeMessage":"kept"})" },
        { "forecast.json", AppModel::kMaxForecastFileBytes, json(forecastCache(kOslo)).dump() },
    };
    enum class Kind { text, fifo, folder, noPermission };
    struct Variant {
        const char* what;
        Kind kind;
        std::function<std::string(const StoredFile&)> bytes = {};
    };
    // Padding brings the file to maxBytes + 1 bytes; trailing blanks are valid JSON, so only the
    // size can be the reason to refuse it. Cutting the text in half leaves "{" of "{}", which no
    // longer parses. The array parses but is not the object the model stores, and the byte 0xff
    // cannot occur in UTF-8.
    const std::vector<Variant> variants {
        { "intact but padded past the limit", Kind::text,
            [](const StoredFile& f) { return f.intact + std::string(f.maxBytes + 1 - f.intact.size(), ' '); } },
        { "not JSON", Kind::text, [](const StoredFile& f) { return f.intact.substr(0, f.intact.size() / 2); } },
        { "JSON of another shape", Kind::text, [](const StoredFile&) { return std::string("[1,2,3]"); } },
        { "not UTF-8", Kind::text, [](const StoredFile&) { return std::string("{\"claudeMessage\":\"\xff\"}"); } },
        { "a FIFO", Kind::fifo }, { "a folder", Kind::folder },
        { "without read permission", Kind::noPermission,
            [](const StoredFile& f) { return f.intact; } }, // readable for root: skipped there
    };
    const auto now = unixSeconds(m_clock.now());
    // Whole seconds of the fixed clock, so the names end in ".unreadable-1765000000". The clock
    // must not move before the files are set aside, or the names would differ.
    const std::string asideSuffix = fmt::format(".unreadable-{:.0f}", now);
    for (const auto& variant : variants) {
        if (variant.kind == Kind::noPermission && ::geteuid() == 0)
            continue;
        SCOPED_TRACE(variant.what);
        // The model goes before the journal it refers to, and both before the folder is emptied,
        // so nothing of the last variant writes into the new one.
        m_model.reset();
        m_journal.reset();
        fs::remove_all(cache());
        fs::create_directories(cache());
        // Keeps the exact bytes of each file for the comparison at the end; the FIFO and folder
        // variants leave it empty.
        std::map<std::string, std::string> written;
        for (const auto& file : files) {
            const auto path = cache() / file.name;
            if (variant.kind == Kind::fifo)
                ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
            else if (variant.kind == Kind::folder)
                fs::create_directory(path);
            else
                writeCache(file.name, written[file.name] = variant.bytes(file));
            // Taken away after the text is written, since the write itself needs the permission.
            if (variant.kind == Kind::noPermission)
                fs::permissions(path, fs::perms::none);
        }

        AppSettings settings;
        auto& model = startedWith(settings, kOslo);
        // Between them these calls write all four names: the analysis, the readings and the
        // forecast here, the traffic history in terminate().
        model.setAccountAnalysis({});
        model.saveModelReadings();
        model.saveForecast(kOslo);
        model.terminate();

        for (const auto& file : files) {
            SCOPED_TRACE(file.name);
            const auto aside = cache() / (file.name + asideSuffix);
            if (variant.kind == Kind::fifo || variant.kind == Kind::folder) {
                // Not a file of ours: left alone and reported, and nothing is written in its place.
                EXPECT_FALSE(fs::exists(aside));
                EXPECT_TRUE(variant.kind == Kind::fifo ? fs::is_fifo(cache() / file.name)
                                                       : fs::is_directory(cache() / file.name));
                continue;
            }
            // A file set aside keeps its mode, so in the variant without permission the test must
            // first give itself the right to read it.
            fs::permissions(aside, fs::perms::owner_read);
            std::ifstream in(aside, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), written[file.name]);
            EXPECT_TRUE(fs::is_regular_file(cache() / file.name)) << "written again in its place";
        }
    }
}

TEST_F(AppModelTest, TemporariesLeftByAKilledWriteAreRemovedAtConstruction)
{
    // The name is that of a stored file plus sixteen hex digits and ".tmp". "notes.tmp" lacks that
    // form and has to stay, as does the finished traffic.json.
    writeCache("traffic.json.0123456789abcdef.tmp", "half a file");
    writeCache("notes.tmp", "not ours");
    writeCache("traffic.json", json(TrafficHistory(m_clock.now())).dump());
    build();
    EXPECT_FALSE(fs::exists(cache() / "traffic.json.0123456789abcdef.tmp"));
    EXPECT_TRUE(fs::exists(cache() / "notes.tmp"));
    EXPECT_TRUE(fs::exists(cache() / "traffic.json"));
}

TEST_F(AppModelTest, StartRunsOnceAndSettingsChangesBeforeItAreNeitherStoredNorAnnounced)
{
    auto& model = build();
    AppSettings settings;
    settings.fahrenheit = true;
    // Before the start the change reaches neither the store nor the listeners; both are checked
    // before start() is called.
    model.setSettings(settings);
    EXPECT_EQ(m_defaults->data("settings.v1"), std::nullopt);
    EXPECT_EQ(m_presentationChanges, 0);

    model.start();
    // The second call must do nothing, so the journal holds a single "launch".
    model.start();
    EXPECT_EQ(journalEvents(), std::vector<std::string> { "launch" });
    EXPECT_EQ(model.state().weatherMessage, "Choose a place to see the forecast.");

    settings.bitsPerSecond = true;
    model.setSettings(settings);
    EXPECT_EQ(AppSettings::load(m_defaults->data("settings.v1")), settings);
    // One for the change just made. The start itself adds none, and the change before it was not
    // announced.
    EXPECT_EQ(m_presentationChanges, 1);
}

// The one temperature text with its unit: the value converted once, then rounded halves away from
// zero, in the unit the settings hold at the moment of the call.
TEST_F(AppModelTest, TemperatureTextRoundsInTheSettingsUnit)
{
    auto& model = build();
    struct Case {
        double celsius;
        bool fahrenheit;
        const char* text;
    };
    // 21.6 °C is 70.88 °F and shows as 71. -17.5 °C is exactly 0.5 °F and rounds away from zero to
    // 1, whereas rounding first would give -18 °C, then -0.4 °F and 0. Values that are not finite
    // show a dash but keep the unit.
    const Case cases[] = {
        { 21.6, false, "22\u00b0C" },
        { 21.6, true, "71\u00b0F" },
        { 21.5, false, "22\u00b0C" },
        { -0.4, false, "0\u00b0C" }, // never "-0"
        { -0.0, false, "0\u00b0C" },
        { -0.5, false, "-1\u00b0C" },
        { -17.5, true, "1\u00b0F" }, // 0.5 °F: converted, then rounded ("0°F" the other way round)
        { -40, true, "-40\u00b0F" },
        { std::numeric_limits<double>::quiet_NaN(), false, "\u2014\u00b0C" },
        { std::numeric_limits<double>::infinity(), true, "\u2014\u00b0F" },
    };
    AppSettings settings;
    for (const auto& c : cases) {
        settings.fahrenheit = c.fahrenheit;
        // The model is not started here; the settings still take effect in its state, which is
        // what the text is made from.
        model.setSettings(settings);
        EXPECT_EQ(model.temperatureText(c.celsius), c.text) << c.celsius << (c.fahrenheit ? " F" : " C");
    }
}

TEST_F(AppModelTest, SettingsWithANonFiniteNumberAreAppliedButNotStored)
{
    AppSettings settings;
    auto& model = startedWith(settings, kOslo);
    // JSON has no NaN, so this place could not be read back. The store keeps the last settings
    // that could be written, while the running model uses the new ones.
    settings.place = Place { "Nowhere", std::numeric_limits<double>::quiet_NaN(), 0 };
    model.setSettings(settings);

    EXPECT_EQ(AppSettings::load(m_defaults->data("settings.v1")).place, std::optional(kOslo));
    // Only the name is compared: NaN is unequal to itself, so a comparison of the whole place
    // would fail even when it was applied.
    EXPECT_EQ(model.state().settings.place->name, "Nowhere");
    // One change from startedWith() and one from here, which is announced although it was not
    // stored.
    EXPECT_EQ(m_presentationChanges, 2);
}

TEST_F(AppModelTest, WeatherRestartsOnlyWhenCollectionPlaceOrIntervalChanges)
{
    AppSettings settings;
    auto& model = startedWith(settings, kOslo);
    // Tells whether one setSettings() call moved the weather epoch. The changes add up in the same
    // settings, so each step differs from the one before only by what its own function does.
    const auto applied = [&](auto change) {
        const auto before = model.weatherEpoch();
        change(settings);
        model.setSettings(settings);
        return model.weatherEpoch() != before;
    };
    // The first three steps leave the weather loop alone: no change, a change of unit, and hiding
    // the weather while it is still collected.
    EXPECT_FALSE(applied([](AppSettings&) {}));
    EXPECT_FALSE(applied([](AppSettings& s) { s.fahrenheit = true; }));
    EXPECT_FALSE(applied([](AppSettings& s) { s.weather.visible = false; }));
    EXPECT_TRUE(applied([](AppSettings& s) { s.place->name = "Christiania"; }));
    EXPECT_TRUE(applied([](AppSettings& s) { s.weatherIntervalSeconds = 3600; }));
    EXPECT_TRUE(applied([](AppSettings& s) { s.weather.collect = false; }));
    EXPECT_EQ(model.state().weatherMessage, "Weather collection is paused.");
    // Collection comes back on in the same step that removes the place, so the message is the one
    // for a missing place, no longer the one for a pause.
    EXPECT_TRUE(applied([](AppSettings& s) {
        s.weather.collect = true;
        s.place.reset();
    }));
    EXPECT_EQ(model.state().weatherMessage, "Choose a place to see the forecast.");
}

TEST_F(AppModelTest, TurningBandwidthOffWritesTheHistoryAndClearsTrafficAndProcesses)
{
    auto& model = build();
    model.start();
    // The traffic loop's first pass saves the history; what follows must not save it again.
    model.flushWrites();
    // Removed so that the file's presence afterwards proves a new save.
    fs::remove(cache() / "traffic.json");
    std::vector<AppModelField> fields;
    QObject::connect(&model, &AppModel::changed, [&](AppModelField field) { fields.push_back(field); });

    AppSettings settings;
    // The per-app switch alone ends the process loop and clears its list. The traffic loop goes
    // on, and no history is written.
    settings.perAppBandwidth = false;
    model.setSettings(settings);
    model.flushWrites();
    EXPECT_FALSE(fs::exists(cache() / "traffic.json"));
    EXPECT_FALSE(model.processTask().running());
    EXPECT_TRUE(model.trafficTask().running());
    EXPECT_NE(std::ranges::find(fields, AppModelField::processes), fields.end());
    EXPECT_EQ(std::ranges::find(fields, AppModelField::traffic), fields.end());

    // Moves the time on, so that lastHistorySave() can equal the present moment only if the save
    // happened in this step.
    m_clock.advance(Seconds(60));
    settings.bandwidth.collect = false;
    model.setSettings(settings);
    model.flushWrites();
    EXPECT_TRUE(fs::exists(cache() / "traffic.json"));
    EXPECT_FALSE(model.trafficTask().running());
    EXPECT_EQ(model.lastHistorySave(), m_clock.now());
    // The list of fields was not emptied in between. Traffic was missing from it a step ago, so
    // its announcement belongs to switching collection off.
    EXPECT_NE(std::ranges::find(fields, AppModelField::traffic), fields.end());
}

TEST_F(AppModelTest, TheMachineMonitorFollowsTheSettingsSleepWakeAndTheEnd)
{
    auto& model = build();
    // Building the model does not touch the monitor; its first call comes from start().
    EXPECT_TRUE(m_system.calls.empty());
    model.start();
    AppSettings settings;
    settings.fahrenheit = true;
    model.setSettings(settings); // the bandwidth switch unchanged: a start, which a running monitor ignores
    settings.bandwidth.collect = false;
    model.setSettings(settings); // Wi-Fi follows the bandwidth switch: a restart
    emit m_sleep.willSleep();
    emit m_sleep.didWake();
    model.terminate();
    // Start gives "restart wifi", the unit change "start wifi", and switching bandwidth off
    // "restart no wifi". Sleep gives "stop", waking gives "stop" and "restart no wifi", and
    // terminate the last "stop". Waking stops once more before it restarts, and Wi-Fi stays out
    // because the setting is still off.
    EXPECT_EQ(m_system.calls,
        (std::vector<std::string> {
            "restart wifi", "start wifi", "restart no wifi", "stop", "stop", "restart no wifi", "stop" }));
}

// The machine monitor comes up and goes down before the bandwidth store, on every application of
// the settings and every stop.
TEST_F(AppModelTest, TheMachineMonitorActsBeforeTheBandwidthStore)
{
    auto& model = build();
    // Writes into the monitor's own list, so one comparison covers the order of both.
    RecordingBandwidthStore store(m_system.calls);
    model.setBandwidthStore(&store);
    model.start();
    AppSettings settings;
    settings.bandwidth.collect = false;
    model.setSettings(settings);
    emit m_sleep.willSleep();
    // The store is a local and goes away before the fixture's model, so the model has to let go of
    // it here. Detaching adds no call to the list.
    model.setBandwidthStore(nullptr);
    EXPECT_EQ(m_system.calls,
        (std::vector<std::string> {
            "restart wifi", "bandwidth resume", "restart no wifi", "bandwidth suspend", "stop", "bandwidth suspend" }));
}

TEST_F(AppModelTest, SleepWakeAndTerminateJournalTheirStepsInOrder)
{
    auto& model = build();
    model.start();
    emit m_sleep.willSleep();
    // Going to sleep saves the traffic history, and the file is there when the signal returns.
    EXPECT_TRUE(fs::exists(cache() / "traffic.json"));
    emit m_sleep.didWake();
    EXPECT_EQ(model.refreshOrigin(), "wake");
    model.terminate();
    // After terminate the model no longer follows sleep and wake.
    emit m_sleep.willSleep();
    // Waking writes two lines, "didWake" and "wakeReset". A single "willSleep" shows that the
    // signal sent after terminate() was not heard.
    EXPECT_EQ(
        journalEvents(), (std::vector<std::string> { "launch", "willSleep", "didWake", "wakeReset", "terminate" }));
}

TEST_F(AppModelTest, ModelReadingsAndTheForecastRoundTripThroughTheirFiles)
{
    AppSettings settings;
    settings.place = kOslo;
    storeSettings(settings);
    const WeatherCache stored = forecastCache(kOslo);
    writeCache("forecast.json", json(stored).dump());
    writeCache("models.json",
        R"({"claude.z":{"windows":[{"title":"5 hours","used":40,"reset":800000000}],"readAt":799999000,"confirmed":true}})");
    {
        auto& model = build();
        // Besides the check, this reads the state, so the load is over before the files are
        // removed below.
        ASSERT_EQ(model.state().modelReadings.size(), 1u);
        // With the originals gone, whatever the second model finds must come from the two saves.
        fs::remove(cache() / "forecast.json");
        fs::remove(cache() / "models.json");
        model.saveForecast(kOslo);
        model.saveModelReadings();
        model.flushForecastWrites(); // the forecast is written on its own worker
    }
    auto& reloaded = build();
    EXPECT_EQ(reloaded.state().forecasts, stored.forecasts);
    EXPECT_EQ(reloaded.state().standaloneAirQuality, stored.airQuality);
    EXPECT_EQ(reloaded.state().modelReadings.at("claude.z").windows.at(0).used, 40);
    struct stat info { };
    ASSERT_EQ(::stat((cache() / "models.json").c_str(), &info), 0);
    // The mask takes away the file type and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(AppModelTest, WithoutACacheFolderNothingIsLoadedOrWritten)
{
    // A plain file where the data folder should be: no cache folder can be made.
    std::ofstream(root() / "data") << "";
    m_journal = std::make_unique<RuntimeJournal>(std::nullopt, m_clock, SystemLog {});
    // Given only the four services it cannot do without, and held in a local instead of the
    // fixture's m_model.
    AppModel model(
        AppModelServices { .defaults = *m_defaults, .journal = *m_journal, .events = m_events, .clock = m_clock });
    EXPECT_FALSE(model.cacheFolder());
    model.start();
    model.terminate();
    // The time of the save is noted even though there was no folder to write to.
    EXPECT_EQ(model.lastHistorySave(), m_clock.now());
}

// Waits an hour in a loop slot of the model and notes how the wait ended.
QCoro::Task<> holdSlot(LoopGuard<AppModel> guard, std::string name, std::vector<std::string>& ended)
{
    AppModel* model = guard.live();
    // The wait yields false when the stop token ends it before the hour is over. Afterwards only
    // the name and the list are used, no longer the model.
    const bool elapsed = co_await model->loopClock().sleep(Seconds(3600), guard.stop());
    ended.push_back(name + (elapsed ? " elapsed" : " stopped"));
}

TEST_F(AppModelTest, StopCancelsEveryLoopAndAdvancesEveryKindsGeneration)
{
    // Without bandwidth collection the model starts no loop of its own: every slot holds a test loop.
    AppSettings noBandwidth;
    noBandwidth.bandwidth.collect = false;
    storeSettings(noBandwidth);
    auto& model = build();
    model.start();
    int geminiSignInsClosed = 0;
    model.onStopGeminiSignIn = [&] { ++geminiSignInsClosed; };
    std::vector<std::string> ended;
    const auto hold = [&](const std::string& name) {
        // The name is copied into the returned function, which the slot runs with a stop token of
        // its own; that token is what later ends the wait.
        return [&, name](std::stop_token stop) { return holdSlot(LoopGuard<AppModel>(stop, &model), name, ended); };
    };
    model.weatherTask().start(hold("weather"));
    model.trafficTask().start(hold("traffic"));
    model.processTask().start(hold("process"));
    model.activityTask().start(hold("activity"));
    model.modelTasks().start("codex", hold("codex"));
    model.modelTasks().start("gemini", hold("gemini"));
    const Generation weather = model.weatherEpoch();
    std::map<std::string, std::uint64_t> before; // the start's settings already cancelled each kind once
    for (const auto& kind : ModelKind::all())
        before[kind.rawValue] = std::as_const(model).modelEpoch().current(kind.rawValue).value;
    // Six slots and six timers: each test loop has reached its wait, and the model has no timer of
    // its own running.
    ASSERT_EQ(m_loops.pendingTimers(), 6U);

    model.stop("willSleep");
    // The cancelled loops go on from their waits while events are pumped, so their endings have to
    // be waited for.
    EXPECT_TRUE(pumpUntil([&] { return ended.size() == 6; }));
    // The order in which the loops end is not part of the check.
    std::sort(ended.begin(), ended.end());
    EXPECT_EQ(ended,
        (std::vector<std::string> { "activity stopped", "codex stopped", "gemini stopped", "process stopped",
            "traffic stopped", "weather stopped" }));
    EXPECT_EQ(m_loops.pendingTimers(), 0U);
    EXPECT_FALSE(model.modelTasks().contains("codex"));
    EXPECT_FALSE(model.weatherTask().held());
    EXPECT_NE(model.weatherEpoch(), weather);
    // One step for each kind, including those without a loop here, so that a result still under
    // way for them is dropped as well.
    for (const auto& kind : ModelKind::all())
        EXPECT_EQ(std::as_const(model).modelEpoch().current(kind.rawValue).value, before[kind.rawValue] + 1)
            << kind.rawValue;
    EXPECT_EQ(geminiSignInsClosed, 1);
}

// A result that a kind's loop still has in flight is dropped once the kind was cancelled, even by
// a loop that was not in the table.
TEST_F(AppModelTest, CancellingAKindMovesItsGenerationOnForLoopsOutsideTheTable)
{
    auto& model = build();
    // The guard keeps this claimed generation and compares it with the current one, which the
    // function passed below reads from the model.
    const Generation started = model.modelEpoch().claim("claude");
    // The empty stop token can never ask for a stop, so the generation alone decides whether the
    // guard still lets the model through.
    const LoopGuard<AppModel> guard(
        {}, &model, started, [](const AppModel& live) { return live.modelEpoch().current("claude"); });
    EXPECT_EQ(guard.live(), &model);
    model.cancelModelTask("claude");
    EXPECT_EQ(guard.live(), nullptr);
    // Cancelling one kind leaves the others where they were. This model was not started, so codex
    // is still at 0.
    EXPECT_EQ(model.modelEpoch().current("codex").value, 0U);
}

TEST_F(AppModelTest, TheWeatherClientHasTheDeployedConnectorsAndAKeyedCachePerSource)
{
    // True asks for the application's own weather client in place of the offline one the other
    // tests use.
    auto& model = build(true);
    const auto& client = *model.weatherClient();
    EXPECT_FALSE(client.appleCache());
    EXPECT_FALSE(client.weatherAPIConnector());
    ASSERT_TRUE(client.airQualityConnector());
    for (const WeatherSource source : KeyedWeather::sources()) {
        SCOPED_TRACE(std::string(rawValue(source)));
        const auto cache = client.keyedCache(source);
        ASSERT_TRUE(cache);
        // No key in the keyring: the cache's gate stays shut and nothing is sent.
        m_keys->forget();
        EXPECT_THROW(cache->forecast(kOslo), MeterError);
        EXPECT_EQ(
            m_keys->asked(), std::vector<std::string> { "Tallyvane weather key/" + std::string(rawValue(source)) });
    }
}

TEST_F(AppModelTest, ThePerAppSamplerIsMadeOnFirstUseOnTheGivenSource)
{
    auto& model = build();
    // The sampler is made by this call; the second one must return the same object, so that both
    // users share its state.
    const auto sampler = model.trafficSampler();
    EXPECT_EQ(model.trafficSampler(), sampler);
    EXPECT_THROW(sampler->sample(), MeterError); // an empty snapshot: "unavailable"
    // A single read, from the sample() call. Fetching the sampler twice read nothing.
    EXPECT_EQ(m_processTraffic->reads, 1);
}

TEST_F(AppModelTest, ReadinessFollowsThePresentation)
{
    auto& model = build();
    EXPECT_FALSE(model.state().presentationReady);
    std::vector<bool> announced;
    // Takes the value from the state when the signal arrives, so it also shows that the state
    // changes before it is announced.
    QObject::connect(&model, &AppModel::changed, [&](AppModelField field) {
        if (field == AppModelField::presentationReady)
            announced.push_back(model.state().presentationReady);
    });
    auto presentation = std::make_unique<QObject>();
    model.setPresentation(presentation.get());
    EXPECT_EQ(model.presentation(), presentation.get());
    // Destroying the object without telling the model must be enough: it drops its pointer and
    // announces that it is no longer ready.
    presentation.reset();
    EXPECT_EQ(model.presentation(), nullptr);
    EXPECT_EQ(announced, (std::vector<bool> { true, false }));
    EXPECT_FALSE(model.state().presentationReady);
}

} // namespace
