// The models analysis page over 150,000 retained readings (30 days of four provider windows, one
// reading every 69 s each, handed over as the store's publisher hands a new row list): a full
// redraw of the page (build, lay out, paint at 1,180 points wide) in the consumption topic and in
// the compare workspace with and without the reading ledger open, and the rebuild of the retained rows and
// their series from such a list. Each redraw is measured twice: with nothing changed and at the
// minute tick; then redraws after a choice, the reading ledger open; and a new reading arriving.
#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <memory>

#include <time.h>

#include "MeterCore/tests/support/TemporaryFolder.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Model/AppEvents.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Model/ManualLoopClock.h"
#include "Tallyvane/Model/RuntimeJournal.h"
#include "Tallyvane/Models/Analysis/ModelAnalysisView.h"
#include "Tallyvane/Models/UsageRecorder.h"
#include "Tallyvane/Models/UsageStore.h"
#include "bench/QtBenchmarkMain.h"

namespace {

using namespace tallyvane;

constexpr double kBenchDay = 86'400;
constexpr std::size_t kRows = 150'000;

// A central model and models store in a temporary home holding the readings, and the page over them.
struct Stage {
    std::filesystem::path root = makeTemporaryFolder("tallyvane-bench-");
    ManualLoopClock clock { dateFromUnixSeconds(1'797'090'060) };
    std::unique_ptr<DefaultsStore> defaults;
    AppEvents events;
    std::unique_ptr<RuntimeJournal> journal;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<UsageStore> store;
    std::unique_ptr<ModelAnalysisView> view;
    std::vector<QuotaObservation> rows = makeRows(clock.now());

    Stage()
    {
        ::setenv("HOME", (root / "home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        std::filesystem::create_directories(root / "home");
        defaults = std::make_unique<DefaultsStore>(root / "config" / "defaults.json");
        defaults->set("window.models.days", { 30.0 });
        journal = std::make_unique<RuntimeJournal>(std::nullopt, clock, SystemLog {});
        model = std::make_unique<AppModel>(AppModelServices {
            .defaults = *defaults, .journal = *journal, .events = events, .clock = clock, .loopClock = clock });
        ModelKind::setClaudeAccounts({ { "work", "work", std::nullopt } });
        store = std::make_unique<UsageStore>(
            UsageStore::Services { .model = *model, .defaults = *defaults, .events = events, .clock = clock });
        for (const char* kind : { "codex", "claude", "claude.work" })
            model->setConnected(kind, true);
        view = std::make_unique<ModelAnalysisView>(
            ModelAnalysisView::Services { .model = *model, .store = *store, .defaults = *defaults, .clock = clock });
        view->resize(1180, 1400);
        view->appear();
        view->frame().reload(rows);
    }
    ~Stage()
    {
        view.reset();
        store.reset();
        model.reset();
        ModelKind::setClaudeAccounts({});
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    static std::vector<QuotaObservation> makeRows(Date now)
    {
        std::vector<QuotaObservation> rows;
        rows.reserve(kRows);
        const double step = 30 * kBenchDay / (kRows / 4.0);
        for (std::size_t i = 0; i < kRows / 4; ++i) {
            const Date at = now - Seconds(30 * kBenchDay - step * static_cast<double>(i));
            const double intoWeek = std::fmod(step * static_cast<double>(i), 7 * kBenchDay);
            const Date weekly = at + Seconds(7 * kBenchDay - intoWeek);
            const double intoFive = std::fmod(step * static_cast<double>(i), 18'000);
            const Date five = at + Seconds(18'000 - intoFive);
            const double used = 100 * intoWeek / (7 * kBenchDay);
            rows.push_back({ "Codex", "5 hours", 100 * intoFive / 18'000, at, at, five, std::nullopt, true });
            rows.push_back({ "Codex", "7 days", used, at, at, weekly, std::nullopt, true });
            rows.push_back({ "Claude", "7 days", used * 0.6, at, at, weekly, std::nullopt, true });
            rows.push_back({ "Claude \u00b7 Work", "7 days", used * 0.3, at, at, weekly, std::nullopt, true });
        }
        return rows;
    }
};

void paint(QWidget& widget, QImage& image)
{
    image.fill(Qt::white);
    QPainter painter(&image);
    widget.render(&painter);
}

// A redraw with nothing changed keeps the page's parts; one at the minute tick (the clock a minute
// on) hands the new time to the kept workspace, whose charts draw the moved range.
void redraws(benchmark::State& state, const char* workspace, bool details, bool minutes = false)
{
    Stage stage;
    stage.defaults->set("window.models.workspace", { std::string(workspace) });
    stage.view->setDetailsExpanded(details);
    if (stage.view->frame().retained().size() != kRows)
        state.SkipWithError("the store did not load every row");
    QImage image(1180, 1400, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        if (minutes) {
            stage.clock.advance(Seconds(60));
            stage.view->tick();
        } else {
            stage.view->redraw();
        }
        stage.view->widget()->adjustSize();
        paint(*stage.view, image);
    }
    state.counters["rows"] = static_cast<double>(stage.view->frame().retained().size());
}

void BM_RedrawConsumption(benchmark::State& state)
{
    redraws(state, "analysis", false);
}
BENCHMARK(BM_RedrawConsumption)->Unit(benchmark::kMillisecond);

void BM_RedrawCompare(benchmark::State& state)
{
    redraws(state, "compare", false);
}
BENCHMARK(BM_RedrawCompare)->Unit(benchmark::kMillisecond);

void BM_RedrawCompareWithLedger(benchmark::State& state)
{
    redraws(state, "compare", true);
}
BENCHMARK(BM_RedrawCompareWithLedger)->Unit(benchmark::kMillisecond);

void BM_MinuteConsumption(benchmark::State& state)
{
    redraws(state, "analysis", false, true);
}
BENCHMARK(BM_MinuteConsumption)->Unit(benchmark::kMillisecond);

void BM_MinuteCompare(benchmark::State& state)
{
    redraws(state, "compare", false, true);
}
BENCHMARK(BM_MinuteCompare)->Unit(benchmark::kMillisecond);

void BM_MinuteCompareWithLedger(benchmark::State& state)
{
    redraws(state, "compare", true, true);
}
BENCHMARK(BM_MinuteCompareWithLedger)->Unit(benchmark::kMillisecond);

// Each iteration makes one of two choices in turn, as a picker does, and redraws the page.
void choices(
    benchmark::State& state, const char* workspace, const std::function<void(ModelAnalysisFrame&, bool)>& choose)
{
    Stage stage;
    stage.defaults->set("window.models.workspace", { std::string(workspace) });
    stage.view->setDetailsExpanded(true);
    stage.view->redraw();
    QImage image(1180, 1400, QImage::Format_ARGB32_Premultiplied);
    bool other = false;
    for (auto _ : state) {
        other = !other;
        choose(stage.view->frame(), other);
        stage.view->redraw();
        stage.view->widget()->adjustSize();
        paint(*stage.view, image);
    }
}

// Another provider: the kept workspace and ledger take its series and rows.
void BM_ChoiceOfProviderWithLedger(benchmark::State& state)
{
    choices(state, "analysis",
        [](ModelAnalysisFrame& frame, bool other) { frame.chooseProvider(other ? "Claude" : "Codex"); });
}
BENCHMARK(BM_ChoiceOfProviderWithLedger)->Unit(benchmark::kMillisecond);

// Another of Codex's windows: only the chart and the inspector change.
void BM_ChoiceOfWindowWithLedger(benchmark::State& state)
{
    choices(state, "analysis",
        [](ModelAnalysisFrame& frame, bool other) { frame.chooseWindow(other ? "5 hours" : "7 days"); });
}
BENCHMARK(BM_ChoiceOfWindowWithLedger)->Unit(benchmark::kMillisecond);

// The compare workspace and back: each kept workspace is shown in turn, the ledger takes every
// provider's rows.
void BM_ChoiceOfWorkspaceWithLedger(benchmark::State& state)
{
    choices(state, "analysis",
        [](ModelAnalysisFrame& frame, bool other) { frame.settings().setWorkspace(other ? "compare" : "analysis"); });
}
BENCHMARK(BM_ChoiceOfWorkspaceWithLedger)->Unit(benchmark::kMillisecond);

void BM_RebuildRetained(benchmark::State& state)
{
    Stage stage;
    for (auto _ : state)
        stage.view->frame().reload(stage.rows);
}
BENCHMARK(BM_RebuildRetained)->Unit(benchmark::kMillisecond);

// A new reading arrives: the store hands the page its row list (150,000 rows and one more each
// time) and the page redraws. The figure is the main thread's CPU time from the hand-over to the
// painted page, rebuild included wherever it runs; the rebuild on the page's worker is left out.
void BM_NewReadingArrives(benchmark::State& state)
{
    Stage stage;
    stage.defaults->set("window.models.workspace", { std::string("analysis") });
    stage.view->setDetailsExpanded(state.range(0) != 0);
    UsageRecorder::RowList rows(stage.rows.begin(), stage.rows.end());
    stage.view->redraw();
    QImage image(1180, 1400, QImage::Format_ARGB32_Premultiplied);
    const auto threadSeconds = [] {
        timespec now {};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
    };
    for (auto _ : state) {
        stage.clock.advance(Seconds(69));
        const Date at = stage.clock.now();
        rows.push_back({ "Codex", "7 days", 50, at, at, at + Seconds(86'400), std::nullopt, true });
        const auto revision = stage.view->frame().revision();
        const double start = threadSeconds();
        stage.view->takeRows(rows);
        while (stage.view->frame().revision() == revision)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); // sleeps until the worker posts
        QCoreApplication::processEvents(); // the coalesced redraw
        stage.view->widget()->adjustSize();
        paint(*stage.view, image);
        state.SetIterationTime(threadSeconds() - start);
    }
    state.counters["rows"] = static_cast<double>(stage.view->frame().retained().size());
}
BENCHMARK(BM_NewReadingArrives)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runQtBenchmarks(argc, argv);
}
