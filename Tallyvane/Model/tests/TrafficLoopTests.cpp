// The central model's traffic loops, the history's saves and texts, and the login item, driven by a
// ManualLoopClock: hours of sampling pass in one advance.

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "MeterCore/MeterError.h"
#include "Tallyvane/Model/MainThread.h"
#include "Tallyvane/Model/TrafficLoops.h"
#include "Tallyvane/Model/tests/LoopTestSupport.h"
#include "Tallyvane/Model/tests/ModelFixture.h"

using namespace tallyvane;
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// One physical interface whose counters the test moves.
class MovingCounters : public InterfaceCounterSource {
public:
    std::optional<std::vector<InterfaceCounters>> read() const override
    {
        std::lock_guard lock(m_mutex);
        ++reads;
        return std::vector<InterfaceCounters> { { "eth0", true, false, true, received, sent } };
    }
    void move(std::uint64_t down, std::uint64_t up)
    {
        std::lock_guard lock(m_mutex);
        received += down;
        sent += up;
    }
    mutable std::atomic<int> reads = 0;

private:
    mutable std::mutex m_mutex;
    std::uint64_t received = 1'000'000;
    std::uint64_t sent = 1'000'000;
};

// Cumulative per-process counters; a negative pid among the rows makes the read fail.
class ScriptedProcesses : public ProcessTrafficSource {
public:
    std::vector<ProcessTraffic> read(std::stop_token) override
    {
        std::lock_guard lock(m_mutex);
        ++reads;
        if (failing)
            throw MeterError::unavailable("The socket table cannot be read.");
        return rows;
    }
    std::optional<std::string> notice() const override
    {
        std::lock_guard lock(m_mutex);
        return m_notice;
    }
    void setNotice(std::string text)
    {
        std::lock_guard lock(m_mutex);
        m_notice = std::move(text);
    }
    void set(std::vector<ProcessTraffic> next, bool fail = false)
    {
        std::lock_guard lock(m_mutex);
        rows = std::move(next);
        failing = fail;
    }
    std::atomic<int> reads = 0;

private:
    mutable std::mutex m_mutex;
    std::vector<ProcessTraffic> rows { ProcessTraffic::unattributed() };
    bool failing = false;
    std::optional<std::string> m_notice;
};

ProcessTraffic process(std::string name, std::int64_t pid, std::uint64_t received)
{
    return ProcessTraffic { std::move(name), pid, received, 0 };
}

class TrafficLoopTest : public ModelFixture {
protected:
    void SetUp() override
    {
        ModelFixture::SetUp();
        m_interfaceCounters = m_counters;
        m_processTraffic = m_processes;
        m_executable = "/opt/Tally vane/bin/tallyvane";
    }
    void setAppSettings(bool collect, bool perApp)
    {
        auto settings = model().state().settings;
        settings.bandwidth.collect = collect;
        settings.perAppBandwidth = perApp;
        model().setSettings(settings);
    }
    std::optional<fs::file_time_type> trafficFileTime()
    {
        model().flushWrites();
        std::error_code error;
        const auto time = fs::last_write_time(cache() / "traffic.json", error);
        return error ? std::nullopt : std::optional(time);
    }
    std::size_t savedSamples()
    {
        model().flushWrites();
        std::ifstream in(cache() / "traffic.json");
        return json::parse(in).at("samples").size();
    }
    // Lets the per-app loop's worker call return and the loop apply it.
    void settle(const std::function<bool()>& done) { ASSERT_TRUE(pumpUntil(done)); }
    // Starts the model and waits until the interface loop's first reading, its baseline, reached the
    // main thread: that pass saves the history, never saved before.
    void startCollecting()
    {
        model().start();
        settle([&] { return model().lastHistorySave() == m_clock.now(); });
    }
    // Moves the clock on and applies the readings the sampling thread handed over on the way (held
    // instead while a shared tick runs, until its turn).
    void advance(Seconds by)
    {
        m_clock.advance(by);
        drainEvents();
    }

