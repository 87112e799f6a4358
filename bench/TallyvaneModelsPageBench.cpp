// The models page's hot paths: the weekly cycle chart's marks for nine cycles of 3,400 readings
// each and their paint, a whole provider page and summary page built and painted at 1,180 points
// wide from five providers with such cycles and a 50,000-bucket local ledger, a provider page
// filled again in place, "Where it went" over that ledger, the hour index of that ledger built, and
// the workspace's summary page taking a new reading, and the per-limit history and the consumption
// plot of 8,000 readings through a switch of light and dark.
#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <set>

#include "MeterCore/tests/support/TemporaryFolder.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Charts/ChartView.h"
#include "Tallyvane/Model/AppEvents.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Model/LoopWorkers.h"
#include "Tallyvane/Model/ManualLoopClock.h"
#include "Tallyvane/Model/RuntimeJournal.h"
#include "Tallyvane/Models/Page/ModelCycleChart.h"
#include "Tallyvane/Models/Page/ModelProviderPage.h"
#include "Tallyvane/Models/Page/ModelWhereItWentSection.h"
#include "Tallyvane/Models/Page/ModelsSummaryPage.h"
#include "Tallyvane/Models/Page/ModelsWorkspace.h"
#include "Tallyvane/Models/Plots/ModelConsumptionPlotView.h"
#include "Tallyvane/Models/Plots/ModelWindowHistoryView.h"
#include "Tallyvane/Models/UsageStore.h"
#include "Tallyvane/ModelsUsage/LocalUsageStore.h"
#include "bench/QtBenchmarkMain.h"

namespace {

using namespace tallyvane;

constexpr double kStart = 1'796'601'600; // a Monday, 00:00 UTC
constexpr double kWeekSeconds = 604'800;
constexpr int kReadings = 3400;

// One weekly cycle of 3,400 readings (one every three minutes), rising with a pause in the middle.
AllowanceCycleSummary busyCycle(double start, int readings)
{
    AllowanceCycleSummary cycle { dateFromUnixSeconds(start), dateFromUnixSeconds(start + kWeekSeconds),
        dateFromUnixSeconds(start + kWeekSeconds), {} };
    for (int i = 0; i < readings; ++i) {
        const double t = start + 177.0 * i + (i > readings / 2 ? 4 * 3600 : 0);
        cycle.samples.push_back({ dateFromUnixSeconds(t), 100.0 * i / kReadings, cycle.reset });
    }
    return cycle;
}

ModelInsights busyInsights(ModelKind kind, std::shared_ptr<const LocalUsageHourIndex> ledger)
{
    ModelInsights insights;
    insights.kind = std::move(kind);
    insights.now = dateFromUnixSeconds(kStart + 150 * 3600);
    insights.current = busyCycle(kStart, kReadings * 150 / 168);
    for (int week = 8; week >= 1; --week)
        insights.past.push_back(busyCycle(kStart - week * kWeekSeconds, kReadings));
    for (const auto& cycle : insights.past)
        insights.samples.insert(insights.samples.end(), cycle.samples.begin(), cycle.samples.end());
    insights.weekly = UsageWindow { "7 days", 88, insights.current->reset, std::nullopt };
    insights.projection = AllowanceProjection { 88, insights.current->reset, 150 * 3600.0, kWeekSeconds, 96, 104 };
    insights.enabled = insights.connected = insights.confirmed = true;
    insights.observed = insights.now;
    insights.ledger = std::move(ledger);
    return insights;
}

LocalUsageLedger bigLedgerBuckets()
{
    LocalUsageLedger ledger(LocalUsageTool::codex);
    const std::int64_t last = hourNumber(dateFromUnixSeconds(kStart + 150 * 3600));
    for (int i = 0; ledger.buckets.size() < 50'000; ++i) {
        const std::int64_t hour = last - i % 2880;
        const std::string project = "project" + std::to_string(i % 40);
        const std::string model = "model" + std::to_string(i % 5);
        // Three hours per session keep every key distinct.
        const std::string session = "s" + std::to_string(i / 3);
        ledger.buckets[LocalUsageLedger::bucketKey(hour, project, model, session)]
            = { hour, project, model, session, 1000 + i % 700, 500, 400, 100, 1 };
    }
    return ledger;
}

// Indexed once, as the store publishes it after a scan.
std::shared_ptr<const LocalUsageHourIndex> bigLedger()
{
    return std::make_shared<const LocalUsageHourIndex>(bigLedgerBuckets());
}

const std::shared_ptr<const LocalUsageHourIndex>& sharedLedger()
{
    static const auto ledger = bigLedger();
    return ledger;
}

// `later`: seconds after the usual moment, as a later minute of the workspace sees it.
ModelPageContext pageContext(double later = 0)
{
    ModelPageContext context;
    for (const auto* kind : { "claude", "claude.team", "codex", "gemini" }) {
        context.all.push_back(
            busyInsights(ModelKind { kind }, std::string(kind) == "codex" ? sharedLedger() : nullptr));
        context.all.back().now = context.all.back().now + Seconds(later);
    }
    context.width = 1180;
    context.now = context.all.front().now;
    context.calendar = Calendar::utc();
    return context;
}

void paint(QWidget& widget, QImage& image)
{
    image.fill(Qt::white);
    QPainter painter(&image);
    widget.render(&painter);
}

// What the store spends on the main thread once per scan that changed the ledger.
void BM_HourIndexBuild(benchmark::State& state)
{
    const auto ledger = bigLedgerBuckets();
    for (auto _ : state)
        benchmark::DoNotOptimize(LocalUsageHourIndex(ledger));
}
BENCHMARK(BM_HourIndexBuild)->Unit(benchmark::kMillisecond);

void BM_CycleChartContent(benchmark::State& state)
{
    const ModelCycleChart chart(busyInsights(ModelKind::codex(), nullptr));
    for (auto _ : state)
        benchmark::DoNotOptimize(chart.content());
}
BENCHMARK(BM_CycleChartContent)->Unit(benchmark::kMillisecond);

void BM_CycleChartPaint(benchmark::State& state)
{
    ChartView view;
    view.setContent(ModelCycleChart(busyInsights(ModelKind::codex(), nullptr)).content());
    view.resize(1132, 240);
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        paint(view, image);
}
BENCHMARK(BM_CycleChartPaint)->Unit(benchmark::kMillisecond);

// The chart keeps its drawn layers between paints; this paints them from new content every time,
// as after each redraw that moved the chart.
void BM_CycleChartPaintNewContent(benchmark::State& state)
{
    ChartView view;
    const auto content = ModelCycleChart(busyInsights(ModelKind::codex(), nullptr)).content();
    view.resize(1132, 240);
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        view.setContent(content);
        paint(view, image);
    }
}
BENCHMARK(BM_CycleChartPaintNewContent)->Unit(benchmark::kMillisecond);

