// The local usage store on a synthetic log tree in a temporary home: grants and refusals, scans
// on workers, Stop Reading during a scan or a load, what a restart loads, and where hour indexes
// are built.
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "MeterCore/tests/support/TemporaryHome.h"
#include "MeterCore/tests/support/TestGate.h"
#include "ModelsCore/LocalUsageScanner.h"
#include "ModelsCore/tests/LocalUsageLogFixtures.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Platform/Qt/SleepNotifier.h"
#include "Tallyvane/Model/LoopWorkers.h"
#include "Tallyvane/Model/ManualLoopClock.h"
#include "Tallyvane/Model/tests/LoopTestSupport.h"
#include "Tallyvane/ModelsUsage/LocalUsageStore.h"

namespace tallyvane {
namespace {

namespace fs = std::filesystem;
using fixtures::claudeLine;
using fixtures::claudeUsage;
using fixtures::codexTokenCount;
using fixtures::codexTurnContext;
using fixtures::line;

constexpr auto kClaude = LocalUsageTool::claude;
constexpr auto kCodex = LocalUsageTool::codex;

void append(const fs::path& file, const std::string& bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::app) << bytes;
}

class LocalUsageStoreTest : public TemporaryHome {
protected:
    void SetUp() override
    {
        TemporaryHome::SetUp();
        home = root() / "home";
        claudeFolder = home / ".claude" / "projects";
        codexFolder = home / ".codex" / "sessions";
        append(claudeFolder / "app" / "s1.jsonl",
            line(claudeLine("2023-11-14T20:00:00Z", "m1", "r1", claudeUsage(100, 0, 0, 20)))
                + line(claudeLine("2023-11-14T21:00:00Z", "m2", "r2", claudeUsage(5, 0, 0, 5))));
        append(codexFolder / "2023" / "11" / "rollout-a.jsonl",
            line(codexTurnContext("gpt-6")) + line(codexTokenCount("2023-11-14T20:00:00.000Z", 300)));
        append(home / ".codex" / "auth.json", "{}");
        append(home / ".claude" / ".credentials.json", "{}");
        defaults = std::make_unique<DefaultsStore>(root() / "config" / "defaults.json");
    }
    void TearDown() override
    {
        gate.open();
        indexGate.open();
        releaseGate->open();
        m_store.reset();
        // A worker's call may still run after the store has gone and records into this fixture.
        EXPECT_TRUE(pumpUntil([&] { return workers.active() == 0; }));
        defaults.reset();
        TemporaryHome::TearDown();
    }

    LocalUsageStore& makeStore()
    {
        m_store.reset();
        LocalUsageStore::Services services { *defaults, clock, workers, home,
            [this](LocalUsageTool tool, const fs::path& folder, LocalUsageLedger& ledger, Date now, unsigned threads,
                std::stop_token stop) {
                gate.pass();
                ++scans;
                if (failScans)
                    throw std::system_error(EACCES, std::generic_category(), "open log");
                auto unreadable = LocalUsageScanner::scan(tool, folder, ledger, now, threads, stop);
                std::lock_guard lock(buildsMutex);
                unreadable.insert(unreadable.end(), skipped.begin(), skipped.end());
                return unreadable;
            },
            [] { return 3u; },
            [this](const LocalUsageLedger& ledger) {
                indexGate.pass();
                // Freed through releaseGate: the store frees a replaced index on its writer. A
                // worker's result may be freed after the test, so the gate is shared.
                std::shared_ptr<const LocalUsageHourIndex> index(
                    new LocalUsageHourIndex(ledger), [gate = releaseGate](const LocalUsageHourIndex* freed) {
                        gate->pass();
                        delete freed;
                    });
                std::lock_guard lock(buildsMutex);
                builds.push_back({ std::this_thread::get_id(), index.get() });
                return index;
            },
            &sleep };
        m_store = std::make_unique<LocalUsageStore>(std::move(services));
        return *m_store;
    }
    bool scansDone()
    {
        return pumpUntil([&] { return m_store->scanning().empty(); });
    }
    const LocalUsageHourIndex* published(LocalUsageTool tool) const { return m_store->hourIndex(tool).get(); }
    bool loaded()
    {
        return pumpUntil([&] { return m_store->loading().empty(); });
    }
    // The ledger's tokens, -1 without one; its published hour index must follow it through every
    // scan, restart and removal.
    std::int64_t tokens(LocalUsageTool tool) const
    {
        const auto* ledger = m_store->ledger(tool);
        const auto index = m_store->hourIndex(tool);
        EXPECT_EQ(bool(index), bool(ledger));
        const auto total = ledger ? ledger->totalTokens(dateFromUnixSeconds(0)) : -1;
        if (index) {
            EXPECT_EQ(index->totalTokens(dateFromUnixSeconds(0)), total);
        }
        return total;
    }

