// The bandwidth dropdown's work per publish: the 24-hour chart's bucketing of a full history
// (60,000 samples), and the whole dropdown redrawn over a central model holding that history and
// a store with 30 applications, after a publish that brings a new sample and new per-app rates,
// without painting it, and painted at device pixel ratios 1 and 2. The bandwidth item's 2-s update
// in the tray: with nothing new, and on xcb with a session bus (bench/run-targets.sh starts both)
// after a publish, as the panel gets it over D-Bus.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "BandwidthCore/InterfaceCounterSource.h"
#include "MeterCore/tests/support/TemporaryFolder.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Bandwidth/BandwidthModel.h"
#include "Tallyvane/Bandwidth/Widgets/BandwidthAppDirectory.h"
#include "Tallyvane/Bandwidth/Widgets/BandwidthMenuChart.h"
#include "Tallyvane/Bandwidth/Widgets/BandwidthMenuPopover.h"
#include "Tallyvane/Bandwidth/Widgets/BandwidthStatusItem.h"
#include "Tallyvane/Model/AppEvents.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Model/ManualLoopClock.h"
#include "Tallyvane/Model/RuntimeJournal.h"
#include "bench/QtBenchmarkMain.h"
#include "bench/StatusNotifierPanel.h"

using namespace tallyvane;
namespace fs = std::filesystem;