// What one redraw of the workspace does for a page: build it from the insights, lay it out, paint.
void pageRedraw(benchmark::State& state, const std::function<QWidget*(const ModelPageContext&)>& build)
{
    const auto context = pageContext();
    QImage image(1180, 2000, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        std::unique_ptr<QWidget> page(build(context));
        page->resize(1180, page->sizeHint().height());
        paint(*page, image);
    }
}

void BM_ProviderPageRedraw(benchmark::State& state)
{
    pageRedraw(
        state, [](const ModelPageContext& context) { return ModelProviderPage::build(context.all[2], context); });
}
BENCHMARK(BM_ProviderPageRedraw)->Unit(benchmark::kMillisecond);

// The workspace's redraw of the page it shows: the same provider page filled again, a minute later
// (countdowns and the charts' present move) or with unchanged figures, then laid out and painted.
void BM_ProviderPageRefill(benchmark::State& state)
{
    const bool moving = state.range(0) != 0;
    const std::vector<ModelPageContext> contexts { pageContext(), pageContext(moving ? 60 : 0) };
    std::unique_ptr<SectionColumn> page(ModelProviderPage::build(contexts[0].all[2], contexts[0]));
    QImage image(1180, 2000, QImage::Format_ARGB32_Premultiplied);
    std::size_t turn = 0;
    int built = 0;
    for (auto _ : state) {
        const auto& context = contexts[++turn % 2];
        ModelProviderPage::fill(*page, context.all[2], context);
        built += page->built();
        page->resize(1180, page->sizeHint().height());
        paint(*page, image);
    }
    state.counters["built"] = benchmark::Counter(built, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ProviderPageRefill)->Arg(1)->Arg(0)->ArgName("minuteLater")->Unit(benchmark::kMillisecond);

// "Where it went" of the Codex page over the 50,000-bucket ledger, per redraw of the workspace:
// its queries and signature (`build` 0: what a redraw with unchanged figures costs), or those and
// the section's widgets built, laid out and painted (`build` 1: a redraw whose figures changed).
void BM_WhereItWentRedraw(benchmark::State& state)
{
    const bool build = state.range(0) != 0;
    const auto folder = makeTemporaryFolder("tallyvane-where-bench-");
    {
        DefaultsStore defaults(folder / "defaults.json");
        const auto context = pageContext();
        const ModelInsights& insights = context.all[2];
        std::set<std::string> expanded { "project3" };
        ModelWhereItWentSection::Reading reading;
        reading.granted = true;
        reading.folder = "/home/user/.codex";
        reading.home = "/home/user";
        reading.index = sharedLedger();
        const ModelWhereItWentSection::Inputs inputs { LocalUsageTool::codex, reading, insights, context, defaults,
            expanded, [] {}, [](const LocalUsageStore::FolderQuestion&) {} };
        QImage image(1132, 900, QImage::Format_ARGB32_Premultiplied);
        for (auto _ : state) {
            const auto section = ModelWhereItWentSection::section(inputs);
            benchmark::DoNotOptimize(section.signature);
            if (!build)
                continue;
            std::unique_ptr<QWidget> widget(section.build());
            widget->resize(1132, widget->sizeHint().height());
            paint(*widget, image);
        }
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_WhereItWentRedraw)->Arg(0)->Arg(1)->ArgName("build")->Unit(benchmark::kMillisecond);

void BM_SummaryPageRedraw(benchmark::State& state)
{
    pageRedraw(state, [](const ModelPageContext& context) {
        return ModelsSummaryPage::build(
            context, [](LocalUsageTool tool) { return tool == LocalUsageTool::codex ? sharedLedger().get() : nullptr; },
            [](const ModelKind&) {});
    });
}
BENCHMARK(BM_SummaryPageRedraw)->Unit(benchmark::kMillisecond);

// The models workspace on its summary over real stores in a temporary home: five providers read
// every 30 minutes for three weeks, the 50,000-bucket Codex ledger scanned in.
struct SummaryStage {
    std::filesystem::path root = makeTemporaryFolder("tallyvane-summary-bench-");
    ManualLoopClock clock { dateFromUnixSeconds(kStart + 150 * 3600 - 3 * kWeekSeconds) };
    std::unique_ptr<DefaultsStore> defaults;
    AppEvents events;
    std::unique_ptr<RuntimeJournal> journal;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<UsageStore> store;
    LoopWorkers workers;
    std::unique_ptr<LocalUsageStore> local;
    std::unique_ptr<ModelsWorkspace> workspace;

    SummaryStage()
    {
        const auto home = root / "home";
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        std::filesystem::create_directories(home / ".codex" / "sessions");
        defaults = std::make_unique<DefaultsStore>(root / "config" / "defaults.json");
        journal = std::make_unique<RuntimeJournal>(std::nullopt, clock, SystemLog {});
        model = std::make_unique<AppModel>(AppModelServices {
            .defaults = *defaults, .journal = *journal, .events = events, .clock = clock, .loopClock = clock });
        ModelKind::setClaudeAccounts({ { "team", "team", std::nullopt }, { "lab", "lab", std::nullopt } });
        store = std::make_unique<UsageStore>(
            UsageStore::Services { .model = *model, .defaults = *defaults, .events = events, .clock = clock });
        for (const char* kind : { "codex", "claude", "claude.team", "claude.lab", "gemini" })
            model->setConnected(kind, true);
        for (int step = 0; step < 3 * 7 * 48; ++step) {
            clock.advance(Seconds(1800));
            publishAll(step);
        }
        local = std::make_unique<LocalUsageStore>(LocalUsageStore::Services { *defaults, clock, workers, home,
            [](LocalUsageTool, const std::filesystem::path&, LocalUsageLedger& ledger, Date scanNow, unsigned,
                std::stop_token) {
                ledger.buckets = bigLedgerBuckets().buckets;
                ledger.scannedAt = scanNow;
                return std::vector<std::string> {};
            },
            [] { return 1u; } });
        local->grantFolder(LocalUsageTool::codex, home / ".codex" / "sessions");
        while (!local->scanning().empty() || !local->hourIndex(LocalUsageTool::codex))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        workspace = std::make_unique<ModelsWorkspace>(ModelsWorkspace::Services { .model = *model,
            .store = *store,
            .local = *local,
            .defaults = *defaults,
            .clock = clock,
            .calendar = Calendar::utc() });
        workspace->setAttribute(Qt::WA_DontShowOnScreen);
        workspace->resize(1180, 900);
        workspace->show();
        QCoreApplication::processEvents();
    }
    ~SummaryStage()
    {
        workspace.reset();
        local.reset();
        store.reset();
        model.reset();
        ModelKind::setClaudeAccounts({});
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    // One fetch pass's readings: weekly use rising through each week, a five-hour window.
    void publishAll(int step)
    {
        const Date now = clock.now();
        const double intoWeek = std::fmod(unixSeconds(now) - kStart, kWeekSeconds);
        const Date reset = now + Seconds(kWeekSeconds - intoWeek);
        const double used = 90 * intoWeek / kWeekSeconds + step % 7;
        for (const char* kind : { "codex", "claude", "claude.team", "claude.lab", "gemini" })
            model->publishReading(kind,
                { { { "7 days", used, reset, std::nullopt },
                      { "5 hours", double(step % 50), now + Seconds(3600), std::nullopt } },
                    now, now, true });
    }
};

// A fetch pass on the summary: every provider's new reading recorded, the page redrawn on the next
// turn and laid out (`paint` 1: and the shown 1,180 × 900 points painted). CPU: the main thread's.
void BM_SummaryPagePublish(benchmark::State& state)
{
    const bool painted = state.range(0) != 0;
    SummaryStage stage;
    QImage image(stage.workspace->size(), QImage::Format_ARGB32_Premultiplied);
    const auto widgets = stage.workspace->findChildren<QWidget*>().size();
    int step = 0;
    double pageSeconds = 0;
    for (auto _ : state) {
        stage.clock.advance(Seconds(180));
        stage.publishAll(++step);
        const double before = threadCPUSeconds();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (painted)
            paint(*stage.workspace, image);
        pageSeconds += threadCPUSeconds() - before;
    }
    // The page's own share: the main thread's time after the store recorded the readings.
    state.counters["pageMs"] = benchmark::Counter(pageSeconds * 1000, benchmark::Counter::kAvgIterations);
    state.counters["widgets"] = double(stage.workspace->findChildren<QWidget*>().size());
    state.counters["widgetsBefore"] = double(widgets);
}
BENCHMARK(BM_SummaryPagePublish)->Arg(0)->Arg(1)->ArgName("paint")->Unit(benchmark::kMillisecond);

// 8,000 readings of Codex's two limits, one every three minutes for 400 hours, reset weekly.
std::vector<QuotaObservation> switchReadings()
{
    std::vector<QuotaObservation> rows;
    for (int i = 0; i < 8000; ++i) {
        const double at = kStart + 180.0 * i;
        QuotaObservation row;
        row.provider = "Codex";
        row.window = i % 2 ? "7 days" : "5 hours";
        row.used = std::fmod(i * 0.3, 100);
        row.observedAt = row.fetchedAt = dateFromUnixSeconds(at);
        row.reset = dateFromUnixSeconds(kStart + kWeekSeconds * (std::floor((at - kStart) / kWeekSeconds) + 1));
        row.confirmed = true;
        rows.push_back(std::move(row));
    }
    return rows;
}

// The desktop turning light or dark under the per-limit history (`view` 0) or the consumption plot
// of the 7-day limit (`view` 1): the palette set, the events it posts handled and the view painted.
void BM_AppearanceSwitch(benchmark::State& state)
{
    const auto rows = switchReadings();
    const std::pair domain { dateFromUnixSeconds(kStart), dateFromUnixSeconds(kStart + 400 * 3600) };
    std::unique_ptr<QWidget> view;
    if (state.range(0) == 0) {
        view = std::make_unique<ModelWindowHistoryView>(
            ModelWindowHistoryPlot { ModelKind::codex(), rows, domain, 3 * 3600, 230, std::nullopt, {} });
    } else {
        auto series = ModelAllowanceSeries::build(rows, 3 * 3600);
        const auto weekly = std::find_if(
            series.begin(), series.end(), [](const ModelAllowanceSeries& each) { return each.window == "7 days"; });
        view = std::make_unique<ModelConsumptionPlotView>(
            ModelConsumptionPlot { std::make_shared<const ModelAllowanceSeries>(*weekly), domain, 3 * 3600, false,
                std::nullopt, std::nullopt, {} });
    }
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->resize(1132, view->sizeHint().height());
    view->show();
    const QPalette light = QApplication::palette();
    QPalette dark = light;
    for (const auto role : { QPalette::Window, QPalette::Base, QPalette::Button })
        dark.setColor(role, QColor(30, 30, 32));
    for (const auto role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        dark.setColor(role, QColor(235, 235, 240));
    QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
    bool toDark = true;
    for (auto _ : state) {
        QApplication::setPalette(toDark ? dark : light);
        toDark = !toDark;
        QCoreApplication::processEvents();
        paint(*view, image);
    }
    QApplication::setPalette(light);
}
BENCHMARK(BM_AppearanceSwitch)->Arg(0)->Arg(1)->ArgName("view")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runQtBenchmarks(argc, argv);
}