    fs::path home;
    fs::path claudeFolder;
    fs::path codexFolder;
    std::unique_ptr<DefaultsStore> defaults;
    ManualLoopClock clock;
    LoopWorkers workers;
    TestGate gate; // holds every scan at its start until the test lets it go
    std::atomic<int> scans = 0;
    std::atomic<bool> failScans = false;
    std::vector<std::string> skipped; // added to what each scan could not read, under buildsMutex
    TestGate indexGate; // holds every index build (a load's or a scan's) at its start
    // Holds every freeing of an index built here.
    std::shared_ptr<TestGate> releaseGate = std::make_shared<TestGate>();
    SleepNotifier sleep;
    struct Build {
        std::thread::id thread;
        const LocalUsageHourIndex* index;
    };
    std::mutex buildsMutex;
    std::vector<Build> builds;

private:
    std::unique_ptr<LocalUsageStore> m_store;
};

TEST_F(LocalUsageStoreTest, AGrantedFolderIsScannedCachedAndRemembered)
{
    auto& store = makeStore();
    store.grantFolder(kClaude, claudeFolder);
    EXPECT_EQ(store.folders().at(kClaude), claudeFolder.string());
    EXPECT_TRUE(store.scanning().contains(kClaude));
    ASSERT_TRUE(scansDone());
    EXPECT_EQ(tokens(kClaude), 130);
    EXPECT_TRUE(store.messages().empty());
    EXPECT_EQ(defaults->text(LocalUsageStore::grantKey(kClaude)), claudeFolder.string());
    struct stat info { };
    ASSERT_EQ(::stat(LocalUsageStore::cacheURL(kClaude).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A restart shows the cached ledger of the grant before any scan.
    auto& restarted = makeStore();
    EXPECT_EQ(restarted.folders().at(kClaude), claudeFolder.string());
    ASSERT_TRUE(loaded());
    EXPECT_EQ(tokens(kClaude), 130);
    EXPECT_EQ(scans, 1);
    EXPECT_FALSE(restarted.hasFolder(kCodex));
}

// A Codex log with a 5,000,000,023,334-token total and an allowance reset in milliseconds: what
// the scan keeps, the next start loads. Three starts, each rescanning the logs, set nothing aside.
TEST_F(LocalUsageStoreTest, ALogOfAbsurdCountsNeverGetsTheCacheSetAsideAtTheNextStarts)
{
    auto absurd = codexTokenCount("2023-11-14T20:30:00.000Z", 5'000'000'023'334);
    absurd["payload"]["rate_limits"] = { { "primary",
        { { "used_percent", 10 }, { "resets_at", 1'700'018'000'000.0 }, { "window_minutes", 300 } } } };
    append(codexFolder / "2023" / "11" / "rollout-a.jsonl",
        line(absurd) + line(codexTokenCount("2023-11-14T21:00:00.000Z", 400)));
    const auto cache = LocalUsageStore::cacheURL(kCodex);
    const auto asideCopies = [&] {
        std::size_t count = 0;
        for (const auto& entry : fs::directory_iterator(cache.parent_path()))
            count += entry.path().filename().string().starts_with(cache.filename().string() + ".unreadable-");
        return count;
    };
    std::vector<std::size_t> counts;
    for (int start = 0; start < 3; ++start) {
        auto& store = makeStore();
        if (start == 0)
            store.grantFolder(kCodex, codexFolder);
        ASSERT_TRUE(loaded());
        store.scan(kCodex);
        ASSERT_TRUE(scansDone());
        store.flushWrites();
        EXPECT_EQ(tokens(kCodex), 400);
        counts.push_back(asideCopies());
    }
    EXPECT_EQ(counts, (std::vector<std::size_t> { 0, 0, 0 }));
}

TEST_F(LocalUsageStoreTest, RefusesTheHomeFolderWhatLiesAboveItAndLoginFolders)
{
    auto& store = makeStore();
    store.grantFolder(kClaude, claudeFolder);
    ASSERT_TRUE(scansDone());
    const struct {
        LocalUsageTool tool;
        fs::path folder;
        std::string message;
    } refused[] {
        { kClaude, home, "That folder holds your whole home folder. Choose ~/.claude/projects instead." },
        { kClaude, home.string() + "/",
            "That folder holds your whole home folder. Choose ~/.claude/projects instead." },
        { kCodex, home.parent_path(), "That folder holds your whole home folder. Choose ~/.codex/sessions instead." },
        { kCodex, "/", "That folder holds your whole home folder. Choose ~/.codex/sessions instead." },
        { kCodex, home / ".codex" / ".." / ".",
            "That folder holds your whole home folder. Choose ~/.codex/sessions instead." },
        { kCodex, home / ".codex", "That folder also holds your login. Choose the sessions folder inside it instead." },
        { kClaude, home / ".claude",
            "That folder also holds your login. Choose the projects folder inside it instead." },
        { kClaude, home / "missing", "Access to that folder could not be saved." },
        { kClaude, "relative/folder", "Access to that folder could not be saved." },
    };
    for (const auto& test : refused) {
        store.grantFolder(test.tool, test.folder);
        EXPECT_EQ(store.messages().at(test.tool), test.message) << test.folder;
        EXPECT_TRUE(store.scanning().empty()) << test.folder;
    }
    EXPECT_EQ(store.folders().at(kClaude), claudeFolder.string()) << "the earlier grant stays";
    EXPECT_EQ(tokens(kClaude), 130);
    EXPECT_FALSE(store.hasFolder(kCodex));
    EXPECT_EQ(defaults->text(LocalUsageStore::grantKey(kClaude)), claudeFolder.string());

    // A grant of the home folder written into the defaults by hand does not resolve either.
    defaults->set(LocalUsageStore::grantKey(kCodex), { home.string() });
    EXPECT_FALSE(makeStore().hasFolder(kCodex));
}

TEST_F(LocalUsageStoreTest, StopReadingDuringAScanLeavesNoLedgerNowOrAfterARestart)
{
    auto& store = makeStore();
    gate.close();
    store.grantFolder(kClaude, claudeFolder);
    gate.awaitArrivals(1);
    store.stopReading(kClaude);
    EXPECT_FALSE(store.hasFolder(kClaude));
    EXPECT_TRUE(store.scanning().empty());
    gate.open();
    // The scan goes on alone to its end; its ledger must reach neither the store nor the disk.
    ASSERT_TRUE(pumpUntil([&] { return scans == 1 && workers.active() == 0; }));
    drainEvents();
    store.flushWrites();
    EXPECT_TRUE(store.ledgers().empty());
    EXPECT_TRUE(store.messages().empty());
    EXPECT_FALSE(fs::exists(LocalUsageStore::cacheURL(kClaude)));
    EXPECT_FALSE(defaults->value(LocalUsageStore::grantKey(kClaude)));

    auto& restarted = makeStore();
    EXPECT_TRUE(restarted.ledgers().empty());
    EXPECT_TRUE(restarted.folders().empty());
}

// Preferences that cannot be read are set aside and the store starts without grants: that is no
// revocation, so the caches stay for a grant made again.
TEST_F(LocalUsageStoreTest, ACacheWithoutAGrantIsKeptAndOneOfAnUnresolvedGrantIsNotShown)
{
    auto& store = makeStore();
    store.grantFolder(kClaude, claudeFolder);
    store.grantFolder(kCodex, codexFolder);
    ASSERT_TRUE(scansDone());
    ASSERT_GT(tokens(kCodex), 0);
    store.flushWrites();

    const auto preferences = defaults->file();
    defaults.reset();
    std::ofstream(preferences, std::ios::trunc) << "not json {";
    defaults = std::make_unique<DefaultsStore>(preferences);
    ASSERT_FALSE(defaults->value(LocalUsageStore::grantKey(kCodex))) << "the preferences were set aside";
    auto& restarted = makeStore();
    EXPECT_TRUE(restarted.loading().empty()) << "no grant: nothing to load";
    EXPECT_TRUE(restarted.ledgers().empty());
    EXPECT_TRUE(restarted.folders().empty());
    restarted.flushWrites();
    EXPECT_TRUE(fs::exists(LocalUsageStore::cacheURL(kClaude)));
    EXPECT_TRUE(fs::exists(LocalUsageStore::cacheURL(kCodex)));

    // The Claude folder is gone for now: its cache stays on disk but is not loaded.
    fs::rename(claudeFolder, home / "moved");
    defaults->set(LocalUsageStore::grantKey(kClaude), { claudeFolder.string() });
    auto& unresolved = makeStore();
    EXPECT_TRUE(unresolved.loading().empty()) << "no grant resolves: nothing to load";
    EXPECT_TRUE(unresolved.ledgers().empty());
    EXPECT_TRUE(fs::exists(LocalUsageStore::cacheURL(kClaude)));

    // Granted again in the settings: the kept cache is taken up and scanned on, as the logs it
    // counted lie in that folder (the log it counted is gone: only the cache remembers its
    // tokens); a cache of logs elsewhere is dropped for a scan from nothing.
    fs::rename(home / "moved", claudeFolder);
    defaults->remove(LocalUsageStore::grantKey(kClaude));
    const auto log = claudeFolder / "app" / "s1.jsonl";
    fs::rename(log, home / "s1.jsonl");
    fs::create_directories(home / "other");
    {
        auto& regranted = makeStore();
        regranted.grantFolder(kClaude, claudeFolder);
        regranted.grantFolder(kCodex, home / "other");
        ASSERT_TRUE(loaded());
        ASSERT_TRUE(scansDone());
        EXPECT_EQ(tokens(kClaude), 130);
        EXPECT_EQ(tokens(kCodex), -1);
        regranted.flushWrites();
    }
    fs::rename(home / "s1.jsonl", log);
    fs::remove(LocalUsageStore::cacheURL(kCodex));
    fs::copy_file(LocalUsageStore::cacheURL(kClaude), LocalUsageStore::cacheURL(kCodex));
    defaults->set(LocalUsageStore::grantKey(kCodex), { codexFolder.string() });
    auto& again = makeStore();
    ASSERT_TRUE(loaded());
    EXPECT_EQ(tokens(kClaude), 130);
    EXPECT_FALSE(again.ledgers().contains(kCodex)) << "a cache of the other tool is ignored";
}

// The granted folder's path changed between two runs (the folder moved and its grant with it, or
// the grant names another path to the same folder): the cursors the cache holds name the old
// paths, so scanning on from that cache would count every line again. The folder is read into a
// new ledger instead, and each line counts once.
TEST_F(LocalUsageStoreTest, TheSameLogsUnderANewGrantedPathCountOnce)
{
    for (const bool moved : { true, false }) {
        SCOPED_TRACE(moved ? "moved folder" : "second path");
        const fs::path original = home / (moved ? "before" : "logs");
        const fs::path granted = home / (moved ? "after" : "link");
        fs::create_directories(original / "2023");
        fs::copy(codexFolder, original / "2023", fs::copy_options::recursive);
        {
            auto& first = makeStore();
            ASSERT_TRUE(loaded());
            first.grantFolder(kCodex, original);
            ASSERT_TRUE(scansDone());
            ASSERT_EQ(tokens(kCodex), 300);
            first.flushWrites();
        }
        if (moved)
            fs::rename(original, granted);
        else
            fs::create_directory_symlink(original, granted);
        defaults->set(LocalUsageStore::grantKey(kCodex), { granted.string() });

        auto& restarted = makeStore();
        std::vector<std::string> dropped;
        QObject::connect(&restarted, &LocalUsageStore::ledgerDropped,
            [&](LocalUsageTool, const std::string& why) { dropped.push_back(why); });
        ASSERT_TRUE(loaded());
        EXPECT_EQ(dropped, std::vector<std::string> { "countedElsewhere" });
        restarted.refresh(0);
        ASSERT_TRUE(scansDone());
        EXPECT_EQ(tokens(kCodex), 300);
        restarted.flushWrites();
        auto& again = makeStore();
        ASSERT_TRUE(loaded());
        again.refresh(0);
        ASSERT_TRUE(scansDone());
        EXPECT_EQ(tokens(kCodex), 300) << "the rebuilt cache scans on from its own cursors";
    }
}

// What a scan could not read is kept until the next scan and named once a run.
TEST_F(LocalUsageStoreTest, LogsAScanCouldNotReadAreKeptAndNamedOnce)
{
    auto& store = makeStore();
    std::vector<std::string> named;
    QObject::connect(&store, &LocalUsageStore::unreadableLog, [&](LocalUsageTool tool, const std::string& path) {
        named.push_back(std::string(rawValue(tool)) + " " + path);
    });
    skipped = { (claudeFolder / "app" / "locked.jsonl").string(), (claudeFolder / "shut").string() + "/" };
    store.grantFolder(kClaude, claudeFolder);
    ASSERT_TRUE(scansDone());
    EXPECT_EQ(tokens(kClaude), 130) << "the rest is counted";
    EXPECT_EQ(store.unreadable(kClaude), skipped);
    store.scan(kClaude);
    ASSERT_TRUE(scansDone());
    EXPECT_EQ(named, (std::vector<std::string> { "claude app/locked.jsonl", "claude shut/" }));

    {
        std::lock_guard lock(buildsMutex);
        skipped.clear();
    }
    store.scan(kClaude);
    ASSERT_TRUE(scansDone());
    EXPECT_TRUE(store.unreadable(kClaude).empty());
    EXPECT_TRUE(store.unreadable(kCodex).empty());
}

TEST_F(LocalUsageStoreTest, TheTimerScansGrantedToolsAfterTwentySecondsThenEveryFifteenMinutes)
{
    defaults->set(LocalUsageStore::grantKey(kClaude), { claudeFolder.string() });
    defaults->set(LocalUsageStore::grantKey(kCodex), { codexFolder.string() });
    auto& store = makeStore();
    ASSERT_TRUE(loaded()) << "there is no cache to load";
    clock.advance(Seconds(19));
    drainEvents();
    EXPECT_TRUE(store.scanning().empty());
    clock.advance(Seconds(1));
    EXPECT_EQ(store.scanning().size(), 2u) << "both tools side by side";
    ASSERT_TRUE(scansDone());
    EXPECT_EQ(scans, 2);

    store.refresh(120);
    EXPECT_TRUE(store.scanning().empty()) << "scanned less than 120 s ago";
    gate.close();
    store.refresh(0);
    store.refresh(0);
    EXPECT_EQ(store.scanning().size(), 2u);
    gate.awaitArrivals(4);
    gate.open();
    ASSERT_TRUE(scansDone());
    EXPECT_EQ(scans, 4) << "a refresh during a scan starts no second one";

    clock.advance(Seconds(LocalUsageStore::kScanIntervalSeconds));
    EXPECT_EQ(store.scanning().size(), 2u);
    ASSERT_TRUE(scansDone());
    EXPECT_EQ(scans, 6);
}

TEST_F(LocalUsageStoreTest, AFailedScanKeepsTheLedgerWithAMessageUntilTheNextSuccess)
{
    auto& store = makeStore();
    store.grantFolder(kClaude, claudeFolder);
    ASSERT_TRUE(scansDone());
    append(claudeFolder / "app" / "s1.jsonl",
        line(claudeLine("2023-11-14T22:00:00Z", "m3", "r3", claudeUsage(1, 0, 0, 0))));
    failScans = true;
    store.scan(kClaude);
    ASSERT_TRUE(scansDone());
    EXPECT_EQ(tokens(kClaude), 130);
    EXPECT_EQ(store.messages().at(kClaude),
        "The Claude Code log folder could not be read. Choose it again in Settings ▸ Models.");

    failScans = false;
    store.scan(kClaude);
    ASSERT_TRUE(scansDone());
    EXPECT_EQ(tokens(kClaude), 131);
    EXPECT_FALSE(store.messages().contains(kClaude));
}

TEST_F(LocalUsageStoreTest, ANewFolderStartsFromAnEmptyLedger)
{
    auto& store = makeStore();
    std::vector<std::pair<LocalUsageTool, std::string>> dropped;
    QObject::connect(&store, &LocalUsageStore::ledgerDropped,
        [&](LocalUsageTool tool, const std::string& why) { dropped.emplace_back(tool, why); });
    store.grantFolder(kClaude, claudeFolder);
    ASSERT_TRUE(scansDone());
    EXPECT_TRUE(dropped.empty()) << "the first grant had no ledger to drop";
    const auto other = home / "work" / "claude-logs";
    append(other / "b.jsonl", line(claudeLine("2023-11-14T20:00:00Z", "x", "y", claudeUsage(7, 0, 0, 0))));
    store.grantFolder(kClaude, other);
    EXPECT_FALSE(store.ledgers().contains(kClaude)) << "the old ledger goes at once";
    EXPECT_EQ(dropped, (decltype(dropped) { { kClaude, "grantChanged" } })) << "and says why";
    ASSERT_TRUE(scansDone());
    EXPECT_EQ(tokens(kClaude), 7);

    // An empty log folder gives a ledger without buckets, which reads as no data.
    const auto empty = home / "empty";
    fs::create_directories(empty);
    store.grantFolder(kClaude, empty);
    ASSERT_TRUE(scansDone());
    ASSERT_TRUE(store.ledgers().contains(kClaude));
    EXPECT_TRUE(store.ledgers().at(kClaude)->scannedAt);
    EXPECT_EQ(store.ledger(kClaude), nullptr);
}

TEST_F(LocalUsageStoreTest, TheWorkerThatProducesALedgerBuildsTheIndexPublishedWithIt)
{
    // Each published index must be the one a worker built, and no build may run on this thread.
    const auto expectBuiltOnAWorker = [&](const char* step) {
        std::lock_guard lock(buildsMutex);
        ASSERT_FALSE(builds.empty()) << step;
        EXPECT_NE(builds.back().thread, std::this_thread::get_id()) << step;
        EXPECT_EQ(published(kClaude), builds.back().index) << step;
    };
    auto& store = makeStore();
    store.grantFolder(kClaude, claudeFolder);
    ASSERT_TRUE(scansDone());
    expectBuiltOnAWorker("scan");

    makeStore();
    ASSERT_TRUE(loaded());
    expectBuiltOnAWorker("launch from the cache");
    EXPECT_EQ(tokens(kClaude), 130);
    std::lock_guard lock(buildsMutex);
    EXPECT_EQ(builds.size(), 2u);
}

TEST_F(LocalUsageStoreTest, AScanAskedForDuringTheCacheLoadFollowsItAndStopReadingDropsTheLoad)
{
    makeStore().grantFolder(kClaude, claudeFolder);
    ASSERT_TRUE(scansDone());

    indexGate.close();
    auto& restarted = makeStore();
    indexGate.awaitArrivals(2); // the load waits in its index build
    EXPECT_TRUE(restarted.loading().contains(kClaude));
    EXPECT_EQ(tokens(kClaude), -1) << "nothing is shown before the load ends";
    restarted.refresh(0);
    EXPECT_TRUE(restarted.scanning().empty()) << "a scan would start from nothing";
    indexGate.open();
    ASSERT_TRUE(loaded());
    EXPECT_TRUE(restarted.scanning().contains(kClaude)) << "the refresh follows the load";
    ASSERT_TRUE(scansDone());
    EXPECT_EQ(scans, 2);
    EXPECT_EQ(tokens(kClaude), 130);
    restarted.flushWrites();

    indexGate.close();
    auto& third = makeStore();
    indexGate.awaitArrivals(4);
    third.stopReading(kClaude);
    EXPECT_TRUE(third.loading().empty());
    indexGate.open();
    ASSERT_TRUE(pumpUntil([&] { return workers.active() == 0; }));
    drainEvents();
    third.flushWrites();
    EXPECT_TRUE(third.ledgers().empty());
    EXPECT_EQ(tokens(kClaude), -1);
    EXPECT_FALSE(fs::exists(LocalUsageStore::cacheURL(kClaude)));
    EXPECT_EQ(scans, 2);
}

// The writer is held in freeing the ledger a scan replaced when the next scan hands it a ledger:
// the sleep signal must not return before that ledger is on disk.
TEST_F(LocalUsageStoreTest, ALedgerHandedToTheWriterBeforeTheSleepSignalIsOnDiskWhenItReturns)
{
    const auto cachedTokens = [] {
        std::ifstream in(LocalUsageStore::cacheURL(kClaude));
        return ledgerFromJson(nlohmann::json::parse(in)).totalTokens(dateFromUnixSeconds(0));
    };
    auto& store = makeStore();
    store.grantFolder(kClaude, claudeFolder);
    ASSERT_TRUE(scansDone());
    ASSERT_EQ(cachedTokens(), 130);

    releaseGate->close();
    store.scan(kClaude);
    ASSERT_TRUE(scansDone());
    releaseGate->awaitArrivals(1); // the writer frees the first scan's index, and waits
    append(claudeFolder / "app" / "s1.jsonl",
        line(claudeLine("2023-11-14T22:00:00Z", "m3", "r3", claudeUsage(1, 0, 0, 0))));
    indexGate.close();
    store.scan(kClaude);
    indexGate.awaitArrivals(3); // this scan's ledger is queued behind the held writer
    indexGate.open();
    EXPECT_EQ(cachedTokens(), 130);

    // The writer goes on well after the signal began, from another thread; the signal must wait.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        releaseGate->open();
    });
    emit sleep.willSleep();
    EXPECT_EQ(cachedTokens(), 131) << "the sleep signal returned before the ledger was on disk";
    releaser.join();
    ASSERT_TRUE(scansDone());
    EXPECT_EQ(tokens(kClaude), 131);
}

} // namespace
} // namespace tallyvane
