// The weather page's hot paths: the lanes chart of 240 hours with a hover redraw, the page's
// minute reload and redraw, a new set of forecasts arriving, and the forecast CSV of 240 rows.
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include <unistd.h>

#include "MeterCore/Clock.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Charts/ChartView.h"
#include "Tallyvane/Kit/AnalysisExport.h"
#include "Tallyvane/Model/AppEvents.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Model/RuntimeJournal.h"
#include "Tallyvane/Model/tests/OfflineWeatherClient.h"
#include "Tallyvane/Weather/Analysis/WeatherAnalysisView.h"
#include "Tallyvane/Weather/Page/ForecastCsv.h"
#include "Tallyvane/Weather/Page/ForecastLanesContent.h"
#include "Tallyvane/Weather/Page/WeatherWorkspace.h"
#include "Tallyvane/Weather/SolarMemo.h"
#include "Tallyvane/Weather/WeatherStore.h"
#include "WeatherCore/WeatherBlend.h"
#include "bench/QtBenchmarkMain.h"

namespace {

using namespace tallyvane;

const Place kBerlin { "Berlin", 52.52, 13.405 };
const Date kNow = dateFromUnixSeconds(1'768'039'200.0 + 600); // 2026-01-10 10:10 UTC

// Three sources, 240 hours each, every field present, values moving like weather does.
std::vector<SourceForecast> forecasts()
{
    std::vector<SourceForecast> all;
    for (auto source : { WeatherSource::metNorway, WeatherSource::openMeteo, WeatherSource::brightSky }) {
        SourceForecast f;
        f.source = source;
        f.fetchedAt = kNow - Seconds(300);
        const double offset = double(all.size());
        for (int i = 0; i < 240; ++i) {
            ForecastPoint p;
            p.time = dateFromUnixSeconds(1'768'039'200.0 + 3600.0 * i);
            p.temperature = 4 + 6 * std::sin(i * 0.26) + offset * 0.4;
            p.windKph = 12 + 8 * std::sin(i * 0.11 + offset);
            p.gustKph = *p.windKph * 1.6;
            p.rainChance = std::clamp(40 + 45 * std::sin(i * 0.07 + offset), 0.0, 100.0);
            p.rainMm = std::max(0.0, 1.2 * std::sin(i * 0.13));
            p.condition = i % 5 == 0 ? "Rain" : "Partly cloudy";
            p.apparentTemperature = p.temperature - 2;
            p.humidity = 0.7 + 0.2 * std::sin(i * 0.05);
            p.pressureHpa = 1010 + 8 * std::sin(i * 0.02);
            p.dewPointC = p.temperature - 3;
            p.windDirection = std::fmod(200 + i * 7.0, 360);
            p.cloudPercent = 60 + 30 * std::sin(i * 0.09);
            p.clearSkyUV = std::max(0.0, 3 * std::sin((i % 24 - 6) * 0.26));
            f.points.push_back(p);
        }
        all.push_back(std::move(f));
    }
    return all;
}

WeatherForecastChart lanes()
{
    WeatherContext context;
    context.place = kBerlin;
    context.calendar = *Calendar::named("Europe/Berlin");
    context.now = kNow;
    return { WeatherBlend::combine(forecasts(), kNow, 240), context, std::nullopt, std::nullopt };
}

// The lanes chart at page size over a target image, as the page shows it.
struct LanesView {
    LanesView()
    {
        view.setCalendar(chart.context.calendar);
        view.resize(1080, 400);
    }
    void paint()
    {
        view.render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        benchmark::DoNotOptimize(target.constBits());
    }
    // Moves the pointer a few pixels along the plot and paints the read-out.
    void hover()
    {
        x = x > 900 ? 200 : x + 7;
        QMouseEvent move(
            QEvent::MouseMove, QPointF(x, 200), QPointF(x, 200), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &move);
        paint();
    }

    const WeatherForecastChart chart = lanes();
    SolarMemo memo;
    ChartView view;
    QImage target { 1080, 400, QImage::Format_ARGB32_Premultiplied };
    QPainter painter { &target };
    double x = 200;
};

// Builds the chart's content, paints it at page size, moves the pointer over it and paints the
// hover read-out: one chart update as the page does it.
void BM_LanesChart240WithHover(benchmark::State& state)
{
    LanesView lanes;
    for (auto _ : state) {
        lanes.view.setContent(ForecastLanesContent::content(lanes.chart, lanes.memo));
        lanes.paint();
        lanes.hover();
    }
    state.counters["points"] = double(lanes.chart.points.size());
}
BENCHMARK(BM_LanesChart240WithHover)->Unit(benchmark::kMillisecond);

// The parts of the above: the content builder alone, a full paint of new content, and the repaint
// for a moved pointer over unchanged content (the kept marks and a new read-out).
void BM_LanesContent240(benchmark::State& state)
{
    const auto chart = lanes();
    SolarMemo memo;
    for (auto _ : state)
        benchmark::DoNotOptimize(ForecastLanesContent::content(chart, memo));
}
BENCHMARK(BM_LanesContent240)->Unit(benchmark::kMillisecond);

void BM_LanesPaint240(benchmark::State& state)
{
    LanesView lanes;
    const auto content = ForecastLanesContent::content(lanes.chart, lanes.memo);
    for (auto _ : state) {
        lanes.view.setContent(content);
        lanes.paint();
    }
}
BENCHMARK(BM_LanesPaint240)->Unit(benchmark::kMillisecond);

void BM_LanesHoverRepaint240(benchmark::State& state)
{
    LanesView lanes;
    lanes.view.setContent(ForecastLanesContent::content(lanes.chart, lanes.memo));
    for (auto _ : state)
        lanes.hover();
}
BENCHMARK(BM_LanesHoverRepaint240)->Unit(benchmark::kMillisecond);

// A real page (the weather page, or another of the same services) over a central model holding
// the three forecasts, in a temporary home.
template <class View = WeatherWorkspace> struct Page {
    Page()
        : home(std::filesystem::temp_directory_path() / ("tallyvane-weather-page-bench-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(home);
        ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        defaults = std::make_unique<DefaultsStore>(home / "config" / "defaults.json");
        AppSettings settings;
        settings.place = kBerlin;
        defaults->set("settings.v1", { DefaultsData { nlohmann::json(settings).dump() } });
        journal = std::make_unique<RuntimeJournal>(std::nullopt, clock, SystemLog {});
        model = std::make_unique<AppModel>(AppModelServices { .defaults = *defaults,
            .journal = *journal,
            .events = events,
            .clock = clock,
            .weatherClient = offlineWeatherClient(clock) });
        model->applyWeatherResult({ .forecasts = forecasts() }, kBerlin);
        store = std::make_unique<WeatherStore>(
            WeatherStore::Services { .model = *model, .defaults = *defaults, .events = events, .clock = clock });
        page = std::make_unique<View>(
            typename View::Services { .model = *model, .store = *store, .defaults = *defaults, .clock = clock });
        page->resize(1100, 900);
    }
    ~Page()
    {
        page.reset();
        store.reset();
        model->flushForecastWrites();
        model.reset();
        std::filesystem::remove_all(home);
    }
    std::filesystem::path home;
    ManualClock clock { kNow };
    AppEvents events;
    std::unique_ptr<DefaultsStore> defaults;
    std::unique_ptr<RuntimeJournal> journal;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<WeatherStore> store;
    std::unique_ptr<View> page;
};

// The minute tick's own work: the present and the blend of every stored forecast.
void BM_PageMinuteReload(benchmark::State& state)
{
    Page<> page;
    for (auto _ : state) {
        page.page->reloadPoints();
        benchmark::DoNotOptimize(page.page->points().data());
    }
    state.counters["points"] = double(page.page->points().size());
}
BENCHMARK(BM_PageMinuteReload)->Unit(benchmark::kMillisecond);

// A redraw with nothing changed (each section compares what it would show and stays), laid out
// and the visible part painted.
void BM_PageFullRedraw(benchmark::State& state)
{
    Page<> page;
    QImage target(1100, 900, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&target);
    for (auto _ : state) {
        page.page->redraw();
        page.page->render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_PageFullRedraw)->Unit(benchmark::kMillisecond);

// A fetch pass arrives: new forecasts of the three sources (fetched a minute later each time)
// are published; the page blends them, updates its sections in place and paints.
void BM_PageNewForecasts(benchmark::State& state)
{
    Page<> page;
    QImage target(1100, 900, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&target);
    auto fetched = forecasts();
    for (auto _ : state) {
        page.clock.advance(Seconds(60));
        for (auto& forecast : fetched)
            forecast.fetchedAt = page.clock.now();
        page.model->applyWeatherResult({ .forecasts = fetched }, kBerlin);
        page.page->render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_PageNewForecasts)->Unit(benchmark::kMillisecond);

// A fetch pass with new values arrives at `View` (every temperature and wind speed a little up or
// down, a rain chance moved): the blend is made again, the sections showing them change and the
// visible part is painted. `shown`: the page is on screen, as a page whose refresh runs only while
// shown must be.
template <class View> void newForecastsChangedValues(benchmark::State& state, bool shown)
{
    Page<View> page;
    if (shown) {
        page.page->show();
        QApplication::processEvents();
    }
    QImage target(1100, 900, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&target);
    auto fetched = forecasts();
    int pass = 0;
    for (auto _ : state) {
        page.clock.advance(Seconds(60));
        const double step = ++pass % 2 == 0 ? 0.3 : -0.3;
        for (auto& forecast : fetched) {
            forecast.fetchedAt = page.clock.now();
            for (auto& point : forecast.points) {
                point.temperature += step;
                *point.windKph += step;
            }
            forecast.points[std::size_t(pass % 48)].rainChance = double(pass % 100);
        }
        page.model->applyWeatherResult({ .forecasts = fetched }, kBerlin);
        page.page->render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        benchmark::DoNotOptimize(target.constBits());
        // A page rebuilt leaves the former one for deletion at the next turn of the loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["widgets"] = double(page.page->template findChildren<QWidget*>().size());
}

// The weather page, as above but each pass brings new values too.
void BM_PageNewForecastsChangedValues(benchmark::State& state)
{
    newForecastsChangedValues<WeatherWorkspace>(state, false);
}
BENCHMARK(BM_PageNewForecastsChangedValues)->Unit(benchmark::kMillisecond);

// The older analysis page, on screen.
void BM_AnalysisPageNewForecastsChangedValues(benchmark::State& state)
{
    newForecastsChangedValues<WeatherAnalysisView>(state, true);
}
BENCHMARK(BM_AnalysisPageNewForecastsChangedValues)->Unit(benchmark::kMillisecond);

// The minute tick: the present moves on, the page blends again, updates in place and paints.
void BM_PageMinuteTick(benchmark::State& state)
{
    Page<> page;
    QImage target(1100, 900, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&target);
    for (auto _ : state) {
        page.clock.advance(Seconds(60));
        page.page->reloadPoints();
        page.page->redraw();
        page.page->render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_PageMinuteTick)->Unit(benchmark::kMillisecond);

// The forecast CSV of 240 rows: rows, text and the atomic write.
void BM_ForecastCsv240(benchmark::State& state)
{
    const auto points = WeatherBlend::combine(forecasts(), kNow, 240);
    const auto folder = std::filesystem::temp_directory_path() / ("tallyvane-csv-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    for (auto _ : state)
        AnalysisExport::writeCSV(folder / "Weather-Forecast.csv", ForecastCsv::rows(points));
    std::filesystem::remove_all(folder);
    state.counters["rows"] = double(points.size() + 1);
}
BENCHMARK(BM_ForecastCsv240)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runQtBenchmarks(argc, argv);
}
