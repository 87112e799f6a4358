// Every store of the program over its real files in a temporary home: what it saves loads back into
// a new store, every kind of bad file is set aside or left alone (and said once) while the other
// files keep their records, and each store's files are on disk when the sleep signal returns.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "BandwidthCore/ActivityBucket.h"
#include "BandwidthCore/BandwidthEvent.h"
#include "BandwidthCore/SpeedTestResult.h"
#include "BandwidthCore/TrafficArchive.h"
#include "BandwidthCore/TrafficHistory.h"
#include "MeterCore/DateJson.h"
#include "MeterCore/GaugeArchive.h"
#include "MeterCore/InternetCheck.h"
#include "MeterCore/ProcessUsageArchive.h"
#include "MeterCore/StoredBounds.h"
#include "MeterCore/StoredFile.h"
#include "MeterCore/tests/support/StoredFileCases.h"
#include "ModelsCore/QuotaObservation.h"
#include "ModelsCore/UsageRecords.h"
#include "Platform/Qt/SleepNotifier.h"
#include "Tallyvane/Bandwidth/BandwidthModel.h"
#include "Tallyvane/Bandwidth/tests/StoreFixture.h"
#include "Tallyvane/Model/LoopWorkers.h"
#include "Tallyvane/Model/WeatherCache.h"
#include "Tallyvane/Model/tests/ModelFixture.h"
#include "Tallyvane/Models/UsageStore.h"
#include "Tallyvane/System/InternetCheckHistory.h"
#include "Tallyvane/System/ProcessMonitor.h"
#include "Tallyvane/System/SystemMonitor.h"

using namespace tallyvane;
namespace fs = std::filesystem;
using StoredFileCases::Outcome;

namespace {

class StoredFilesTest : public ModelFixture {
protected:
    struct Stores {
        std::unique_ptr<SystemMonitor> system;
        std::unique_ptr<BandwidthModel> bandwidth;
        std::unique_ptr<UsageStore> usage;
    };

    // One stored file of the cache folder: its limit, a document with one record the store loads,
    // and how many records the open stores hold of it (none where the store shows no count).
    struct File {
        const char* name;
        std::size_t limit;
        std::function<std::string(Date)> good;
        std::function<std::optional<std::size_t>(StoredFilesTest&)> records;
    };

    void SetUp() override
    {
        ModelFixture::SetUp();
        StoredFile::setNoticeSink([this](const StoredFile::Notice& notice) { keep(notice); });
    }
    void TearDown() override
    {
        closeStores();
        StoredFile::setNoticeSink({});
        ModelFixture::TearDown();
    }

    // The program's stores in the order the program makes them, each loading its files.
    void openStores()
    {
        fs::create_directories(cache());
        m_stores.system = std::make_unique<SystemMonitor>(
            SystemMonitor::Services { *m_defaults, m_clock, m_workers, cache(), {}, {}, {}, 1 });
        m_modelSleep = &m_sleep;
        m_machine = m_stores.system.get();
        model();
        m_stores.bandwidth = std::make_unique<BandwidthModel>(*m_model,
            BandwidthModelServices { .clock = m_clock,
                .readConnections = [] { return std::vector<NetworkIdentity::Connection> {}; },
                .sleep = &m_sleep,
                .http = unreachableClient() });
        m_stores.bandwidth->finishLoading();
        m_stores.usage = std::make_unique<UsageStore>(UsageStore::Services {
            .model = *m_model, .defaults = *m_defaults, .events = m_events, .clock = m_clock, .sleep = &m_sleep });
    }
    // As the program ends: the model stops every collector and flushes, then the stores go.
    void closeStores()
    {
        if (m_model)
            m_model->terminate();
        m_stores.usage.reset();
        m_stores.bandwidth.reset();
        m_model.reset();
        m_stores.system.reset();
        drainEvents();
    }

