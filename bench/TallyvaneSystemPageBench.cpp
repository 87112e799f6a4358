// The system page's hot paths: a redraw per publish with both sections on "7 days" over a week of
// ten-minute buckets naming 200 applications and 30 days of gauges, with the layout pass that
// follows in the event loop and a paint of the visible 1200×800; a monitor pass with the sections
// on "Now"; the live rows, series and cards of a 200-application reading with fifteen minutes of
// readings behind it; and each chart painted with the most gap runs its window can hold.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "MeterCore/AppFiles.h"
#include "MeterCore/tests/support/TemporaryFolder.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Charts/ChartView.h"
#include "Tallyvane/Model/LoopWorkers.h"
#include "Tallyvane/Model/ManualLoopClock.h"
#include "Tallyvane/System/Page/BatteryStorage.h"
#include "Tallyvane/System/Page/CPURows.h"
#include "Tallyvane/System/Page/CPUStackChart.h"
#include "Tallyvane/System/Page/CPUStackContent.h"
#include "Tallyvane/System/Page/MemoryInsights.h"
#include "Tallyvane/System/Page/MemoryRows.h"
#include "Tallyvane/System/Page/SystemHistoryContent.h"
#include "Tallyvane/System/Page/SystemPageFrame.h"
#include "Tallyvane/System/Page/SystemWorkspace.h"
#include "Tallyvane/System/ProcessMonitor.h"
#include "Tallyvane/System/SystemMonitor.h"
#include "Tallyvane/System/Widgets/tests/FakeMachine.h"
#include "Tallyvane/System/Widgets/tests/FakeProcessTable.h"
#include "bench/ChartPaintLoop.h"
#include "bench/QtBenchmarkMain.h"