    std::shared_ptr<MovingCounters> m_counters = std::make_shared<MovingCounters>();
    std::shared_ptr<ScriptedProcesses> m_processes = std::make_shared<ScriptedProcesses>();
};

TEST_F(TrafficLoopTest, TheTrafficLoopPublishesEveryIntervalAndSavesOnlyAfterFiveMinutes)
{
    m_defaults->set("samplingIntervalSeconds", { 1.0 });
    startCollecting();
    // The first pass lays the sampler's baseline and saves, since nothing was saved yet.
    EXPECT_FALSE(model().state().traffic);
    ASSERT_EQ(savedSamples(), 0u);
    const Date firstSave = model().lastHistorySave();

    for (int second = 1; second <= 300; ++second) {
        m_counters->move(2'000, 500);
        advance(Seconds(1));
    }
    ASSERT_TRUE(model().state().traffic);
    EXPECT_DOUBLE_EQ(model().state().traffic->download, 2'000);
    EXPECT_EQ(model().state().history.samples().size(), 300u);
    // 300 s after the first save is not more than 300 s: still the first file.
    EXPECT_EQ(model().lastHistorySave(), firstSave);
    EXPECT_EQ(savedSamples(), 0u);
    m_counters->move(2'000, 500);
    advance(Seconds(1));
    EXPECT_EQ(savedSamples(), 301u);
    EXPECT_EQ(model().lastHistorySave(), m_clock.now());
}

TEST_F(TrafficLoopTest, AChangedSamplingIntervalAppliesAtTheNextSleep)
{
    startCollecting();
    const int before = m_counters->reads;
    advance(Seconds(3));
    EXPECT_EQ(m_counters->reads, before + 1);
    m_defaults->set("samplingIntervalSeconds", { 1.0 });
    advance(Seconds(3)); // the pending 3 s pause, then 1 s pauses
    EXPECT_EQ(m_counters->reads, before + 2);
    advance(Seconds(3));
    EXPECT_EQ(m_counters->reads, before + 5);
    EXPECT_EQ(model().state().history.samples().size(), 5u);
}

TEST_F(TrafficLoopTest, TurningCollectionOffStopsTheLoopAndTheSampleNowDoesNothing)
{
    startCollecting();
    advance(Seconds(3));
    setAppSettings(false, true);
    const int reads = m_counters->reads;
    advance(Seconds(60));
    model().sampleTrafficNow();
    EXPECT_EQ(m_counters->reads, reads);
    EXPECT_FALSE(model().state().traffic);
    EXPECT_FALSE(model().trafficTask().running());
    EXPECT_FALSE(model().processTask().running());
}

TEST_F(TrafficLoopTest, SampleNowPublishesAndSavesAtOnceAndClearingStartsOver)
{
    startCollecting();
    advance(Seconds(3));
    m_counters->move(6'000, 0);
    advance(Seconds(1));
    model().sampleTrafficNow();
    ASSERT_TRUE(model().state().traffic);
    EXPECT_DOUBLE_EQ(model().state().traffic->download, 6'000);
    EXPECT_EQ(savedSamples(), model().state().history.samples().size());
    EXPECT_EQ(model().lastHistorySave(), m_clock.now());

    model().clearTrafficHistory();
    EXPECT_FALSE(model().state().traffic);
    EXPECT_TRUE(model().state().history.samples().empty());
    EXPECT_EQ(savedSamples(), 0u);
    // The sampler was reset: the next pass only lays a baseline.
    m_counters->move(6'000, 0);
    advance(Seconds(2));
    EXPECT_TRUE(model().state().history.samples().empty());
    advance(Seconds(3));
    EXPECT_EQ(model().state().history.samples().size(), 1u);
}

// The main thread wakes for none of the interface loop: the reads run on the sampling thread, whose
// readings wait for the shared tick, and the loop holds no timer of the main thread's clock.
TEST_F(TrafficLoopTest, TheReadingReachesTheMainThreadAtTheTickWithTheTimeItWasRead)
{
    bool offMainThread = false;
    QObject::connect(&model(), &AppModel::changed,
        [&](AppModelField field) { offMainThread |= field == AppModelField::traffic && !MainThread::isCurrent(); });
    startCollecting();
    EXPECT_EQ(m_clock.pendingTimers(), 0u);
    const Date started = m_clock.now();
    MainThread::SharedTick tick(Seconds(2));
    m_counters->move(3'000, 600);
    advance(Seconds(3));
    EXPECT_FALSE(model().state().traffic) << "applied before the tick's turn";
    advance(Seconds(1));
    tick.turn();
    ASSERT_TRUE(model().state().traffic);
    EXPECT_EQ(model().state().traffic->time, started + Seconds(3));
    EXPECT_DOUBLE_EQ(model().state().traffic->download, 1'000);
    EXPECT_DOUBLE_EQ(model().state().traffic->upload, 200);
    EXPECT_EQ(model().state().history.samples().size(), 1u);
    EXPECT_FALSE(offMainThread);
    EXPECT_EQ(m_clock.pendingTimers(), 0u);
}

// The reads keep their period whatever the tick's: a 1-s interval under the 2-s tick gives two
// readings a turn, none lost.
TEST_F(TrafficLoopTest, ReadingsKeepTheirIntervalBetweenTurnsOfTheTick)
{
    m_defaults->set("samplingIntervalSeconds", { 1.0 });
    startCollecting();
    MainThread::SharedTick tick(Seconds(2));
    for (int second = 1; second <= 10; ++second) {
        m_counters->move(1'000, 0);
        advance(Seconds(1));
        if (second % 2 == 0)
            tick.turn();
    }
    const auto& samples = model().state().history.samples();
    ASSERT_EQ(samples.size(), 10u);
    for (std::size_t i = 1; i < samples.size(); ++i)
        EXPECT_EQ(samples[i].time - samples[i - 1].time, Seconds(1)) << i;
    EXPECT_EQ(model().state().history.downloaded, 10'000.0);
}

// While a view shows the live rates, each reading reaches the main thread at its own second, not two
// at a turn of the tick; at 3 s, every 3 s, not in 2- and 4-s steps. With the view gone, the
// readings wait for the tick again.
TEST_F(TrafficLoopTest, WhileTheRatesAreShownEachReadingArrivesAtItsOwnInterval)
{
    const auto expectOwnIntervals = [this](int interval) {
        MainThread::SharedTick tick(Seconds(2));
        std::vector<Seconds> applied; // when each new rate reached the main thread
        const Date from = m_clock.now();
        const auto watch = QObject::connect(&model(), &AppModel::changed, [&](AppModelField field) {
            if (field == AppModelField::traffic)
                applied.push_back(m_clock.now() - from);
        });
        auto shown = model().watchLiveRates();
        for (int second = 1; second <= 12; ++second) {
            m_counters->move(1'000, 0);
            advance(Seconds(1));
            if (second % 2 == 0)
                tick.turn();
        }
        std::vector<Seconds> expected;
        for (int second = interval; second <= 12; second += interval)
            expected.push_back(Seconds(second));
        EXPECT_EQ(applied, expected) << interval << " s";

        shown.reset();
        for (int second = 1; second <= 6; ++second) {
            applied.clear();
            m_counters->move(1'000, 0);
            advance(Seconds(1));
            EXPECT_TRUE(applied.empty()) << "applied before the tick's turn, " << interval << " s";
            if (second % 2 == 0)
                tick.turn();
        }
        QObject::disconnect(watch);
    };
    m_defaults->set("samplingIntervalSeconds", { 1.0 });
    startCollecting();
    expectOwnIntervals(1);
    m_defaults->set("samplingIntervalSeconds", { 3.0 });
    advance(Seconds(1)); // the next sleep is a 3-s one: the readings fall on the 3-s grid from here
    expectOwnIntervals(3);

    EXPECT_EQ(TrafficLoops::appTrafficMessage(false, 1), "Updates every second");
    EXPECT_EQ(TrafficLoops::appTrafficMessage(false, 3), "Updates every 3 seconds");
}

// Clearing the history resets the sampler on the main thread while a reading taken before it waits
// for the tick: that reading measured from the dropped base and must not reach the new history.
TEST_F(TrafficLoopTest, AResetDropsAReadingTakenBeforeItAndStillOnItsWay)
{
    startCollecting();
    MainThread::SharedTick tick(Seconds(2));
    m_counters->move(3'000, 0);
    advance(Seconds(3));
    model().clearTrafficHistory();
    tick.turn();
    EXPECT_FALSE(model().state().traffic);
    EXPECT_TRUE(model().state().history.samples().empty());
    EXPECT_EQ(model().state().history.downloaded, 0.0);

    // The first reading after the reset lays the new base; the next measures from it.
    advance(Seconds(3));
    tick.turn();
    EXPECT_FALSE(model().state().traffic);
    m_counters->move(6'000, 0);
    advance(Seconds(3));
    tick.turn();
    ASSERT_TRUE(model().state().traffic);
    EXPECT_DOUBLE_EQ(model().state().traffic->download, 2'000);
}

TEST_F(TrafficLoopTest, ThePerAppLoopLaysABaselineThenPublishesRatesAndKeepsRowsOnFailure)
{
    model().start();
    settle([&] { return model().state().processMessage == "Establishing an app traffic baseline\u2026"; });
    EXPECT_TRUE(model().state().processes.empty());

    m_processes->set({ ProcessTraffic::unattributed(), process("curl", 40, 3'000) });
    m_clock.advance(Seconds(3));
    settle([&] { return model().state().processMessage == "Updates every 3 seconds"; });
    ASSERT_FALSE(model().state().processes.empty());
    EXPECT_EQ(model().state().processes.front().receivedInInterval, 3'000u);

    m_defaults->set("samplingIntervalSeconds", { 2.0 });
    m_processes->set({ ProcessTraffic::unattributed(), process("curl", 40, 5'000) });
    m_clock.advance(Seconds(3));
    settle([&] { return model().state().processMessage == "Updates every 2 seconds"; });

    const auto rows = model().state().processes;
    m_processes->set({}, true);
    m_clock.advance(Seconds(2));
    settle([&] { return model().state().processMessage == "The socket table cannot be read."; });
    EXPECT_EQ(model().state().processes, rows);

    m_processes->set({ ProcessTraffic::unattributed(), process("curl", 40, 7'000) });
    m_clock.advance(Seconds(2));
    settle([&] { return model().state().processMessage == "Updates every 2 seconds"; });
    EXPECT_EQ(model().state().processes.front().receivedInInterval, 2'000u);
}

// At rest the per-app worker samples on its own and hands the main thread only a pass that changes
// what is shown: the rates falling to zero once, a new status line, a failure once, traffic again.
TEST_F(TrafficLoopTest, ThePerAppLoopPublishesOnlyPassesThatChangeWhatIsShown)
{
    int published = 0;
    int messages = 0;
    QObject::connect(&model(), &AppModel::changed, [&](AppModelField field) {
        published += field == AppModelField::processes;
        messages += field == AppModelField::processMessage;
    });
    model().start();
    settle([&] { return model().state().processMessage == "Establishing an app traffic baseline\u2026"; });
    // Counted from the baseline's publication on.
    const int baseline = published;
    const auto since = [&] { return published - baseline; };

    m_processes->set({ ProcessTraffic::unattributed(), process("curl", 40, 3'000) });
    m_clock.advance(Seconds(3));
    settle([&] { return since() == 1; });
    EXPECT_EQ(model().state().processes.front().receivedInInterval, 3'000u);
    // Nothing moved since: the rates fall to zero, which is published once.
    m_clock.advance(Seconds(3));
    settle([&] { return since() == 2; });
    for (const auto& row : model().state().processes)
        EXPECT_EQ(row.download, 0) << row.name;

    const int reads = m_processes->reads;
    m_clock.advance(Seconds(30));
    drainEvents();
    EXPECT_EQ(m_processes->reads, reads + 10); // sampled every interval all the same
    EXPECT_EQ(since(), 2);

    // A new interval changes the status line: the first quiet pass after the pending pause shows it.
    m_defaults->set("samplingIntervalSeconds", { 2.0 });
    m_clock.advance(Seconds(3));
    drainEvents();
    EXPECT_EQ(since(), 2);
    m_clock.advance(Seconds(2));
    settle([&] { return since() == 3; });
    EXPECT_EQ(model().state().processMessage, "Updates every 2 seconds");

    // A failure is shown once, however often it repeats, and the rows stay.
    m_processes->set({}, true);
    m_clock.advance(Seconds(2));
    settle([&] { return model().state().processMessage == "The socket table cannot be read."; });
    const int shown = messages;
    m_clock.advance(Seconds(20));
    drainEvents();
    EXPECT_EQ(messages, shown);
    EXPECT_EQ(since(), 3);

    m_processes->set({ ProcessTraffic::unattributed(), process("curl", 40, 4'000) });
    m_clock.advance(Seconds(2));
    settle([&] { return since() == 4; });
    EXPECT_EQ(model().state().processes.front().receivedInInterval, 1'000u);
    EXPECT_EQ(model().state().processMessage, "Updates every 2 seconds");
}

// Close notices the kernel dropped: the source's sentence reaches the status line the bandwidth
// views show, and stays for the session.
TEST_F(TrafficLoopTest, TheSourcesNoticeFollowsTheAppTrafficStatus)
{
    const std::string lost
        = "Traffic of some connections that closed while the system was busy is not counted in this session.";
    model().start();
    settle([&] { return model().state().processMessage == "Establishing an app traffic baseline\u2026"; });
    m_processes->setNotice(lost);
    m_processes->set({ ProcessTraffic::unattributed(), process("curl", 40, 3'000) });
    m_clock.advance(Seconds(3));
    settle([&] { return !model().state().processes.empty(); });
    EXPECT_EQ(model().state().processMessage, "Updates every 3 seconds. " + lost);
}

TEST_F(TrafficLoopTest, TurningPerAppOffEmptiesTheRowsAndOnAgainStartsFromANewBaseline)
{
    model().start();
    settle([&] { return model().state().processMessage == "Establishing an app traffic baseline\u2026"; });
    m_processes->set({ ProcessTraffic::unattributed(), process("curl", 40, 3'000) });
    m_clock.advance(Seconds(3));
    settle([&] { return !model().state().processes.empty(); });

    setAppSettings(true, false);
    EXPECT_TRUE(model().state().processes.empty());
    EXPECT_FALSE(model().processTask().running());
    EXPECT_TRUE(model().trafficTask().running()); // the interface loop is not touched

    model().publishProcessMessage("stale");
    setAppSettings(true, true);
    settle([&] { return model().state().processMessage == "Establishing an app traffic baseline\u2026"; });
    EXPECT_TRUE(model().state().processes.empty());
}

TEST_F(TrafficLoopTest, TheTrafficCsvHasNoFinalLineFeedAndShortestNumbers)
{
    TrafficHistory history(dateFromUnixSeconds(1'772'373'900));
    EXPECT_EQ(AppModel::trafficCSV(history), "time,download_bytes_per_second,upload_bytes_per_second\n");
    history.append({ dateFromUnixSeconds(1'772'373'909.75), 1234.5, 0, 0, 0 });
    history.append({ dateFromUnixSeconds(1'772'373'912), 0.1, 3, 0, 0 });
    EXPECT_EQ(AppModel::trafficCSV(history),
        "time,download_bytes_per_second,upload_bytes_per_second\n"
        "2026-03-01T14:05:09Z,1234.5,0.0\n"
        "2026-03-01T14:05:12Z,0.1,3.0");

}

// The export asks through the save panel with the proposed name; a cancel writes nothing and says
// nothing, a chosen file gets the history, and a failed write is told in `generalMessage`.
TEST_F(TrafficLoopTest, TheTrafficExportAsksWhereThenWrites)
{
    std::vector<std::string> proposed;
    const auto answering = [&](std::optional<fs::path> answer) {
        return [&proposed, answer](const std::string& name) {
            proposed.push_back(name);
            return answer;
        };
    };
    model().exportTrafficCSV(answering(std::nullopt));
    EXPECT_EQ(proposed, std::vector<std::string> { "Tallyvane-Traffic.csv" });
    for (const auto& entry : fs::recursive_directory_iterator(root()))
        EXPECT_NE(entry.path().filename(), "Tallyvane-Traffic.csv") << entry.path();
    EXPECT_EQ(model().state().generalMessage, "");

    const auto chosen = root() / "home" / "Tallyvane-Traffic.csv";
    model().exportTrafficCSV(answering(chosen));
    std::ifstream in(chosen);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, AppModel::trafficCSV(model().state().history));
    EXPECT_EQ(model().state().generalMessage, "");

    model().exportTrafficCSV(answering(root() / "no-such-folder" / "traffic.csv"));
    EXPECT_TRUE(model().state().generalMessage.starts_with("Export failed: ")) << model().state().generalMessage;
    EXPECT_EQ(proposed.size(), 3u);
}

TEST_F(TrafficLoopTest, LaunchAtLoginWritesAndRemovesTheAutostartEntry)
{
    EXPECT_FALSE(model().state().loginAtLaunch);
    model().setLoginAtLaunch(true);
    EXPECT_TRUE(model().state().loginAtLaunch);
    EXPECT_EQ(model().state().generalMessage, "");
    std::ifstream in(autostartFile());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Exec=\"/opt/Tally vane/bin/tallyvane\"\n"), std::string::npos) << text;
    struct stat info { };
    ASSERT_EQ(::stat(autostartFile().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    model().setLoginAtLaunch(false);
    EXPECT_FALSE(model().state().loginAtLaunch);
    EXPECT_FALSE(fs::exists(autostartFile()));

    // A file where the folder belongs (root may write anywhere else): the switch stays at the
    // real state, with the system's text.
    fs::remove_all(autostartFile().parent_path());
    std::ofstream(autostartFile().parent_path()) << "not a folder";
    model().setLoginAtLaunch(true);
    EXPECT_FALSE(model().state().loginAtLaunch);
    EXPECT_TRUE(model().state().generalMessage.starts_with("Could not change launch at login: "))
        << model().state().generalMessage;
    fs::remove(autostartFile().parent_path());
    // A later success clears the failure's sentence.
    model().setLoginAtLaunch(true);
    EXPECT_TRUE(model().state().loginAtLaunch);
    EXPECT_EQ(model().state().generalMessage, "");
}

// A package's system-wide entry starts the program whatever the user's entry was: switching off
// removes the user's entry but does not take, and the switch shows the real state with advice.
TEST_F(TrafficLoopTest, LaunchAtLoginThatDoesNotTakeShowsTheAdvice)
{
    const auto systemEntry = root() / "xdg" / "autostart" / "tallyvane.desktop";
    fs::create_directories(systemEntry.parent_path());
    std::ofstream(systemEntry) << "[Desktop Entry]\nType=Application\nExec=/usr/bin/tallyvane\n";
    m_systemAutostartFiles = { systemEntry };
    EXPECT_TRUE(model().state().loginAtLaunch);

    model().setLoginAtLaunch(false);
    EXPECT_TRUE(model().state().loginAtLaunch);
    EXPECT_EQ(model().state().generalMessage, "Approve Tallyvane in the desktop's startup applications.");

    model().setLoginAtLaunch(true);
    EXPECT_TRUE(model().state().loginAtLaunch);
    EXPECT_EQ(model().state().generalMessage, "");
}

} // namespace