    static std::vector<File> files()
    {
        const auto dump = [](const auto& value) { return nlohmann::json(value).dump(); };
        return {
            { "traffic.json", AppModel::kMaxTrafficFileBytes,
                [dump](Date now) {
                    TrafficHistory history(now - Seconds(600));
                    history.append({ now - Seconds(60), 10, 5, 600, 300 });
                    return dump(history);
                },
                [](StoredFilesTest& test) { return test.m_model->state().history.samples().size(); } },
            { "models.json", AppModel::kMaxModelsFileBytes,
                [dump](Date now) {
                    return dump(ModelReadings {
                        { "codex", { { { "5 hours", 40, now + Seconds(3600), {} } }, now, now, true } } });
                },
                [](StoredFilesTest& test) { return test.m_model->state().modelReadings.size(); } },
            { "app-ui-history.json", BandwidthModel::kMaxCacheFileBytes,
                [dump](Date now) {
                    return dump(std::vector<ActivityBucket> {
                        { dateFromUnixSeconds(std::floor(unixSeconds(now) / 60) * 60 - 60), "7:curl", "curl", 7, 900,
                            100 } });
                },
                [](StoredFilesTest& test) { return test.m_stores.bandwidth->buckets().size(); } },
            { "speed-ui-history.json", BandwidthModel::kMaxCacheFileBytes,
                [dump](Date now) {
                    return dump(std::vector<SpeedTestResult> { { "0B7A5C1E-9B43-4C54-8F4A-3E6D1A2B3C4D",
                        now - Seconds(60), 90, 20, 12, 1, 0.5, "tool (eth0)", "ISP", std::nullopt } });
                },
                [](StoredFilesTest& test) { return test.m_stores.bandwidth->speedTests().size(); } },
            { "aggregate-ui-history.json", BandwidthModel::kMaxCacheFileBytes,
                [dump](Date now) {
                    TrafficArchive archive;
                    archive.record({ now - Seconds(120), 10, 5, 600, 300 });
                    return dump(archive);
                },
                [](StoredFilesTest& test) { return test.m_stores.bandwidth->archive().buckets().size(); } },
            { "network-events.json", BandwidthModel::kMaxCacheFileBytes,
                [dump](Date now) {
                    return dump(std::vector<BandwidthEvent> { { now - Seconds(60), "Wake", "seeded" } });
                },
                [](StoredFilesTest& test) { return test.m_stores.bandwidth->events().size(); } },
            { "system-gauges.json", SystemMonitor::kMaxArchiveBytes,
                [](Date now) {
                    GaugeArchive archive;
                    archive.record(
                        { { "cpu.total", 12.5 }, { "memory.swap", 2e9 }, { "wifi.rssi", -60 } }, now - Seconds(60));
                    return archive.encode();
                },
                [](StoredFilesTest& test) { return test.m_stores.system->archive().buckets.size(); } },
            { "process-usage.json", ProcessMonitor::kMaxArchiveBytes,
                [dump](Date now) {
                    ProcessUsageArchive archive;
                    const double start = std::floor(unixSeconds(now) / 600) * 600 - 600;
                    archive.buckets.push_back(
                        { dateFromUnixSeconds(start), { { "curl", { 20, 1e6, 2, 15, 0 } } }, { 1, 0, 2, 1, 0 } });
                    return dump(archive);
                },
                [](StoredFilesTest& test) { return test.m_stores.system->processes().archive().buckets.size(); } },
            { "internet-checks.json", InternetCheckHistory::kMaxFileBytes,
                [dump](Date now) {
                    return dump(std::vector<InternetCheck> { { now - Seconds(60), 12, true } });
                },
                [](StoredFilesTest& test) { return test.m_stores.system->internetChecks().size(); } },
            { "model-observations.json", UsageStore::kMaxRowsFileBytes,
                [dump](Date now) {
                    return dump(std::vector<QuotaObservation> { { "claude", "Weekly", 30, now - Seconds(90),
                        now - Seconds(60), now + Seconds(3600), {}, true } });
                },
                [](StoredFilesTest& test) { return test.m_stores.usage->detailed().size(); } },
            { "model-ui-history.json", UsageStore::kMaxHistoryFileBytes,
                [dump](Date now) {
                    UsageHistoryEntry entry;
                    entry.id = "1C6F3E2A-5D4B-4A39-9E8F-7A6B5C4D3E2F";
                    entry.provider = ProviderKind::claude;
                    entry.capturedAt = now - Seconds(60);
                    entry.primaryUsedPercent = 30;
                    entry.primaryRemainingPercent = 70;
                    entry.secondaryUsedPercent = 10;
                    entry.secondaryRemainingPercent = 90;
                    entry.sourceLabel = "oauth";
                    return dump(std::vector<UsageHistoryEntry> { entry });
                },
                [](StoredFilesTest& test) { return test.m_stores.usage->history().size(); } },
            { "forecast.json", AppModel::kMaxForecastFileBytes, [dump](Date) { return dump(WeatherCache {}); },
                [](StoredFilesTest&) { return std::optional<std::size_t>(); } },
            { "http-weather.json", WeatherClient::kMaxCacheFileBytes, [](Date) { return std::string("{}"); },
                [](StoredFilesTest&) { return std::optional<std::size_t>(); } },
        };
    }