namespace {

using namespace tallyvane;

const Date kNow = dateFromUnixSeconds(1'765'600'000.0);
constexpr int kApps = 200;

std::string appName(int i)
{
    return "org.example.Application" + std::to_string(i);
}

// A week of ten-minute buckets, each holding 40 of the 200 applications (the archive keeps the
// first 20 by memory and the first 20 by CPU of every reading), 60 readings each.
ProcessUsageArchive weekArchive()
{
    ProcessUsageArchive archive;
    for (int b = 0; b < 1008; ++b) {
        ProcessUsageArchive::Bucket bucket;
        bucket.start = kNow - Seconds(604'800 - 600.0 * b);
        for (int k = 0; k < 40; ++k) {
            const int app = (b * 7 + k * 5) % kApps;
            bucket.apps[appName(app)] = { 60.0 * (1 + app % 17), 60.0 * 1e8 * (1 + app % 23), 60, 40.0, 0 };
        }
        bucket.unattributedCPU = { 120, 0, 60, 5, 0 };
        archive.buckets.push_back(std::move(bucket));
    }
    return archive;
}

// 30 days of gauges as the monitor keeps them: hourly buckets, then a day of minutes.
GaugeArchive monthOfGauges()
{
    GaugeArchive archive;
    const auto add = [&](Date start, std::int64_t seconds, double phase) {
        GaugeBucket bucket;
        bucket.start = start;
        bucket.seconds = seconds;
        for (const auto& [key, value] :
            std::initializer_list<std::pair<const char*, double>> { { "cpu.total", 30 + 20 * std::sin(phase) },
                { "memory.compressed", 2e9 + 1e9 * std::sin(phase) }, { "memory.swap", 1e9 },
                { "battery.charge", 50 + 40 * std::sin(phase / 7) }, { "battery.external", phase > 0 ? 1.0 : 0.0 },
                { "storage.important", 1e11 - phase * 1e6 }, { "memory.physical", 17'179'869'184.0 } }) {
            bucket.sums[key] = value * 12;
            bucket.counts[key] = 12;
        }
        archive.buckets.push_back(std::move(bucket));
    };
    for (int h = 30 * 24; h > 24; --h)
        add(kNow - Seconds(3600.0 * h), 3600, h * 0.1);
    for (int m = 1440; m > 0; --m)
        add(kNow - Seconds(60.0 * m), 60, m * 0.01);
    return archive;
}

ProcessUsageSnapshot reading(Date time, double phase)
{
    ProcessUsageSnapshot snapshot;
    snapshot.time = time;
    snapshot.estimatedAt = time;
    snapshot.unattributedCPU = 3;
    for (int i = 0; i < kApps; ++i) {
        AppUsage app;
        app.name = i == 0 ? "System" : appName(i);
        app.cpu = std::abs(std::sin(phase + i)) * (i < 10 ? 80 : 4);
        app.resident = std::uint64_t(3e8 + 1e7 * (kApps - i));
        app.processCount = 1 + i % 9;
        for (int g = 0; g < 4; ++g)
            app.items.push_back({ "helper" + std::to_string(g), 1 + g, app.cpu / 4, app.resident / 4, 0, g == 3 });
        snapshot.apps.push_back(std::move(app));
    }
    return snapshot;
}

// Removed last, after the workers that may still write the monitors' archives into it.
struct BenchFolder {
    std::filesystem::path path = makeTemporaryFolder("tallyvane-system-page-bench-");
    ~BenchFolder() { std::filesystem::remove_all(path); }
};

// The page over a monitor that loads the two archives from its cache folder and reads a fake
// machine when its sampling runs.
struct WeekPage {
    BenchFolder cache;
    const std::filesystem::path& folder = cache.path;
    DefaultsStore defaults { folder / "defaults.json" };
    ManualLoopClock loopClock { kNow };
    ManualClock pageClock { kNow };
    LoopWorkers workers;
    std::shared_ptr<FakeMachine> machine = std::make_shared<FakeMachine>();
    std::unique_ptr<SystemMonitor> monitor;
    std::unique_ptr<SystemWorkspace> page;
    int passes = 0; // sampling passes merged

    explicit WeekPage(const std::string& period = "week")
    {
        nlohmann::json usage = weekArchive();
        AppFiles::writeBytes(usage.dump(), folder / "process-usage.json");
        AppFiles::writeBytes(monthOfGauges().encode(), folder / "system-gauges.json");
        defaults.set("window.system.memoryRange", { period });
        defaults.set("window.system.cpuRange", { period });
        monitor = std::make_unique<SystemMonitor>(SystemMonitor::Services { .defaults = defaults,
            .clock = loopClock,
            .workers = workers,
            .cacheFolder = folder,
            .machine = machine,
            .processTable = std::make_shared<FakeProcessTable>(),
            .processTicks = std::make_shared<FakeMachine>() });
        page = std::make_unique<SystemWorkspace>(SystemWorkspace::Services { .monitor = *monitor,
            .defaults = defaults,
            .clock = pageClock,
            .calendar = Calendar::utc(),
            .processors = 8,
            .machineMemory = 17'179'869'184.0 });
        // The window's visible part; shown (offscreen) so the layouts run as on screen.
        page->resize(1200, 800);
        page->show();
        QCoreApplication::sendPostedEvents();
    }
    ~WeekPage()
    {
        page.reset();
        monitor.reset();
    }
    // Starts the gauges' sampling loop alone (the process readings come from the benchmark); the
    // page is not told of its passes, so that the benchmark times the page's refresh itself.
    void sampleGauges()
    {
        QObject::disconnect(monitor.get(), &SystemMonitor::changed, page.get(), nullptr);
        monitor->start(false);
        monitor->processes().stop();
        awaitPass();
    }
    // A new machine load and the clock ten seconds on, as between two process readings: the
    // one sampling pass that falls due runs; waits until it was merged into the monitor's figures
    // and its archive.
    void nextGaugePass()
    {
        machine->set(100 + std::uint64_t(passes * 37 % 800), PressureStall { 0, 0 });
        loopClock.advance(Seconds(10));
        awaitPass();
    }
    // The time of the last pass merged: the latest of the figures' observation times.
    std::optional<Date> lastPass() const
    {
        std::optional<Date> latest;
        for (const auto& [key, at] : monitor->observed())
            if (!latest || *latest < at)
                latest = at;
        return latest;
    }
    void awaitPass()
    {
        const auto before = lastPass();
        QElapsedTimer waited;
        waited.start();
        while (lastPass() == before && waited.elapsed() < 10'000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        if (lastPass() != before)
            ++passes;
    }
};

// The page's 30-second step (the clock moves on, the sections of unchanged readings are kept
// until the week's start passes a bucket), what each monitor's publication updates, and both at
// once. A process publication is a new reading of 200 applications ten seconds after the last,
// taken in by the monitor (its archive's open bucket, a save of the archive every ten minutes) as
// the sampling loop does; one in sixty opens a new bucket, and with it the week's sections take
// new figures in their widgets. A gauge publication is a sampling pass of a fake machine whose load
// changes every pass, merged by the monitor before the timing; the page's refresh of it is timed.
// kBucketRoll times that case alone: the week moves by a bucket. Second argument: 0
// the redraw alone; 1 with the layout pass the event loop runs next (and the deletion of the
// replaced widgets); 2 with that and the paint of what changed on the visible 1200×800, as the
// window's next frame paints it; 3 with the whole visible 1200×800 painted into an image instead,
// as when the window is exposed. The figure is the main thread's own CPU time (the monitor's
// archive writer and Qt's paint helpers run on threads of their own).
constexpr long kBucketRoll = 8;

void BM_PageRedrawWeek200Apps(benchmark::State& state)
{
    WeekPage week;
    const auto parts = unsigned(state.range(0));
    const auto stage = state.range(1);
    const bool gauges = parts != kBucketRoll && (parts & SystemWorkspace::kGaugeParts);
    if (gauges)
        week.sampleGauges();
    QImage target(week.page->size(), QImage::Format_ARGB32_Premultiplied);
    int rolls = 0;
    int readings = 0;
    for (auto _ : state) {
        // A gauge publication brings a new pass of the whole-machine figures, merged before the
        // timing as the sampling loop merges it; the page's refresh for it is what is timed.
        if (gauges)
            week.nextGaugePass();
        const double start = threadCPUSeconds();
        if (parts & SystemWorkspace::kProcessParts) {
            if (!gauges)
                week.loopClock.advance(Seconds(10));
            const Date at = week.loopClock.now();
            week.monitor->processes().takeReading(reading(at, ++readings * 0.1), at);
        }
        if (parts == 0) {
            week.pageClock.advance(Seconds(30));
            week.page->tick();
        } else if (parts == kBucketRoll) {
            // The week's start passes a bucket, back and forth so the week keeps its size; the
            // step also redraws the history against the new time, which a reading does not.
            week.pageClock.advance(Seconds(++rolls % 2 ? 600 : -600));
            week.page->tick();
        } else {
            week.page->refresh(parts);
        }
        if (stage >= 1) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        if (stage == 2) {
            // The rest of the turn of the event loop, and what the publish made dirty painted
            // into the window's backing store.
            QCoreApplication::sendPostedEvents();
            QEvent update(QEvent::UpdateRequest);
            QCoreApplication::sendEvent(week.page->window(), &update);
        } else if (stage == 3) {
            week.page->render(&target);
            benchmark::DoNotOptimize(target.constBits());
        }
        state.SetIterationTime(threadCPUSeconds() - start);
    }
    state.counters["gaugePasses"] = week.passes;
    state.counters["summaries"] = week.page->summariesComputed();
    state.counters["bands"] = double(week.page->cpuChart()->bands().size());
}
BENCHMARK(BM_PageRedrawWeek200Apps)
    ->ArgsProduct({ { 0, SystemWorkspace::kProcessParts, SystemWorkspace::kGaugeParts,
                        SystemWorkspace::kGaugeParts | SystemWorkspace::kProcessParts, kBucketRoll },
        { 0, 1, 2, 3 } })
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A monitor pass with both sections on "Now", as the window shows them at rest: a reading of 200
// applications ten seconds after the last, taken in by the monitor, the page's refresh, the layout
// pass and the paint of what changed on the visible 1200×800 (stage 2 above). Argument: 0 new
// figures in every reading; 1 the same figures each time (only the CPU chart takes a point).
void BM_PageLivePass200Apps(benchmark::State& state)
{
    WeekPage live("now");
    const bool same = state.range(0) == 1;
    int readings = 0;
    for (auto _ : state) {
        const double start = threadCPUSeconds();
        live.loopClock.advance(Seconds(10));
        const Date at = live.loopClock.now();
        live.monitor->processes().takeReading(reading(at, same ? 0.5 : ++readings * 0.1), at);
        live.page->refresh(SystemWorkspace::kProcessParts);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::sendPostedEvents();
        QEvent update(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(live.page->window(), &update);
        state.SetIterationTime(threadCPUSeconds() - start);
    }
}
BENCHMARK(BM_PageLivePass200Apps)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The redraw's computations alone, without the widgets.
void BM_WeekContent200Apps(benchmark::State& state)
{
    const auto archive = weekArchive();
    const auto gauges = monthOfGauges();
    for (auto _ : state) {
        PeriodSummaries summaries(archive, kNow, Calendar::utc());
        const auto memory = MemoryRows::memoryRows(summaries.of(SystemPeriod::week));
        const auto rows = CPURows::fromSummaries(summaries.of(SystemPeriod::week));
        const auto steps = CPURows::archiveSteps(archive, kNow - Seconds(604'800), CPURows::namedApps(rows));
        const auto chart = CPUStackContent::content(steps, [](const std::string&) { return QColor(Qt::blue); });
        const auto blocks
            = SystemHistoryContent::blocks(SystemHistoryContent::recentBuckets(gauges.buckets, kNow), kNow);
        const auto battery = BatteryStorage::batteryRows({}, "On battery", gauges.buckets, kNow);
        const auto storage = BatteryStorage::storageRows({}, gauges.buckets, kNow, Calendar::utc());
        benchmark::DoNotOptimize(
            memory.size() + chart.series.size() + blocks.size() + battery.size() + storage.size() + steps.times.size());
    }
}
BENCHMARK(BM_WeekContent200Apps)->Unit(benchmark::kMillisecond);

// What a live redraw computes: rows with their peaks over 90 readings, the series, the memory
// rows, the cards and the colour order.
void BM_LiveContent200Apps(benchmark::State& state)
{
    std::vector<ProcessUsageSnapshot> live;
    for (int i = 0; i < 90; ++i)
        live.push_back(reading(kNow - Seconds(900 - 10.0 * i), i * 0.1));
    const std::optional<ProcessUsageSnapshot> latest = live.back();
    for (auto _ : state) {
        const auto rows = CPURows::live(latest, live);
        const auto series = CPURows::liveSeries(live, CPURows::namedApps(rows));
        const auto memory = MemoryRows::memoryRows(latest);
        const auto cards = MemoryInsights::memoryInsights({}, 17'179'869'184.0, latest, 8);
        const SystemPageFrame::AppColorOrder colours(latest);
        benchmark::DoNotOptimize(series.size() + memory.size() + cards.size() + colours.names().size());
    }
}
BENCHMARK(BM_LiveContent200Apps)->Unit(benchmark::kMillisecond);

// Painted after new content (the same points, then scaled), as after each publish.
void paint(benchmark::State& state, const ChartContent& content, int height)
{
    ChartView view;
    view.resize(1100, height);
    ChartContent other = content;
    for (auto& series : other.series)
        for (auto& point : series.points)
            point.y *= 0.9;
    QImage target(1100, height, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&target);
    paintEachNewContent(state, view, painter, content, other);
}

// 48 hours cut into as many runs as the gap rule allows: pairs of buckets one length apart, then
// a gap just over three lengths; hourly the first day, minutes the second.
std::vector<GaugeBucket> gappedBuckets()
{
    std::vector<GaugeBucket> buckets;
    const auto add = [&](Date start, std::int64_t seconds, double value) {
        GaugeBucket bucket;
        bucket.start = start;
        bucket.seconds = seconds;
        for (const char* key : { "cpu.total", "memory.compressed", "memory.swap", "battery.charge" }) {
            bucket.sums[key] = value * (std::string_view(key).starts_with("memory") ? 1e9 : 1);
            bucket.counts[key] = 1;
        }
        buckets.push_back(std::move(bucket));
    };
    int i = 0;
    for (Date start = kNow - Seconds(172'000); start < kNow - Seconds(86'400); start += Seconds(3600 + 3 * 3600 + 1))
        for (int pair = 0; pair < 2; ++pair, ++i)
            add(start + Seconds(3600.0 * pair), 3600, 50 + 40 * std::sin(i));
    for (Date start = kNow - Seconds(86'400); start < kNow; start += Seconds(60 + 181))
        for (int pair = 0; pair < 2; ++pair, ++i)
            add(start + Seconds(60.0 * pair), 60, 50 + 40 * std::sin(i));
    return buckets;
}

void BM_HistoryChartPaintGapRuns(benchmark::State& state)
{
    const auto buckets = gappedBuckets();
    const auto recent = SystemHistoryContent::recentBuckets(buckets, kNow);
    auto blocks = SystemHistoryContent::blocks(recent, kNow);
    const auto block = std::size_t(state.range(0));
    state.counters["runs"] = double(SystemHistoryContent::points(recent, "cpu.total", "Average", 1).back().run + 1);
    paint(state, blocks[block].content, blocks[block].height);
}
BENCHMARK(BM_HistoryChartPaintGapRuns)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_CPUStackPaintWeek(benchmark::State& state)
{
    const auto archive = weekArchive();
    const auto rows = CPURows::fromSummaries(archive.summaries(kNow - Seconds(604'800), Date::max()));
    const auto series = CPURows::archiveSeries(archive, kNow - Seconds(604'800), CPURows::namedApps(rows));
    CPUStackChart view;
    view.resize(1100, 210);
    view.setBands(CPUStackContent::content(series, [](const std::string&) { return QColor(Qt::blue); }));
    state.counters["bars"] = double(series.size());
    QImage target(1100, 210, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&target);
        view.render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    }
}
BENCHMARK(BM_CPUStackPaintWeek)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runQtBenchmarks(argc, argv);
}
