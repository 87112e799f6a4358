#include <QCoreApplication>
#include <QElapsedTimer>

#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "MeterCore/StoredFile.h"
#include "ModelsCore/QuotaAnalysis.h"
#include "Tallyvane/Models/tests/UsageStoreFixture.h"

namespace tallyvane {
namespace {

using Json = nlohmann::json;

TEST_F(UsageStoreTest, NewFetchBecomesRowsAndOneHistoryEntryOnce)
{
    auto& usage = store();
    int changes = 0;
    int rowChanges = 0;
    QObject::connect(&usage, &UsageStore::changed, [&] { ++changes; });
    QObject::connect(&usage, &UsageStore::detailedChanged, [&] { ++rowChanges; });
    publish("codex", reading({ window("5 hours", 40), window("7 days", 70) }, 3'600));

    ASSERT_EQ(usage.detailed().size(), 2u);
    for (const auto& row : usage.detailed()) {
        EXPECT_EQ(row.provider, "Codex");
        EXPECT_EQ(row.fetchedAt, now());
        EXPECT_EQ(row.observedAt, ago(3'600));
        EXPECT_TRUE(row.confirmed);
    }
    ASSERT_EQ(usage.history().size(), 1u);
    const auto& entry = usage.history().front();
    EXPECT_EQ(entry.provider, ProviderKind::codex);
    EXPECT_EQ(entry.capturedAt, ago(3'600));
    EXPECT_EQ(entry.primaryUsedPercent, 40);
    EXPECT_EQ(entry.primaryRemainingPercent, 60);
    EXPECT_EQ(entry.secondaryUsedPercent, 70);
    EXPECT_EQ(entry.secondaryRemainingPercent, 30);
    EXPECT_EQ(entry.sourceLabel, "Tallyvane owned session");
    EXPECT_EQ(entry.id.size(), 36u);
    EXPECT_EQ(readFile(UsageStore::kRowsFile).get<std::vector<QuotaObservation>>(), asVector(usage.detailed()));
    const auto history = readFile(UsageStore::kHistoryFile);
    EXPECT_EQ(history.get<std::vector<UsageHistoryEntry>>(), asVector(usage.history()));
    EXPECT_EQ(rowChanges, 1);

    // The same dictionary again: nothing new, the rows file is left alone, the history rewritten.
    std::filesystem::remove(file(UsageStore::kRowsFile));
    std::filesystem::remove(file(UsageStore::kHistoryFile));
    changes = 0;
    usage.record(model().state().modelReadings);
    usage.flushWrites();
    EXPECT_EQ(usage.detailed().size(), 2u);
    EXPECT_EQ(usage.history().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(file(UsageStore::kRowsFile)));
    EXPECT_EQ(readFile(UsageStore::kHistoryFile), history);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(rowChanges, 1);
}

TEST_F(UsageStoreTest, OutOfRangeRowIsDroppedAndItsFetchCountsAsNewAgain)
{
    auto& usage = store();
    publish("codex", reading({ window("5 hours", 130) }));
    EXPECT_TRUE(usage.detailed().empty());
    ASSERT_EQ(usage.history().size(), 1u);
    EXPECT_EQ(usage.history().front().primaryUsedPercent, 130);
    EXPECT_EQ(usage.history().front().primaryRemainingPercent, 0) << "no share below none is stored";
    EXPECT_FALSE(usage.history().front().secondaryUsedPercent);
    EXPECT_EQ(readFile(UsageStore::kRowsFile), Json::array());

    std::filesystem::remove(file(UsageStore::kRowsFile));
    usage.record(model().state().modelReadings);
    EXPECT_EQ(readFile(UsageStore::kRowsFile), Json::array());
    EXPECT_EQ(usage.history().size(), 1u);
}

TEST_F(UsageStoreTest, WhichReadingsGetAHistoryEntry)
{
    model(); // the model registers its own accounts when it is made
    ModelKind::setClaudeAccounts({ { "work", "work laptop", std::nullopt } });
    struct Case {
        const char* name;
        std::string kind;
        ModelReading reading;
        bool entry;
    };
    const auto both = std::vector { window("5 hours", 10), window("1 week", 20) };
    const auto named = std::vector { window("5-hour", 10), window("Weekly", 20) };
    const std::vector<Case> cases {
        { "unconfirmed", "codex", reading(both, 60, false), false },
        { "without observation", "claude", { both, std::nullopt, now(), true }, false },
        { "observed eight days ago", "gemini", reading(both, 8 * 86'400), false },
        { "further Claude account", "claude.work", reading(both), false },
        { "exact short titles", "claude", reading(named), true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_store.reset();
        std::filesystem::remove_all(cache());
        ModelReadings readings { { c.kind, c.reading } };
        auto& usage = store();
        usage.record(readings);
        EXPECT_EQ(usage.detailed().size(), 2u); // rows are recorded whatever the reading
        ASSERT_EQ(usage.history().size(), c.entry ? 1u : 0u);
        if (c.kind == "claude.work") {
            EXPECT_EQ(usage.detailed().front().provider, "Claude \u00b7 Work Laptop");
        }
        if (c.entry) {
            const auto& entry = usage.history().front();
            EXPECT_FALSE(entry.primaryUsedPercent || entry.primaryRemainingPercent || entry.secondaryUsedPercent
                || entry.secondaryRemainingPercent);
        }
    }
}

TEST_F(UsageStoreTest, TwoKindsReadAtTheSameInstantAreBothRecorded)
{
    publish("codex", reading({ window("7 days", 10) }));
    publish("claude", reading({ window("7 days", 20) }));
    ASSERT_EQ(store().detailed().size(), 2u);
    EXPECT_EQ(store().detailed()[0].provider, "Codex");
    EXPECT_EQ(store().detailed()[1].provider, "Claude");
}

class LegacyHistoryTest : public UsageStoreTest, public ::testing::WithParamInterface<bool> { };

TEST_P(LegacyHistoryTest, MissingOrBrokenRowsFileConvertsTheHistory)
{
    const bool broken = GetParam();
    const auto entry = [&](double age, double primary, double secondary) {
        UsageHistoryEntry e { "00000000-0000-4000-8000-000000000000", ProviderKind::claude, ago(age), primary,
            100 - primary, secondary, 100 - secondary, "Tallyvane owned session" };
        return e;
    };
    const std::vector history { entry(7'200, 11, 21), entry(3'600, 12, 22) };
    writeFile(UsageStore::kHistoryFile, history);
    if (broken) {
        Json row = QuotaObservation { "Codex", "7 days", 5, now(), now(), std::nullopt, std::nullopt, true };
        row.erase("used");
        writeFile(UsageStore::kRowsFile, Json::array({ row }));
    }
    auto& usage = store();
    ASSERT_EQ(usage.detailed().size(), 4u);
    const std::vector<std::pair<std::string, double>> expected { { "5-hour", 11 }, { "Weekly", 21 }, { "5-hour", 12 },
        { "Weekly", 22 } };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& row = usage.detailed()[i];
        EXPECT_EQ(row.provider, "Claude");
        EXPECT_EQ(row.window, expected[i].first);
        EXPECT_EQ(row.used, expected[i].second);
        EXPECT_EQ(row.resetText, "Legacy history \u00b7 reset not stored");
        EXPECT_EQ(row.fetchedAt, history[i / 2].capturedAt);
        EXPECT_TRUE(row.confirmed);
    }
    usage.flushWrites();
    // Only the next new fetch writes the rows, the converted ones with it; a broken file was set
    // aside rather than overwritten.
    EXPECT_FALSE(std::filesystem::exists(file(UsageStore::kRowsFile)));
    publish("codex", reading({ window("7 days", 30) }));
    EXPECT_EQ(readFile(UsageStore::kRowsFile).size(), 5u);
}

INSTANTIATE_TEST_SUITE_P(RowsFile, LegacyHistoryTest, ::testing::Bool());

TEST_F(UsageStoreTest, HistoryKeepsSevenDaysAndAtMostTwelveThousandEntries)
{
    std::vector<UsageHistoryEntry> full;
    for (int i = 0; i < 12'001; ++i)
        full.push_back({ fmt::format("{:08}-0000-4000-8000-000000000000", i), ProviderKind::codex, ago(500'000 - i),
            1.0, 99.0, std::nullopt, std::nullopt, "Tallyvane owned session" });

    // Entries all older than seven days are loaded, then pruned by the first call.
    std::vector<UsageHistoryEntry> old(full.begin(), full.begin() + 3);
    for (auto& e : old)
        e.capturedAt = ago(8 * 86'400);
    writeFile(UsageStore::kHistoryFile, old);
    EXPECT_TRUE(store().history().empty());
    EXPECT_EQ(readFile(UsageStore::kHistoryFile), Json::array());

    // Old entries among newer ones go too, the others keep their order.
    m_store.reset();
    std::vector mixed(full.end() - 3, full.end());
    mixed[1].capturedAt = ago(8 * 86'400);
    writeFile(UsageStore::kHistoryFile, mixed);
    ASSERT_EQ(store().history().size(), 2u);
    EXPECT_EQ(store().history()[0].id, mixed[0].id);
    EXPECT_EQ(store().history()[1].id, mixed[2].id);

    // 12,001 recent entries: the first goes.
    m_store.reset();
    full[1].capturedAt = full[0].capturedAt; // a stored history may repeat an observation
    writeFile(UsageStore::kHistoryFile, full);
    ASSERT_EQ(store().history().size(), 12'000u);
    EXPECT_EQ(store().history().front().id, full[1].id);
    EXPECT_EQ(readFile(UsageStore::kHistoryFile).size(), 12'000u);
    // The observation of the dropped entry is still known through the kept one.
    publish("codex", { { window("7 days", 1) }, full[0].capturedAt, now(), true });
    EXPECT_EQ(store().history().size(), 12'000u);
    EXPECT_EQ(store().history().front().id, full[1].id);
}

TEST_F(UsageStoreTest, FollowsTheCentralModel)
{
    auto& usage = store();
    int changes = 0;
    QObject::connect(&usage, &UsageStore::changed, [&] { ++changes; });
    model().setModelMessage("codex", "Updated automatically");
    EXPECT_EQ(changes, 1);
    // The traffic loops' passes every few seconds are the bandwidth meter's.
    model().publishProcesses({ ProcessTraffic::unattributed() }, "Updates every 3 seconds");
    model().publishProcessMessage("Updates every 2 seconds");
    EXPECT_EQ(changes, 1);
    publish("gemini", reading({ window("7 days", 5) }));
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(usage.detailed().size(), 1u);
    const auto version = usage.rowsVersion();
    model().setModelMessage("codex", "again");
    EXPECT_EQ(usage.rowsVersion(), version);
}

TEST_F(UsageStoreTest, StoredRowsPassThroughRecentRowsAtStart)
{
    const std::vector<QuotaObservation> rows {
        { "Codex", "7 days", 10, std::nullopt, ago(31 * 86'400), std::nullopt, std::nullopt, true },
        { "Codex", "7 days", 20, std::nullopt, ago(60), std::nullopt, std::nullopt, true },
        { "Codex", "7 days", 30, std::nullopt, ago(60), std::nullopt, std::nullopt, true },
        // Over 100: no allowance reading, skipped (a negative one makes the file undecodable).
        { "Codex", "5 hours", 150, std::nullopt, ago(30), std::nullopt, std::nullopt, true },
    };
    writeFile(UsageStore::kRowsFile, rows);
    ASSERT_EQ(store().detailed().size(), 1u);
    EXPECT_EQ(store().detailed().front().used, 20);
    // The kept fetch is known: delivering it again adds nothing.
    publish("codex", { { window("7 days", 99) }, ago(60), ago(60), true });
    EXPECT_EQ(store().detailed().size(), 1u);
}

// The files are read on a worker: the main thread only takes in what it read.
TEST_F(UsageStoreTest, FilesAreReadOffTheMainThread)
{
    const std::vector<UsageHistoryEntry> stored {
        { "6F9619FF-8B86-D011-B42D-00C04FC964FF", ProviderKind::codex, ago(600), 30, 70, 50, 50, "Earlier run" },
    };
    writeFile(UsageStore::kHistoryFile, stored);
    std::filesystem::create_directories(cache());
    std::ofstream(file(UsageStore::kRowsFile)) << "[{";
    std::mutex mutex;
    std::optional<std::thread::id> readOn;
    StoredFile::setNoticeSink([&](const StoredFile::Notice& notice) {
        std::lock_guard lock(mutex);
        if (notice.file == UsageStore::kRowsFile)
            readOn = std::this_thread::get_id();
    });
    const auto said = [&] {
        std::lock_guard lock(mutex);
        return readOn.has_value();
    };

    auto& usage = store();
    QElapsedTimer waited;
    waited.start();
    while (!said() && waited.elapsed() < 10'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    StoredFile::setNoticeSink({});
    ASSERT_TRUE(readOn) << "the undecodable rows file was not set aside";
    EXPECT_NE(*readOn, std::this_thread::get_id());
    EXPECT_EQ(asVector(usage.history()), stored);
}

// A reading recorded while the files still load is recorded after what they hold, and both are
// written, however the load is taken in: by the recording itself, by a reader before it, by the
// load's own delivery, or (for the reading the model held at the store's start) by the store's end.
enum class LoadTakenIn { byTheRecording, byAReader, byItsDelivery, byTheEnd };

class UsageStoreLoadTest : public UsageStoreTest, public testing::WithParamInterface<LoadTakenIn> { };

TEST_P(UsageStoreLoadTest, AReadingRecordedWhileTheFilesLoadIsKeptWithThem)
{
    const QuotaObservation storedRow { "Codex", "7 days", 20, std::nullopt, ago(7'200), std::nullopt, std::nullopt,
        true };
    const UsageHistoryEntry storedEntry { "6F9619FF-8B86-D011-B42D-00C04FC964FF", ProviderKind::codex, ago(7'200), 30,
        70, 20, 80, "Earlier run" };
    writeFile(UsageStore::kRowsFile, std::vector { storedRow });
    writeFile(UsageStore::kHistoryFile, std::vector { storedEntry });
    const auto publishGemini = [this] { publish("gemini", reading({ window("7 days", 5) }, 60)); };

    if (GetParam() == LoadTakenIn::byTheEnd)
        publishGemini();
    auto& usage = store();
    if (GetParam() == LoadTakenIn::byAReader) {
        EXPECT_EQ(usage.detailed().size(), 1u);
    }
    if (GetParam() == LoadTakenIn::byItsDelivery) {
        QElapsedTimer waited;
        waited.start();
        while (!usage.loaded() && waited.elapsed() < 10'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_TRUE(usage.loaded());
    }
    if (GetParam() == LoadTakenIn::byTheEnd) {
        m_store.reset();
    } else {
        publishGemini();
        usage.flushWrites();
    }

    const auto rows = nlohmann::json::parse(std::ifstream(file(UsageStore::kRowsFile)));
    ASSERT_EQ(rows.size(), 2u) << rows;
    EXPECT_EQ(rows[0].get<QuotaObservation>(), storedRow);
    EXPECT_EQ(rows[1].at("provider"), "Gemini");
    const auto history = nlohmann::json::parse(std::ifstream(file(UsageStore::kHistoryFile)));
    ASSERT_EQ(history.size(), 2u) << history;
    EXPECT_EQ(history[0].get<UsageHistoryEntry>(), storedEntry);
    EXPECT_EQ(history[1].get<UsageHistoryEntry>().provider, ProviderKind::gemini);
    if (m_store) {
        EXPECT_EQ(asVector(usage.detailed()), rows.get<std::vector<QuotaObservation>>());
        EXPECT_EQ(asVector(usage.history()), history.get<std::vector<UsageHistoryEntry>>());
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, UsageStoreLoadTest,
    testing::Values(
        LoadTakenIn::byTheRecording, LoadTakenIn::byAReader, LoadTakenIn::byItsDelivery, LoadTakenIn::byTheEnd));

} // namespace
} // namespace tallyvane