    // Each file as its writer may leave it at the extremes: every total at the largest its kind may
    // be, resets at the last second of the year 9999, and dates within the stores' retention.
    static std::map<std::string, std::string> extremes(Date now)
    {
        using StoredBounds::maximumOf;
        using StoredBounds::Total;
        const auto dump = [](const auto& value) { return nlohmann::json(value).dump(); };
        const double bytes = maximumOf(Total::bytes);
        const double percent = maximumOf(Total::percent);
        const double duration = maximumOf(Total::duration);
        const Date latest = dateFromUnixSeconds(StoredBounds::kLatestUnixSeconds - 1);
        std::map<std::string, std::string> documents;
        TrafficHistory history(now - Seconds(600));
        history.append({ now - Seconds(60), bytes, bytes, bytes, bytes });
        documents["traffic.json"] = dump(history);
        documents["models.json"]
            = dump(ModelReadings { { "codex", { { { "5 hours", percent, latest, {} } }, now, now, true } } });
        documents["app-ui-history.json"]
            = dump(std::vector<ActivityBucket> { { dateFromUnixSeconds(std::floor(unixSeconds(now) / 60) * 60 - 60),
                "7:curl", "curl", 7, std::int64_t(bytes), std::int64_t(bytes) } });
        documents["speed-ui-history.json"]
            = dump(std::vector<SpeedTestResult> { { "0B7A5C1E-9B43-4C54-8F4A-3E6D1A2B3C4D", now - Seconds(60), bytes,
                bytes, duration, duration, percent, "tool (eth0)", "ISP", std::nullopt } });
        TrafficArchive archive;
        archive.record({ now - Seconds(120), bytes, bytes, bytes, bytes });
        documents["aggregate-ui-history.json"] = dump(archive);
        documents["network-events.json"]
            = dump(std::vector<BandwidthEvent> { { now - Seconds(60), "Wake", "seeded" } });
        GaugeArchive gauges;
        const double mostMemory = StoredBounds::maximumGaugeMagnitude("memory.swap");
        gauges.record(
            { { "memory.swap", mostMemory }, { "wifi.rssi", -StoredBounds::kMaxGaugeMagnitude } }, now - Seconds(120));
        gauges.record(
            { { "memory.swap", mostMemory }, { "wifi.rssi", -StoredBounds::kMaxGaugeMagnitude } }, now - Seconds(119));
        documents["system-gauges.json"] = gauges.encode();
        ProcessUsageArchive processes;
        processes.buckets.push_back({ dateFromUnixSeconds(std::floor(unixSeconds(now) / 600) * 600 - 600),
            { { "curl", { 2 * percent, 2 * bytes, 2, percent, 0 } } }, { percent, 0, 1, percent, 0 } });
        documents["process-usage.json"] = dump(processes);
        documents["internet-checks.json"] = dump(std::vector<InternetCheck> { { now - Seconds(60), duration, true } });
        documents["model-observations.json"] = dump(std::vector<QuotaObservation> {
            { "claude", "Weekly", 100, now - Seconds(90), now - Seconds(60), latest, {}, true } });
        UsageHistoryEntry entry;
        entry.id = "1C6F3E2A-5D4B-4A39-9E8F-7A6B5C4D3E2F";
        entry.provider = ProviderKind::claude;
        entry.capturedAt = now - Seconds(60);
        entry.primaryUsedPercent = entry.primaryRemainingPercent = entry.secondaryUsedPercent
            = entry.secondaryRemainingPercent = percent;
        entry.sourceLabel = "oauth";
        documents["model-ui-history.json"] = dump(std::vector<UsageHistoryEntry> { entry });
        return documents;
    }

