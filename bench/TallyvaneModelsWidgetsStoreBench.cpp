// The models meter over its store as it runs (three providers, a week of fetches every 7.2 minutes,
// 1,400 each, two windows per fetch): the item's 2-s status update in the tray after a fetch (the
// face drawn anew) and a hundred turns with nothing new, and the dropdown's reload with the
// store's part (the providers' records read through the insights cache), the layout pass that
// follows in the event loop and a paint at device pixel ratio 2.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include <nlohmann/json.hpp>

#include "MeterCore/tests/support/TemporaryFolder.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Model/AppEvents.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Model/ManualLoopClock.h"
#include "Tallyvane/Model/RuntimeJournal.h"
#include "Tallyvane/Models/UsageStore.h"
#include "Tallyvane/Models/Widgets/ModelsMenuPopover.h"
#include "Tallyvane/Models/Widgets/ModelsStatusItem.h"
#include "Tallyvane/StatusItems/StatusItemTray.h"
#include "bench/QtBenchmarkMain.h"

using namespace tallyvane;
namespace fs = std::filesystem;

namespace {

const Date kStart = dateFromUnixSeconds(1'765'000'000);
constexpr int kFetches = 1'400;
constexpr double kWeek = 604'800;
const ModelTimeFormat kUSFormat { QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone::utc() };

std::vector<QuotaObservation> weekOfRows()
{
    std::vector<QuotaObservation> list;
    for (int i = 0; i < kFetches; ++i) {
        const Date fetched = kStart - Seconds(kWeek * (kFetches - i) / kFetches);
        for (const char* provider : { "Claude", "Codex", "Gemini" }) {
            list.push_back({ provider, "5 hours", double(i % 100), fetched, fetched, fetched + Seconds(7'200),
                std::string("Resets at 3:41 PM"), true });
            list.push_back({ provider, "7 days", 60.0 * i / kFetches, fetched, fetched, kStart + Seconds(2 * 86'400),
                std::string("Resets Dec 14 at 3:41 PM"), true });
        }
    }
    return list;
}

// The central model and the models store in a private home, the rows file holding the week.
class Meter {
public:
    Meter()
        : m_folder(makeTemporaryFolder("models-widgets-bench-"))
    {
        ::setenv("XDG_DATA_HOME", (m_folder / "data").c_str(), 1);
        ::setenv("HOME", m_folder.c_str(), 1);
        const auto cache = m_folder / "data" / "Skyloam" / "cache";
        fs::create_directories(cache);
        std::ofstream(cache / UsageStore::kRowsFile) << nlohmann::json(weekOfRows()).dump();
        m_defaults = std::make_unique<DefaultsStore>(m_folder / "defaults.json");
        m_defaults->set("provider.gemini.enabled", { true });
        m_journal = std::make_unique<RuntimeJournal>(cache, clock, SystemLog {});
        m_model = std::make_unique<AppModel>(AppModelServices {
            .defaults = *m_defaults, .journal = *m_journal, .events = m_events, .clock = clock, .loopClock = clock });
        for (const char* kind : { "codex", "claude", "gemini" })
            m_model->setConnected(kind, true);
        m_store = std::make_unique<UsageStore>(UsageStore::Services {
            .model = *m_model, .defaults = *m_defaults, .events = m_events, .clock = clock, .format = kUSFormat });
        record();
    }
    ~Meter()
    {
        // Everything that may still write into the folder goes first: the defaults and the journal
        // save when they end.
        m_store.reset();
        m_model.reset();
        m_journal.reset();
        m_defaults.reset();
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }
    // A fetch of all three providers a minute after the last, recorded by the store (its writer
    // finished, so the timing holds no file work).
    void record()
    {
        clock.advance(Seconds(60));
        const Date now = clock.now();
        ++m_fetches;
        ModelReadings readings;
        for (const char* kind : { "codex", "claude", "gemini" })
            readings[kind] = { { { "5 hours", double(m_fetches % 100), now + Seconds(3'600), std::nullopt },
                                   { "7 days", 60.0 + m_fetches % 30, kStart + Seconds(2 * 86'400), std::nullopt } },
                now, now, true };
        m_store->record(readings);
        m_store->flushWrites();
        m_last = readings;
    }
    // The same fetch as the refresh loops publish it: recorded, and each reading published in the
    // central model, which the panel's figures read.
    void publish()
    {
        record();
        for (const auto& [kind, reading] : m_last)
            m_model->publishReading(kind, reading);
    }
    ModelsMenuPopover::Services services()
    {
        return { .model = *m_model, .usage = *m_store, .clock = clock, .format = kUSFormat };
    }
    UsageStore& store() { return *m_store; }

    ManualLoopClock clock { kStart };

private:
    fs::path m_folder;
    AppEvents m_events;
    std::unique_ptr<DefaultsStore> m_defaults;
    std::unique_ptr<RuntimeJournal> m_journal;
    std::unique_ptr<AppModel> m_model;
    std::unique_ptr<UsageStore> m_store;
    int m_fetches = 0;
    ModelReadings m_last;
};

// The models item in the tray over the meter, drawn once.
struct ModelsTray {
    explicit ModelsTray(Meter& meter)
        : item(meter.services())
        , tray({ .openSettings = {}, .openWindow = {}, .quit = {}, .dropdownPlaced = {}, .clock = meter.clock })
    {
        tray.add(item);
        tray.update();
    }
    ~ModelsTray() { tray.tearDown(); }
    ModelsStatusItem item;
    StatusItemTray tray;
};

// The 2-s timer's update after a fetch moved the figures (the fetch recorded by the store, left
// out of the timing): the key made from the store and compared, and the face drawn anew ("draws"
// counts the faces drawn, one per update).
void BM_ModelsStatusUpdate(benchmark::State& state)
{
    Meter meter;
    ModelsTray shown(meter);
    const int draws = shown.tray.drawCount();
    for (auto _ : state) {
        state.PauseTiming();
        meter.publish();
        meter.clock.advance(Seconds(2));
        state.ResumeTiming();
        shown.tray.update();
    }
    if (shown.tray.drawCount() - draws != int(state.iterations()))
        state.SkipWithError("an update did not draw the face");
    state.counters["draws"]
        = benchmark::Counter(double(shown.tray.drawCount() - draws), benchmark::Counter::kAvgIterations);
}
// A fixed count: each untimed fetch records and saves a row, far longer than the timed update.
BENCHMARK(BM_ModelsStatusUpdate)->Iterations(200)->Unit(benchmark::kMicrosecond);

// The same timer with nothing new, a hundred turns per iteration with the clock's move inside the
// timing (a locked add), as pauses would outweigh a turn that costs little: the key is made and
// compared, nothing drawn.
void BM_ModelsStatusTurns(benchmark::State& state)
{
    Meter meter;
    ModelsTray shown(meter);
    const int draws = shown.tray.drawCount();
    for (auto _ : state) {
        for (int turn = 0; turn < 100; ++turn) {
            meter.clock.advance(Seconds(2));
            shown.tray.update();
        }
    }
    state.counters["draws"] = double(shown.tray.drawCount() - draws);
}
BENCHMARK(BM_ModelsStatusTurns)->Unit(benchmark::kMicrosecond);

// The open dropdown's reload at its size, laid out, and (second argument 1) painted whole. First
// argument 0: the 30-s reload over unchanged rows (the records from the cache); 1: the reload after
// a new fetch was recorded (left out of the timing), so the store's records are derived afresh.
// Without the paint it is the main thread's part of a reload apart from painting what changed.
void BM_ModelsDropdownReloadWithStore(benchmark::State& state)
{
    Meter meter;
    ModelsMenuPopover page(meter.services(), StatusDropdownHooks {});
    page.show();
    QCoreApplication::sendPostedEvents();
    page.adjustSize();
    QImage image(page.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    const bool fresh = state.range(0) != 0;
    const bool paint = state.range(1) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        meter.clock.advance(Seconds(30));
        if (fresh)
            meter.record();
        state.ResumeTiming();
        page.reload();
        // What the event loop does next: the layout pass, showing widgets made in the reload, and
        // deleting those it replaced.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (paint) {
            image.fill(Qt::white);
            page.render(&image);
            benchmark::DoNotOptimize(image.constBits());
        }
    }
    state.counters["providers"] = double(page.shown().size());
    state.counters["samples"] = double(page.insights().empty() ? 0 : page.insights().front().samples.size());
}
// Fixed iterations: each recorded fetch waits for the store's writer, which the timing leaves out.
BENCHMARK(BM_ModelsDropdownReloadWithStore)
    ->ArgsProduct({ { 0, 1 }, { 0, 1 } })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40);

} // namespace

int main(int argc, char** argv)
{
    return runQtBenchmarks(argc, argv);
}
