// The weather meter's main-thread costs: the consensus the store builds on every read, the 2-s
// status update with and without a redraw, each minute's first turn (and on xcb with a session bus
// the redraw as the panel gets it over D-Bus), the main thread's part of saving "forecast.json",
// opening the dropdown (its snapshot alone, and snapshot, layout and first paint together), and an
// update of the open dropdown.

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Model/AppEvents.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Model/ManualLoopClock.h"
#include "Tallyvane/Model/RuntimeJournal.h"
#include "Tallyvane/Model/tests/OfflineWeatherClient.h"
#include "Tallyvane/StatusItems/StatusItemTray.h"
#include "Tallyvane/Weather/WeatherStore.h"
#include "Tallyvane/Weather/Widgets/WeatherMenuPopover.h"
#include "Tallyvane/Weather/Widgets/WeatherMenuSnapshot.h"
#include "Tallyvane/Weather/Widgets/WeatherStatusItem.h"
#include "bench/QtBenchmarkMain.h"
#include "bench/StatusNotifierPanel.h"

namespace {

using namespace tallyvane;

const Place kOslo { "Oslo", 59.9139, 10.7522 };
constexpr int kHours = 240;

// A started model in a private home holding every source's forecast for the next 240 hours.
struct Weather {
    QTemporaryDir home;
    ManualLoopClock clock { dateFromUnixSeconds(1'718'971'230) };
    AppEvents events;
    std::unique_ptr<DefaultsStore> defaults;
    std::unique_ptr<RuntimeJournal> journal;
    std::unique_ptr<AppModel> model;

    Weather()
    {
        ::setenv("XDG_DATA_HOME", home.filePath("data").toUtf8().constData(), 1);
        defaults = std::make_unique<DefaultsStore>(home.filePath("defaults.json").toStdString());
        AppSettings settings;
        settings.place = kOslo;
        defaults->set("settings.v1", { DefaultsData { nlohmann::json(settings).dump() } });
        journal = std::make_unique<RuntimeJournal>(std::nullopt, clock, SystemLog {});
        model = std::make_unique<AppModel>(AppModelServices { .defaults = *defaults,
            .journal = *journal,
            .events = events,
            .clock = clock,
            .loopClock = clock,
            .weatherClient = offlineWeatherClient(clock) });
        model->start();
        model->applyWeatherResult({ .forecasts = forecasts() }, kOslo);
        model->flushForecastWrites();
    }
    ~Weather() { model->terminate(); }

    std::vector<SourceForecast> forecasts() const
    {
        std::vector<SourceForecast> all;
        const Date hour = dateFromUnixSeconds(std::floor(unixSeconds(clock.now()) / 3600) * 3600);
        int n = 0;
        for (const auto source : kAllWeatherSources) {
            SourceForecast forecast;
            forecast.source = source;
            forecast.fetchedAt = clock.now();
            forecast.issuedAt = clock.now();
            for (int h = 0; h < kHours; ++h) {
                ForecastPoint point;
                point.time = hour + Seconds(3600.0 * h);
                point.temperature = 12 + n * 0.3 + std::sin(h / 4.0) * 5;
                point.condition = h % 5 == 0 ? "Rain" : "Partly Cloudy";
                point.rainChance = (h * 7 + n) % 100;
                point.windKph = 10 + h % 7;
                point.cloudPercent = 40;
                point.humidity = 0.6;
                forecast.points.push_back(point);
            }
            all.push_back(std::move(forecast));
            ++n;
        }
        return all;
    }
    std::unique_ptr<WeatherStore> makeStore()
    {
        return std::make_unique<WeatherStore>(WeatherStore::Services {
            .model = *model, .defaults = *defaults, .events = events, .clock = clock, .calendar = Calendar::utc() });
    }
};

void BM_WeatherStoreForecastWarmMemo(benchmark::State& state)
{
    Weather weather;
    auto store = weather.makeStore();
    store->forecast();
    for (auto _ : state)
        benchmark::DoNotOptimize(store->forecast());
}
BENCHMARK(BM_WeatherStoreForecastWarmMemo)->Unit(benchmark::kMicrosecond);

void BM_WeatherStoreForecastCold(benchmark::State& state)
{
    Weather weather;
    for (auto _ : state) {
        state.PauseTiming();
        auto store = weather.makeStore();
        state.ResumeTiming();
        benchmark::DoNotOptimize(store->forecast());
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WeatherStoreForecastCold)->Unit(benchmark::kMicrosecond);

// The weather item in the tray over the model, drawn once.
struct Panel {
    explicit Panel(Weather& weather)
        : store(weather.makeStore())
        , item(*weather.model, *store)
        , tray({ .openSettings = {}, .openWindow = {}, .quit = {}, .dropdownPlaced = {}, .clock = weather.clock })
    {
        tray.add(item);
        tray.update();
    }
    std::unique_ptr<WeatherStore> store;
    WeatherStatusItem item;
    StatusItemTray tray;
};

// The 2-s timer when nothing changed: the render key is made and compared, nothing is drawn.
void BM_StatusUpdateUnchanged(benchmark::State& state)
{
    Weather weather;
    Panel panel(weather);
    auto& tray = panel.tray;
    const int draws = tray.drawCount();
    for (auto _ : state)
        tray.update();
    if (tray.drawCount() != draws)
        state.SkipWithError("the unchanged update drew");
}
BENCHMARK(BM_StatusUpdateUnchanged)->Unit(benchmark::kMicrosecond);

// The update a minute on, as each minute's first turn meets it: the key names the minute, so the
// face is worked out again (consensus and title) even when nothing drawn changed.
void BM_StatusUpdateMinuteTurn(benchmark::State& state)
{
    Weather weather;
    Panel panel(weather);
    auto& tray = panel.tray;
    for (auto _ : state) {
        state.PauseTiming();
        weather.clock.advance(Seconds(60));
        state.ResumeTiming();
        tray.update();
    }
    if (!panel.store->forecast())
        state.SkipWithError("the forecasts aged out");
}
// Two hours of minutes: the forecasts, fetched at the start, are still fresh.
BENCHMARK(BM_StatusUpdateMinuteTurn)->Unit(benchmark::kMicrosecond)->Iterations(120);

// The update after the temperature unit changed: the consensus, the title and the icon drawn, the
// tray icon set. (Moving the clock on instead would age the forecasts out within hours.)
void BM_StatusUpdateRedraw(benchmark::State& state)
{
    Weather weather;
    Panel panel(weather);
    auto& tray = panel.tray;
    const int draws = tray.drawCount();
    bool fahrenheit = false;
    for (auto _ : state) {
        state.PauseTiming();
        fahrenheit = !fahrenheit;
        panel.store->updateSettings([fahrenheit](WeatherSettings& settings) {
            settings.temperatureUnit = fahrenheit ? TemperatureUnit::fahrenheit : TemperatureUnit::celsius;
        });
        state.ResumeTiming();
        tray.update();
    }
    if (tray.drawCount() - draws != int(state.iterations()) || !panel.store->forecast())
        state.SkipWithError("an update did not draw, or drew without a consensus");
}
BENCHMARK(BM_StatusUpdateRedraw)->Unit(benchmark::kMicrosecond);

StatusNotifierPanel* notifierPanel = nullptr;

// The same redraw as the panel gets it over D-Bus (see PanelUpdates): needs xcb and a session bus.
void BM_StatusUpdateRedrawToPanel(benchmark::State& state)
{
    if (notifierPanel == nullptr) {
        state.SkipWithError("needs the xcb platform and a session bus");
        return;
    }
    Weather weather;
    const auto registered = notifierPanel->items().size();
    Panel panel(weather);
    PanelUpdates updates(*notifierPanel, panel.tray, panel.item.id(), registered);
    if (const auto failure = updates.failure(); !failure.isEmpty()) {
        state.SkipWithError(failure.toStdString().c_str());
        return;
    }
    bool fahrenheit = false;
    for (auto _ : state) {
        fahrenheit = !fahrenheit;
        panel.store->updateSettings([fahrenheit](WeatherSettings& settings) {
            settings.temperatureUnit = fahrenheit ? TemperatureUnit::fahrenheit : TemperatureUnit::celsius;
        });
        state.SetIterationTime(updates.update());
    }
    panel.tray.tearDown();
    updates.report(state);
}
BENCHMARK(BM_StatusUpdateRedrawToPanel)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);

// The main thread's part of "forecast.json" for one fetch: up to five saves (four intermediate
// reports and the final result), each handing the writer the shared list.
void BM_ForecastFileMainThreadPerFetch(benchmark::State& state)
{
    Weather weather;
    for (auto _ : state) {
        for (int report = 0; report < 5; ++report)
            weather.model->saveForecast(kOslo);
        state.PauseTiming();
        weather.model->flushForecastWrites();
        state.ResumeTiming();
    }
}
// Fixed iterations: each one waits for the encoding and the write, which the timing leaves out.
BENCHMARK(BM_ForecastFileMainThreadPerFetch)->Unit(benchmark::kMicrosecond)->Iterations(200);

// The same five saves, each measured alone: the writer's encoding of the previous one does not
// share the machine with the copy.
void BM_ForecastFileMainThreadPerFetchIdleWriter(benchmark::State& state)
{
    Weather weather;
    for (auto _ : state) {
        for (int report = 0; report < 5; ++report) {
            weather.model->saveForecast(kOslo);
            state.PauseTiming();
            weather.model->flushForecastWrites();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_ForecastFileMainThreadPerFetchIdleWriter)->Unit(benchmark::kMicrosecond)->Iterations(40);

// The dropdown's snapshot over every source's 240 hours: the blend, the day summaries, the alert
// filter and the fetch time.
void BM_DropdownSnapshot(benchmark::State& state)
{
    Weather weather;
    auto store = weather.makeStore();
    const auto settings = store->settings();
    const auto& model = *weather.model;
    for (auto _ : state)
        benchmark::DoNotOptimize(WeatherMenuSnapshot::make({ .forecasts = model.state().forecasts,
            .settings = settings,
            .place = model.state().settings.place,
            .airQuality = model.airQuality(),
            .now = weather.clock.now(),
            .calendar = Calendar::utc() }));
}
BENCHMARK(BM_DropdownSnapshot)->Unit(benchmark::kMicrosecond);

// Opening the dropdown: the page built and shown (its first snapshot and the sections' layout), then
// painted once into an image at the size the popup gives it.
void BM_DropdownOpen(benchmark::State& state)
{
    Weather weather;
    auto store = weather.makeStore();
    std::size_t hours = 0;
    for (auto _ : state) {
        auto page = std::make_unique<WeatherMenuPopover>(*weather.model, *store, StatusDropdownHooks {},
            WeatherDropdownOptions { Calendar::utc(), ClockText::HourCycle::twentyFourHour });
        page->show();
        page->adjustSize();
        QImage image(page->size(), QImage::Format_ARGB32_Premultiplied);
        page->render(&image);
        hours = page->snapshot() ? page->snapshot()->points.size() : 0;
        benchmark::DoNotOptimize(image.constBits());
        state.PauseTiming();
        page.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    if (hours != kHours)
        state.SkipWithError("the dropdown did not blend the forecasts");
}
BENCHMARK(BM_DropdownOpen)->Unit(benchmark::kMillisecond);

// An update of the open dropdown (the 30-s tick, a finished fetch) whose figures changed: the
// temperature unit turns between updates, so every temperature text is new. The snapshot, the
// sections brought up to date and the events the update posted (layout requests, deferred
// deletes, queued shows) handled as the event loop would; with `paint`, the page then painted
// once at the popup's size.
void dropdownUpdate(benchmark::State& state, bool paint)
{
    Weather weather;
    auto store = weather.makeStore();
    auto page = std::make_unique<WeatherMenuPopover>(*weather.model, *store, StatusDropdownHooks {},
        WeatherDropdownOptions { Calendar::utc(), ClockText::HourCycle::twentyFourHour });
    page->show();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QImage image(page->size(), QImage::Format_ARGB32_Premultiplied);
    bool fahrenheit = false;
    const auto widgets = page->findChildren<QWidget*>().size();
    for (auto _ : state) {
        state.PauseTiming();
        fahrenheit = !fahrenheit;
        store->updateSettings([fahrenheit](WeatherSettings& settings) {
            settings.temperatureUnit = fahrenheit ? TemperatureUnit::fahrenheit : TemperatureUnit::celsius;
        });
        state.ResumeTiming();
        page->refreshSnapshot();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (paint) {
            if (image.size() != page->size())
                image = QImage(page->size(), QImage::Format_ARGB32_Premultiplied);
            page->render(&image);
            benchmark::DoNotOptimize(image.constBits());
        }
    }
    state.counters["widgets"] = double(page->findChildren<QWidget*>().size());
    if (page->findChildren<QWidget*>().size() != widgets)
        state.SkipWithError("an update of the same shape changed the number of widgets");
}

void BM_DropdownUpdate(benchmark::State& state)
{
    dropdownUpdate(state, false);
}
BENCHMARK(BM_DropdownUpdate)->Unit(benchmark::kMillisecond);

void BM_DropdownUpdateAndPaint(benchmark::State& state)
{
    dropdownUpdate(state, true);
}
BENCHMARK(BM_DropdownUpdateAndPaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runQtBenchmarksWithPanel(argc, argv, notifierPanel);
}