    void seedEveryFile()
    {
        fs::create_directories(cache());
        for (const auto& file : files())
            StoredFileCases::writeText(cache() / file.name, file.good(m_clock.now()));
    }

    std::vector<std::string> noticeFiles() const
    {
        std::vector<std::string> named;
        for (const auto& notice : m_notices)
            named.push_back(notice.file);
        return named;
    }

    SleepNotifier m_sleep;
    LoopWorkers m_workers;
    Stores m_stores;
    // Notices come from the stores' loading threads as well as the main thread.
    void keep(const StoredFile::Notice& notice)
    {
        std::lock_guard lock(m_noticesMutex);
        m_notices.push_back(notice);
    }
    std::mutex m_noticesMutex;
    std::vector<StoredFile::Notice> m_notices;
};

TEST_F(StoredFilesTest, EveryStoreReloadsWhatItSavedIntoANewStore)
{
    seedEveryFile();
    openStores();
    for (const auto& file : files())
        if (const auto count = file.records(*this)) {
            EXPECT_GE(*count, 1U) << file.name << " as seeded";
        }
    closeStores();
    // What the first stores wrote at their end is what the second ones load.
    for (const auto& file : files())
        ASSERT_EQ(StoredFileCases::outcome(cache() / file.name), Outcome::inPlace) << file.name;
    openStores();
    for (const auto& file : files())
        if (const auto count = file.records(*this)) {
            EXPECT_GE(*count, 1U) << file.name << " after a save and a new start";
        }
    EXPECT_TRUE(m_notices.empty()) << ::testing::PrintToString(noticeFiles());
}

// What a writer may leave at the extremes loads, is written back and loads again, in every store;
// the files without numbers of their own (the weather caches) are seeded as usual.
TEST_F(StoredFilesTest, EveryStoreReloadsItsRecordsAtTheBounds)
{
    seedEveryFile();
    const auto documents = extremes(m_clock.now());
    for (const auto& [name, document] : documents)
        StoredFileCases::writeText(cache() / name, document);
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        openStores();
        for (const auto& file : files())
            if (const auto count = file.records(*this)) {
                EXPECT_GE(*count, 1U) << file.name;
            }
        closeStores();
        for (const auto& file : files()) {
            EXPECT_EQ(StoredFileCases::outcome(cache() / file.name), Outcome::inPlace) << file.name;
            EXPECT_TRUE(StoredFileCases::setAsideCopies(cache() / file.name).empty()) << file.name;
        }
    }
    EXPECT_TRUE(m_notices.empty()) << ::testing::PrintToString(noticeFiles());
    EXPECT_EQ(documents.size() + 2, files().size()) << "every file with numbers has its extremes";
}