namespace {

const Date kNow = dateFromUnixSeconds(1'765'000'000);
constexpr std::size_t kSamples = 60'000;

// A day of samples, one every 1.44 s, newest at kNow.
TrafficHistory fullDay()
{
    TrafficHistory history(kNow - Seconds(86'400));
    for (std::size_t i = 0; i < kSamples; ++i) {
        const double age = 86'400.0 * double(kSamples - 1 - i) / double(kSamples);
        history.append({ .time = kNow - Seconds(age),
            .download = 1e6 + double(i % 977) * 1e3,
            .upload = 2e5 + double(i % 313) * 1e2,
            .downloadedBytes = 0,
            .uploadedBytes = 0 });
    }
    return history;
}

void dayBuckets(benchmark::State& state)
{
    const auto history = fullDay();
    for (auto _ : state)
        benchmark::DoNotOptimize(BandwidthMenu::points(history.samples(), "24h", kNow));
    state.counters["points"] = double(BandwidthMenu::points(history.samples(), "24h", kNow).size());
}
BENCHMARK(dayBuckets)->Unit(benchmark::kMicrosecond);

// A central model that loads a full day of history, and its store with 30 applications.
class MenuFixture {
public:
    MenuFixture()
        : m_folder(makeTemporaryFolder("bandwidth-menu-bench-"))
        , m_clock(kNow)
    {
        ::setenv("XDG_DATA_HOME", (m_folder / "data").c_str(), 1);
        ::setenv("HOME", m_folder.c_str(), 1);
        m_defaults = std::make_unique<DefaultsStore>(m_folder / "defaults.json");
        m_defaults->set(BandwidthMenuPopover::kRangeKey, { std::string("24h") });
        const auto cache = m_folder / "data" / "Skyloam" / "cache";
        fs::create_directories(cache);
        std::ofstream(cache / "traffic.json") << nlohmann::json(fullDay()).dump();
        m_journal = std::make_unique<RuntimeJournal>(cache, m_clock, SystemLog {});
        m_model = std::make_unique<AppModel>(AppModelServices { .defaults = *m_defaults,
            .journal = *m_journal,
            .events = m_events,
            .clock = m_clock,
            .loopClock = m_clock,
            .interfaceCounters = m_counters });
        m_store = std::make_unique<BandwidthModel>(*m_model,
            BandwidthModelServices {
                .clock = m_clock, .readConnections = [] { return std::vector<NetworkIdentity::Connection> {}; } });
        m_store->finishLoading();
        publish(0);
        m_store->flushWrites();
    }
    // Rates of 30 applications that differ with every pass, and one interface sample.
    void publish(int pass)
    {
        std::vector<ProcessTraffic> rows;
        for (int p = 0; p < 30; ++p) {
            ProcessTraffic row { fmt::format("application-{}", p), 1'000 + p };
            // Every shown figure changes from one pass to the next.
            const double swing = 1 + 0.1 * (pass % 5);
            row.download = 1e5 * (p + 1) * swing;
            row.upload = 1e4 * (p + 1) * swing;
            row.receivedInInterval = std::uint64_t(row.download);
            row.sentInInterval = std::uint64_t(row.upload);
            rows.push_back(row);
        }
        m_store->updateApps(rows);
        m_counters->received += 1'000'000 + std::uint64_t(pass % 7) * 100'000;
        m_counters->sent += 200'000;
        m_clock.advance(Seconds(1));
        m_model->trafficPass();
    }
    ~MenuFixture()
    {
        m_store.reset();
        m_model.reset();
        fs::remove_all(m_folder);
    }
    BandwidthMenuPopover::Services services()
    {
        return { .bandwidth = *m_store, .defaults = *m_defaults, .applications = m_directory, .clock = m_clock };
    }
    const Clock& clock() const { return m_clock; }
    std::unique_ptr<BandwidthMenuPopover> page()
    {
        auto result = std::make_unique<BandwidthMenuPopover>(services(), StatusDropdownHooks {});
        result->resize(result->sizeHint());
        return result;
    }
    std::size_t samples() const { return m_model->state().history.samples().size(); }

private:
    // One physical interface whose counters each publish moves.
    class Counters final : public InterfaceCounterSource {
    public:
        std::optional<std::vector<InterfaceCounters>> read() const override
        {
            return std::vector<InterfaceCounters> { { "eth0", true, false, true, received, sent } };
        }
        std::uint64_t received = 0;
        std::uint64_t sent = 0;
    };

    fs::path m_folder;
    ManualLoopClock m_clock;
    std::shared_ptr<Counters> m_counters = std::make_shared<Counters>();
    AppEvents m_events;
    std::unique_ptr<DefaultsStore> m_defaults;
    std::unique_ptr<RuntimeJournal> m_journal;
    std::unique_ptr<AppModel> m_model;
    std::unique_ptr<BandwidthModel> m_store;
    BandwidthAppDirectory m_directory { [] { return std::vector<DesktopApplication> {}; } };
};

// The dropdown's first show in a fresh program: made, laid out and painted once, with the fonts,
// styles and symbols it is the first to ask for. One iteration, as only the first is cold; run it
// alone (--benchmark_filter=dropdownFirstShow) for a fresh process.
void dropdownFirstShow(benchmark::State& state)
{
    MenuFixture fixture;
    for (auto _ : state) {
        // The main thread's own time: the fixture's history is still being saved on a worker.
        const double start = threadCPUSeconds();
        auto page = fixture.page();
        page->show();
        QCoreApplication::sendPostedEvents();
        QImage image(page->size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        QPainter painter(&image);
        page->render(&painter);
        benchmark::DoNotOptimize(image.constBits());
        state.SetIterationTime(threadCPUSeconds() - start);
    }
}
BENCHMARK(dropdownFirstShow)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The figures are the main thread's own CPU time (the history's saves run on workers that a single
// core shares with it); "wall_ms" is the wall time per iteration.
void dropdownRedraw(benchmark::State& state)
{
    MenuFixture fixture;
    auto page = fixture.page();
    // 0: no painting; else the page painted at this device pixel ratio.
    const int ratio = int(state.range(0));
    const bool paint = ratio > 0;
    QImage image(page->size() * std::max(ratio, 1), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(std::max(ratio, 1));
    int pass = 0;
    int rebuiltLists = 0;
    double wall = 0;
    for (auto _ : state) {
        // A publish as the running program makes one: a new interface sample and new per-app
        // rates, so every section that follows the traffic has something new to show.
        fixture.publish(++pass);
        const auto* before = page->findChild<QWidget*>(QStringLiteral("appList"));
        QElapsedTimer wallClock;
        wallClock.start();
        const double start = threadCPUSeconds();
        // What the event loop's next turn does: the one redraw the publish's changes asked for,
        // polish and layout, the deletion of the replaced sections.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (paint) {
            QPainter painter(&image);
            page->render(&painter);
        }
        state.SetIterationTime(threadCPUSeconds() - start);
        wall += double(wallClock.nsecsElapsed()) / 1e6;
        rebuiltLists += page->findChild<QWidget*>(QStringLiteral("appList")) != before ? 1 : 0;
    }
    state.counters["samples"] = double(fixture.samples());
    state.counters["rows"] = double(page->rows().size());
    // Share of the redraws that built the application list anew (its figures change every pass).
    state.counters["listRebuilt"] = double(rebuiltLists) / double(std::max(pass, 1));
    state.counters["wall_ms"] = benchmark::Counter(wall, benchmark::Counter::kAvgIterations);
}
BENCHMARK(dropdownRedraw)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->ArgName("paintRatio")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// All a publish costs the main thread while the dropdown is open: the model's pass and app rates,
// the redraws their change signals make (one for each), and the rest of the event loop's turn: the
// layout, the deletion of replaced sections and the paint of what the publish made dirty into the
// shown dropdown's backing store. That paint is at the screen's pixel ratio ("dpr"): 2x under
// QT_SCALE_FACTOR=2, as bench/run-targets.sh runs it. Main-thread CPU as above.
void publishWithDropdownOpen(benchmark::State& state)
{
    MenuFixture fixture;
    auto page = fixture.page();
    page->show();
    // Laid out and painted whole once, as when the dropdown opens.
    QCoreApplication::sendPostedEvents();
    QEvent opened(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(page.get(), &opened);
    int pass = 0;
    double wall = 0;
    for (auto _ : state) {
        QElapsedTimer wallClock;
        wallClock.start();
        const double start = threadCPUSeconds();
        fixture.publish(++pass);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QEvent update(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(page.get(), &update);
        state.SetIterationTime(threadCPUSeconds() - start);
        wall += double(wallClock.nsecsElapsed()) / 1e6;
    }
    state.counters["wall_ms"] = benchmark::Counter(wall, benchmark::Counter::kAvgIterations);
    state.counters["dpr"] = page->devicePixelRatioF();
}
BENCHMARK(publishWithDropdownOpen)->UseManualTime()->Unit(benchmark::kMillisecond);

StatusNotifierPanel* panel = nullptr;

// The item in a tray over the fixture, shown and drawn once.
struct Tray {
    explicit Tray(MenuFixture& fixture)
        : item(fixture.services())
        , tray({ .openSettings = {}, .openWindow = {}, .quit = {}, .dropdownPlaced = {}, .clock = fixture.clock() })
    {
        tray.add(item);
        tray.update();
    }
    ~Tray() { tray.tearDown(); }
    BandwidthStatusItem item;
    StatusItemTray tray;
};

// The 2-s timer with no publish since the last one: the signature made and compared ("draws"
// counts the faces drawn).
void trayUpdateUnchanged(benchmark::State& state)
{
    MenuFixture fixture;
    Tray panelItem(fixture);
    const int draws = panelItem.tray.drawCount();
    for (auto _ : state)
        panelItem.tray.update();
    state.counters["draws"] = double(panelItem.tray.drawCount() - draws);
}
BENCHMARK(trayUpdateUnchanged)->Unit(benchmark::kMicrosecond);

// The 2-s update after a publish brought new rates (the publish untimed), as the panel gets it
// (see PanelUpdates).
void trayUpdateToPanel(benchmark::State& state)
{
    if (panel == nullptr) {
        state.SkipWithError("needs the xcb platform and a session bus");
        return;
    }
    MenuFixture fixture;
    const auto registered = panel->items().size();
    Tray panelItem(fixture);
    PanelUpdates updates(*panel, panelItem.tray, panelItem.item.id(), registered);
    if (const auto failure = updates.failure(); !failure.isEmpty()) {
        state.SkipWithError(failure.toStdString().c_str());
        return;
    }
    int pass = 0;
    for (auto _ : state) {
        fixture.publish(++pass);
        state.SetIterationTime(updates.update());
    }
    updates.report(state);
}
BENCHMARK(trayUpdateToPanel)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return runQtBenchmarksWithPanel(argc, argv, panel);
}
