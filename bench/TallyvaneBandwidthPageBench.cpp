// The bandwidth page's hot paths: the per-application rows rebuilt every 5 s from the store's
// minute buckets, the 30-day volume chart painted at page size after each new content, and the
// page's work when a pass of the per-process sampler arrives.
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include "MeterCore/AppFiles.h"
#include "MeterCore/tests/support/TemporaryFolder.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Bandwidth/BandwidthModel.h"
#include "Tallyvane/Bandwidth/Page/BandwidthAnalysisView.h"
#include "Tallyvane/Model/AppEvents.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Model/ManualLoopClock.h"
#include "Tallyvane/Model/RuntimeJournal.h"

#include "Tallyvane/Bandwidth/ActivityBuckets.h"
#include "Tallyvane/Bandwidth/Page/AppActivityRowKeeper.h"
#include "Tallyvane/Bandwidth/Page/AppActivityRows.h"
#include "Tallyvane/Bandwidth/Page/TrafficContent.h"
#include "Tallyvane/Charts/ChartView.h"
#include "bench/ChartPaintLoop.h"
#include "bench/QtBenchmarkMain.h"

namespace {

using namespace tallyvane;

const Date kNow = dateFromUnixSeconds(1'765'440'000);

// 200,000 buckets over 30 days in time order, as the store keeps them: the last day in minutes,
// the days before compacted to hours, 300 processes of which a few dozen move bytes at a time.
const char* const kNames[]
    = { "firefox-esr", "Isolated Web Co", "thunderbird", "curl", "ssh", "python3", "systemd-resolve", "Safari",
          "Safari Helper", "gnome-software", "flatpak-system-", "code", "node", "Slack Helper", "Slack" };

std::vector<ActivityBucket> storeBuckets()
{
    std::vector<ActivityBucket> buckets;
    buckets.reserve(200'000);
    const Date start = kNow - Seconds(30 * 86'400.0);
    const int hours = 29 * 24;
    const int perHour = 120'000 / hours;
    for (int hour = 0; hour < hours; ++hour)
        for (int i = 0; i < perHour; ++i) {
            const int process = (hour * 7 + i * 13) % 300;
            buckets.push_back(
                { start + Seconds(hour * 3'600.0), fmt::format("{}:{}", 1'000 + process, kNames[process % 15]),
                    kNames[process % 15], 1'000 + process, 40'000 + i, 3'000 + i });
        }
    const Date lastDay = kNow - Seconds(86'400.0);
    const int perMinute = (200'000 - int(buckets.size())) / 1'440 + 1;
    for (int minute = 0; minute < 1'440 && buckets.size() < 200'000; ++minute)
        for (int i = 0; i < perMinute && buckets.size() < 200'000; ++i) {
            const int process = (minute * 3 + i * 17) % 300;
            buckets.push_back(
                { lastDay + Seconds(minute * 60.0), fmt::format("{}:{}", 1'000 + process, kNames[process % 15]),
                    kNames[process % 15], 1'000 + process, 5'000 + i, 700 + i });
        }
    return buckets;
}

void BM_RowRebuild200000Buckets(benchmark::State& state)
{
    const auto buckets = storeBuckets();
    const bool grouped = state.range(0) != 0;
    for (auto _ : state) {
        auto rows = AppActivityRows::build(buckets, true, kNow - Seconds(30 * 86'400.0), kNow, grouped, false);
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["buckets"] = double(buckets.size());
}
BENCHMARK(BM_RowRebuild200000Buckets)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The page's rebuild every 5 s over the store as it runs: five passes of 40 processes into the
// current minute between rebuilds, a new minute every 12 rebuilds and a compaction (the store's
// save) every 60, each in its share. Argument 1: a compaction before every rebuild, the worst case.
void BM_RowKeeperEveryFiveSeconds(benchmark::State& state)
{
    ActivityBuckets buckets;
    buckets.assign(storeBuckets());
    AppActivityRowKeeper keeper;
    const Date start = kNow - Seconds(30 * 86'400.0);
    Date now = kNow;
    keeper.rows(buckets, start, now, true, false);
    const bool compactEachTime = state.range(0) != 0;
    int rebuild = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++rebuild;
        for (int second = 0; second < 5; ++second) {
            now += Seconds(1.0);
            const Date minute = dateFromUnixSeconds(std::floor(unixSeconds(now) / 60) * 60);
            for (int process = 0; process < 40; ++process) {
                const int id = (rebuild * 11 + process * 7) % 300;
                buckets.add(minute, fmt::format("{}:{}", 1'000 + id, kNames[id % 15]), kNames[id % 15], 1'000 + id,
                    2'000 + process, 300);
            }
        }
        if (compactEachTime || rebuild % 60 == 0)
            buckets.compact(45, now);
        state.ResumeTiming();
        auto rows = keeper.rows(buckets, start, now, true, false);
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["buckets"] = double(buckets.list().size());
}
BENCHMARK(BM_RowKeeperEveryFiveSeconds)->Arg(0)->Unit(benchmark::kMillisecond);
// The compaction each time is untimed but costs more than the rebuild: a fixed number of rebuilds
// keeps a run short.
BENCHMARK(BM_RowKeeperEveryFiveSeconds)->Arg(1)->Iterations(200)->Unit(benchmark::kMillisecond);

// The 30-day range: 29 days of hour buckets and the last day's minutes, about 2,100 bar pairs.
void BM_PaintThirtyDayVolume(benchmark::State& state)
{
    std::vector<TrafficBucket> buckets;
    const Date start = kNow - Seconds(30 * 86'400.0);
    for (int hour = 0; hour < 29 * 24; ++hour)
        buckets.push_back({ start + Seconds(hour * 3'600.0), 3'600, 4e7 + hour % 17 * 1e6, 3e6, 3'600 });
    for (int minute = 0; minute < 1'440; ++minute)
        buckets.push_back({ kNow - Seconds(86'400.0 - minute * 60.0), 60, 1e6 + minute % 13 * 1e5, 2e5, 60 });
    ChartView chart;
    chart.setCalendar(Calendar::utc());
    chart.resize(1040, 200);
    std::vector<TrafficBucket> shifted = buckets;
    for (auto& bucket : shifted)
        bucket.download *= 1.1;
    QImage target(1040, 200, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::white);
    QPainter painter(&target);
    // The chart keeps its drawn layers until new content comes: each paint follows the content a
    // refresh builds, so it draws the bars again.
    paintEachNewContent(state, chart, painter, TrafficContent::volumeChart(buckets, start, kNow, PageClock {}),
        TrafficContent::volumeChart(shifted, start, kNow, PageClock {}));
    state.counters["barPairs"] = double(buckets.size());
}
BENCHMARK(BM_PaintThirtyDayVolume)->Unit(benchmark::kMillisecond);

// The page over a central model and its store holding the 200,000 buckets, the last day's archive
// and 200 events, on screen at page size in a temporary home.
struct PageStage {
    std::filesystem::path root = makeTemporaryFolder("tallyvane-bandwidth-page-bench-");
    ManualLoopClock clock { kNow };
    AppEvents events;
    std::unique_ptr<DefaultsStore> defaults;
    std::unique_ptr<RuntimeJournal> journal;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<BandwidthModel> store;
    std::unique_ptr<BandwidthAnalysisView> view;

    explicit PageStage(const std::string& range)
    {
        ::setenv("HOME", (root / "home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        const auto cache = root / "data" / "Skyloam" / "cache";
        std::filesystem::create_directories(cache);
        AppFiles::writeBytes(nlohmann::json(storeBuckets()).dump(), cache / BandwidthModel::kBucketsFile);
        std::vector<TrafficBucket> minutes;
        for (int minute = 0; minute < 1'440; ++minute)
            minutes.push_back({ kNow - Seconds(86'400.0 - minute * 60.0), 60, 1e6 + minute % 13 * 1e5, 2e5, 60 });
        AppFiles::writeBytes(
            nlohmann::json(TrafficArchive(minutes, kNow)).dump(), cache / BandwidthModel::kArchiveFile);
        std::vector<BandwidthEvent> log;
        for (int i = 0; i < 200; ++i)
            log.push_back({ kNow - Seconds(400.0 * i), "Interfaces", fmt::format("event {}", i) });
        AppFiles::writeBytes(nlohmann::json(log).dump(), cache / BandwidthModel::kEventsFile);
        defaults = std::make_unique<DefaultsStore>(root / "config" / "defaults.json");
        defaults->set("window.bandwidth.range", { range });
        journal = std::make_unique<RuntimeJournal>(std::nullopt, clock, SystemLog {});
        model = std::make_unique<AppModel>(AppModelServices {
            .defaults = *defaults, .journal = *journal, .events = events, .clock = clock, .loopClock = clock });
        store = std::make_unique<BandwidthModel>(*model,
            BandwidthModelServices {
                .clock = clock, .readConnections = [] { return std::vector<NetworkIdentity::Connection> {}; } });
        store->finishLoading();
        view = std::make_unique<BandwidthAnalysisView>(
            BandwidthAnalysisView::Services { .model = *model, .store = *store, .defaults = *defaults });
        view->resize(1240, 900);
        view->show();
        QApplication::processEvents();
    }
    ~PageStage()
    {
        view.reset();
        store.reset();
        model.reset();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};

// One pass of the sampler: 40 processes moved bytes. The store records them and publishes; the
// page takes the publish in place in the event loop's next turn. Argument 1: then what the publish
// made dirty is painted into the window's backing store, as the window's next frame paints it;
// 2: the whole page is painted into an image instead, as when the window is exposed. The figure
// is the main thread's own CPU time (the store's file writer runs on a thread of its own).
void BM_NewPass(benchmark::State& state, const std::string& range, const std::string& page)
{
    PageStage stage(range);
    stage.view->setPage(page);
    const auto paint = state.range(0);
    QImage image(1240, 900, QImage::Format_ARGB32_Premultiplied);
    int pass = 0;
    double publishSeconds = 0;
    for (auto _ : state) {
        ++pass;
        std::vector<ProcessTraffic> rows;
        for (int process = 0; process < 40; ++process) {
            const int id = (pass * 11 + process * 7) % 300;
            ProcessTraffic row { kNames[id % 15], 1'000 + id };
            row.receivedInInterval = 2'000 + std::uint64_t(process);
            row.sentInInterval = 300;
            rows.push_back(std::move(row));
        }
        // The target is cleared before the clock starts: clearing it is this harness's work, not the page's.
        if (paint != 1)
            image.fill(Qt::white);
        const double start = threadCPUSeconds();
        stage.clock.advance(Seconds(1.0));
        stage.store->updateApps(rows);
        QCoreApplication::sendPostedEvents();
        publishSeconds += threadCPUSeconds() - start;
        if (paint == 1) {
            QEvent update(QEvent::UpdateRequest);
            QCoreApplication::sendEvent(stage.view->window(), &update);
        } else {
            QPainter painter(&image);
            stage.view->render(&painter);
        }
        state.SetIterationTime(threadCPUSeconds() - start);
    }
    state.counters["buckets"] = double(stage.store->buckets().size());
    // The share of the figure before the paint: the store's update and the page taking it.
    state.counters["publishMs"] = benchmark::Counter(publishSeconds * 1e3, benchmark::Counter::kAvgIterations);
}
BENCHMARK_CAPTURE(BM_NewPass, TrafficToday, std::string("today"), std::string("traffic"))
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NewPass, TrafficMonth, std::string("month"), std::string("traffic"))
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NewPass, NetworkEvents, std::string("today"), std::string("network"))
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runQtBenchmarks(argc, argv);
}