// One stored file at a time, so the cases of the thirteen files run side by side.
class StoredFilesBadFileTest : public StoredFilesTest, public ::testing::WithParamInterface<std::size_t> {
public:
    static std::size_t fileCount() { return files().size(); }
    static std::string fileName(const ::testing::TestParamInfo<std::size_t>& info)
    {
        std::string name = files().at(info.param).name;
        std::replace_if(
            name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        return name;
    }
};

TEST_P(StoredFilesBadFileTest, EveryKindOfBadFileIsSetAsideOrLeftAloneAndTheOtherFilesKeepTheirRecords)
{
    int cases = 0;
    {
        const auto target = files().at(GetParam());
        for (const auto& bad : StoredFileCases::all(target.limit, target.good(m_clock.now()))) {
            SCOPED_TRACE(std::string(target.name) + " as " + bad.name);
            std::error_code ignored;
            fs::remove_all(cache(), ignored);
            seedEveryFile();
            fs::remove(cache() / target.name);
            bad.make(cache() / target.name);
            const auto badBytes = StoredFileCases::readText(cache() / target.name);
            // A fresh sink: each case is said anew.
            m_notices.clear();
            StoredFile::setNoticeSink([this](const StoredFile::Notice& notice) { keep(notice); });
            ++cases;

            openStores();
            // Every other file loaded with its record.
            for (const auto& other : files()) {
                if (std::string(other.name) == target.name)
                    continue;
                if (const auto count = other.records(*this)) {
                    EXPECT_GE(*count, 1U) << other.name;
                }
            }
            closeStores();

            const auto outcome = StoredFileCases::outcome(cache() / target.name);
            const bool readableAsRoot = bad.loadsAsRoot && ::geteuid() == 0;
            if (readableAsRoot) {
                EXPECT_EQ(outcome, Outcome::inPlace);
            } else if (bad.expected == Outcome::setAside) {
                // Set aside with its bytes; the store then wrote its fresh file in its place or not.
                const auto copies = StoredFileCases::setAsideCopies(cache() / target.name);
                ASSERT_EQ(copies.size(), 1U);
                EXPECT_EQ(StoredFileCases::readText(copies[0]), badBytes);
            } else {
                EXPECT_EQ(outcome, Outcome::leftAlone);
                EXPECT_TRUE(StoredFileCases::setAsideCopies(cache() / target.name).empty());
            }
            if (!readableAsRoot) {
                // Said once at load; a store that may not write its place says that once more.
                const auto named = noticeFiles();
                EXPECT_GE(std::count(named.begin(), named.end(), target.name), 1);
                EXPECT_LE(std::count(named.begin(), named.end(), target.name), 2);
            }
            // Every other file is where it was after the stores saved at their end.
            for (const auto& other : files()) {
                if (std::string(other.name) == target.name)
                    continue;
                EXPECT_EQ(StoredFileCases::outcome(cache() / other.name), Outcome::inPlace) << other.name;
                EXPECT_TRUE(StoredFileCases::setAsideCopies(cache() / other.name).empty()) << other.name;
            }
            fs::permissions(cache() / target.name, fs::perms::owner_all, ignored);
        }
    }
    EXPECT_EQ(cases, int(StoredFileCases::all(1).size()));
}

// A date of 1e30 seconds or a total of -1.7e308 is good JSON of the right shape that this program
// never wrote: the file does not decode and is set aside with its bytes, never loaded and written
// back.
TEST_P(StoredFilesBadFileTest, AFileOfAbsurdNumbersIsSetAside)
{
    const auto target = files().at(GetParam());
    const auto good = target.good(m_clock.now());
    if (StoredFileCases::withEveryNumber(good, 1e30) == good)
        GTEST_SKIP() << "the seeded document holds no number";
    for (const double absurd : { 1e30, -1.7e308 }) {
        SCOPED_TRACE(std::string(target.name) + " of " + std::to_string(absurd));
        std::error_code ignored;
        fs::remove_all(cache(), ignored);
        seedEveryFile();
        const auto bytes = StoredFileCases::withEveryNumber(good, absurd);
        StoredFileCases::writeText(cache() / target.name, bytes);
        openStores();
        closeStores();
        const auto copies = StoredFileCases::setAsideCopies(cache() / target.name);
        ASSERT_EQ(copies.size(), 1U);
        EXPECT_EQ(StoredFileCases::readText(copies[0]), bytes);
    }
}

// One number at a time: any one field of 1e30 or -1.7e308 is a record this program never wrote,
// and its file is set aside rather than loaded, shown and written back.
TEST_P(StoredFilesBadFileTest, AnAbsurdNumberInAnyOneFieldIsSetAside)
{
    const auto target = files().at(GetParam());
    const auto good = target.good(m_clock.now());
    const auto places = StoredFileCases::numberPlaces(good);
    if (places.empty())
        GTEST_SKIP() << "the seeded document holds no number";
    std::vector<std::string> taken;
    for (const auto& place : places)
        for (const double absurd : { 1e30, -1.7e308 }) {
            std::error_code ignored;
            fs::remove_all(cache(), ignored);
            seedEveryFile();
            const auto bytes = StoredFileCases::withNumberAt(good, place, absurd);
            StoredFileCases::writeText(cache() / target.name, bytes);
            openStores();
            closeStores();
            const auto copies = StoredFileCases::setAsideCopies(cache() / target.name);
            if (copies.size() != 1 || StoredFileCases::readText(copies[0]) != bytes)
                taken.push_back(place + " = " + std::to_string(absurd));
        }
    EXPECT_TRUE(taken.empty()) << target.name << " took " << ::testing::PrintToString(taken);
}

INSTANTIATE_TEST_SUITE_P(EveryFile, StoredFilesBadFileTest,
    ::testing::Range<std::size_t>(0, StoredFilesBadFileTest::fileCount()), StoredFilesBadFileTest::fileName);

// Files holding one absurd number each, as an earlier version could have left them: the first start
// sets each aside once, and the files the stores then write load at every later start.
TEST_F(StoredFilesTest, ThreeStartsOverAbsurdNumbersSetEachFileAsideOnce)
{
    const std::pair<const char*, const char*> seeded[]
        = { { "system-gauges.json", "/sums/memory.swap" }, { "aggregate-ui-history.json", "/observedSeconds" },
              { "process-usage.json", "/memorySum" }, { "speed-ui-history.json", "/downloadMbps" },
              { "internet-checks.json", "/milliseconds" }, { "model-ui-history.json", "/primaryRemainingPercent" } };
    seedEveryFile();
    for (const auto& file : files())
        for (const auto& [name, field] : seeded) {
            if (std::string(file.name) != name)
                continue;
            const auto good = file.good(m_clock.now());
            const auto places = StoredFileCases::numberPlaces(good);
            const auto place = std::find_if(
                places.begin(), places.end(), [field](const std::string& p) { return p.ends_with(field); });
            ASSERT_NE(place, places.end()) << name << field;
            StoredFileCases::writeText(cache() / name, StoredFileCases::withNumberAt(good, *place, 1e30));
        }
    const auto asideCount = [this] {
        std::size_t count = 0;
        for (const auto& entry : fs::directory_iterator(cache()))
            count += entry.path().filename().string().find(".unreadable-") != std::string::npos;
        return count;
    };
    std::vector<std::size_t> counts;
    for (int start = 0; start < 3; ++start) {
        openStores();
        closeStores();
        counts.push_back(asideCount());
    }
    std::printf("set-aside files after each of three starts: %zu, %zu, %zu\n", counts[0], counts[1], counts[2]);
    EXPECT_EQ(counts, (std::vector<std::size_t>(3, std::size(seeded))));
}

// Counts and totals past anything a real machine records: 2^60 readings of a gauge in one minute,
// half a petabyte of memory in one reading, 2^60 samples of an application in ten minutes. Each file
// is set aside at the start instead of reaching a view.
TEST_F(StoredFilesTest, CountsAndTotalsNoMachineReachesSetTheFileAside)
{
    constexpr double twoToTheSixty = 1152921504606846976.0;
    const struct {
        const char* file;
        const char* field;
        double value;
    } cases[] = { { "system-gauges.json", "/counts/memory.swap", twoToTheSixty },
        { "system-gauges.json", "/counts/cpu.total", 601 }, { "system-gauges.json", "/sums/memory.swap", 5e14 },
        { "system-gauges.json", "/sums/cpu.total", 1e9 }, { "system-gauges.json", "/seconds", 1e12 },
        { "process-usage.json", "/samples", twoToTheSixty }, { "process-usage.json", "/samples", 6001 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + c.field + " " + std::to_string(c.value));
        closeStores();
        fs::remove_all(cache());
        seedEveryFile();
        const auto all = files();
        const auto file
            = std::find_if(all.begin(), all.end(), [&](const File& f) { return std::string(f.name) == c.file; });
        const auto good = file->good(m_clock.now());
        const auto places = StoredFileCases::numberPlaces(good);
        const auto place
            = std::find_if(places.begin(), places.end(), [&](const std::string& p) { return p.ends_with(c.field); });
        ASSERT_NE(place, places.end());
        StoredFileCases::writeText(cache() / c.file, StoredFileCases::withNumberAt(good, *place, c.value));
        openStores();
        closeStores();
        EXPECT_EQ(StoredFileCases::setAsideCopies(cache() / c.file).size(), 1U);
    }
}

TEST_F(StoredFilesTest, TheSettingsFileIsSetAsideWhenItCannotBeRead)
{
    // Not the fixture's settings file: its store writes that one 400 ms after its first change,
    // which can land between making a bad file and loading it.
    const auto file = root() / "settings-under-test" / "defaults.json";
    fs::create_directories(file.parent_path());
    for (const auto& bad : StoredFileCases::all(DefaultsStore::kMaxFileBytes, R"({"k":{"string":"v"}})")) {
        SCOPED_TRACE(bad.name);
        std::error_code ignored;
        fs::remove_all(file, ignored);
        for (const auto& aside : StoredFileCases::setAsideCopies(file))
            fs::remove(aside);
        bad.make(file);
        m_notices.clear();
        StoredFile::setNoticeSink([this](const StoredFile::Notice& notice) { keep(notice); });
        DefaultsStore store(file);
        if (bad.loadsAsRoot && ::geteuid() == 0)
            continue;
        EXPECT_EQ(StoredFileCases::outcome(file), bad.expected);
        ASSERT_EQ(m_notices.size(), 1U);
        EXPECT_EQ(m_notices[0].file, "defaults.json");
        fs::permissions(file, fs::perms::owner_all, ignored);
    }
}

TEST_F(StoredFilesTest, TheBandwidthStoresFourFilesAreOnDiskWhenTheSleepSignalReturns)
{
    openStores();
    m_model->start();
    m_stores.bandwidth->flushWrites();
    for (const char* name : { BandwidthModel::kBucketsFile, BandwidthModel::kSpeedTestsFile,
             BandwidthModel::kArchiveFile, BandwidthModel::kEventsFile })
        fs::remove(cache() / name);
    emit m_sleep.willSleep();
    for (const char* name : { BandwidthModel::kBucketsFile, BandwidthModel::kSpeedTestsFile,
             BandwidthModel::kArchiveFile, BandwidthModel::kEventsFile })
        EXPECT_EQ(StoredFileCases::outcome(cache() / name), Outcome::inPlace) << name;
    // The sleep itself is the newest event.
    const auto events = StoredFile::load<std::vector<BandwidthEvent>>(
        cache() / BandwidthModel::kEventsFile, BandwidthModel::kMaxCacheFileBytes, m_clock.now());
    ASSERT_TRUE(events && !events->empty());
    EXPECT_EQ(events->back().kind, "Sleep");
}

TEST_F(StoredFilesTest, TheSystemArchivesAndInternetChecksAreOnDiskWhenTheSleepSignalReturns)
{
    openStores();
    m_model->start();
    m_stores.system->flushWrites();
    fs::remove(cache() / "system-gauges.json");
    fs::remove(cache() / "process-usage.json");
    m_stores.system->setKeepResponseHistory(true);
    m_stores.system->recordInternetCheck(true, 42);
    emit m_sleep.willSleep();
    EXPECT_EQ(StoredFileCases::outcome(cache() / "system-gauges.json"), Outcome::inPlace);
    EXPECT_EQ(StoredFileCases::outcome(cache() / "process-usage.json"), Outcome::inPlace);
    const auto checks = StoredFile::load<std::vector<InternetCheck>>(
        cache() / "internet-checks.json", InternetCheckHistory::kMaxFileBytes, m_clock.now());
    ASSERT_TRUE(checks && !checks->empty());
    EXPECT_EQ(checks->back().milliseconds, 42);
}

TEST_F(StoredFilesTest, TheModelsStoresFilesTheTrafficHistoryAndTheForecastAreOnDiskWhenTheSleepSignalReturns)
{
    openStores();
    m_model->start();
    m_stores.usage->flushWrites();
    m_model->flushWrites();
    m_model->flushForecastWrites();
    for (const char* name : { UsageStore::kRowsFile, UsageStore::kHistoryFile, "traffic.json", "forecast.json" })
        fs::remove(cache() / name);
    const Date now = m_clock.now();
    m_model->publishReading("codex", { { { "5 hours", 40, now + Seconds(3600), {} } }, now, now, true });
    m_model->saveForecast(Place { "Oslo", 59.9139, 10.7522 });
    emit m_sleep.willSleep();
    for (const char* name : { UsageStore::kRowsFile, UsageStore::kHistoryFile, "traffic.json", "forecast.json" })
        EXPECT_EQ(StoredFileCases::outcome(cache() / name), Outcome::inPlace) << name;
    const auto rows = StoredFile::load<std::vector<QuotaObservation>>(
        cache() / UsageStore::kRowsFile, UsageStore::kMaxRowsFileBytes, m_clock.now());
    ASSERT_TRUE(rows);
    EXPECT_FALSE(rows->empty());
}

// A settings change is written within a moment of its own; the sleep does not wait for that moment.
TEST_F(StoredFilesTest, TheSettingsAreOnDiskWhenTheSleepSignalReturns)
{
    openStores();
    m_model->start();
    m_defaults->flush();
    auto settings = m_model->state().settings;
    settings.bitsPerSecond = !settings.bitsPerSecond;
    m_model->setSettings(settings);
    emit m_sleep.willSleep();
    DefaultsStore reread(root() / "config" / "defaults.json");
    EXPECT_EQ(AppSettings::load(reread.data("settings.v1")).bitsPerSecond, settings.bitsPerSecond);
}

TEST_F(StoredFilesTest, AStartSweepsStaleTemporariesFromEveryFolderWrittenAtomically)
{
    const auto data = root() / "data" / "Skyloam";
    const std::vector<fs::path> stale { autostartFile().string() + ".0123456789abcdef.tmp",
        data / "models" / "claude-status" / "statusline.sh.0123456789abcdef.tmp",
        data / "models" / "codex" / "config.toml.0123456789abcdef.tmp",
        data / "previews" / "weather-page.png.0123456789abcdef.tmp",
        root() / "home" / ".claude" / "settings.json.0123456789abcdef.tmp" };
    // Other programs' files in the shared folders stay.
    const std::vector<fs::path> foreign { autostartFile().parent_path() / "other.desktop.0123456789abcdef.tmp",
        root() / "home" / ".claude" / "history.json.0123456789abcdef.tmp" };
    for (const auto& file : stale) {
        fs::create_directories(file.parent_path());
        StoredFileCases::writeText(file, "partial");
    }
    for (const auto& file : foreign)
        StoredFileCases::writeText(file, "theirs");
    ::unsetenv("CLAUDE_CONFIG_DIR");
    openStores();
    for (const auto& file : stale)
        EXPECT_FALSE(fs::exists(file)) << file;
    for (const auto& file : foreign)
        EXPECT_TRUE(fs::exists(file)) << file;
}

// Not a check of its own: the writer that bench/stored-file-trials.sh kills (SIGKILL) at random
// moments. Every file starts with a record; every store saves through its own writer once per
// round, round N leaving N in the internet checks (milliseconds) and the network events (detail);
// "saved N" is printed once every file of the round is on disk. The clock is the test's: rounds follow each other at
// once instead of the stores' save intervals. Runs only when TALLYVANE_KILL_TRIAL is set.
TEST_F(StoredFilesTest, DISABLED_WriterForKillTrials)
{
    if (!std::getenv("TALLYVANE_KILL_TRIAL"))
        GTEST_SKIP();
    m_clock.advance(Clock::system().now() - m_clock.now()); // the next real start keeps every record
    seedEveryFile();
    openStores();
    m_stores.system->setKeepResponseHistory(true);
    std::printf("home %s\n", root().c_str());
    std::fflush(stdout);
    for (int round = 1;; ++round) {
        const Date now = m_clock.now();
        m_stores.system->recordInternetCheck(true, round);
        m_stores.system->saveArchive();
        m_stores.bandwidth->recordEvent("Wake", std::to_string(round));
        m_stores.bandwidth->save();
        m_model->publishReading(
            "codex", { { { "5 hours", double(round % 100), now + Seconds(3600), {} } }, now, now, true });
        m_model->saveModelReadings();
        m_model->saveTrafficHistory();
        m_model->saveForecast(Place { "Oslo", 59.9139, 10.7522 + round * 1e-6 });
        m_stores.system->flushWrites();
        m_stores.bandwidth->flushWrites();
        m_stores.usage->flushWrites();
        m_model->flushWrites();
        m_model->flushForecastWrites();
        std::printf("saved %d\n", round);
        std::fflush(stdout);
        m_clock.advance(Seconds(1));
    }
}

} // namespace
