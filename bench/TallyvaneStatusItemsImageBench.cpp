// Drawing the menu-bar images, which are rebuilt on every status-item update.

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "Tallyvane/StatusItems/BandwidthMenuBarRenderer.h"
#include "Tallyvane/StatusItems/MenuBarCanvas.h"
#include "Tallyvane/StatusItems/MenuBarImageRenderer.h"
#include "bench/QtBenchmarkMain.h"

namespace {

using namespace tallyvane;

std::pair<std::string, std::string> megabytes(double rate)
{
    return { fmt::format("{:.1f}", rate / 1e6), "MB/s" };
}

void bandwidth(benchmark::State& state, BandwidthMenuBarRenderer::Layout layout)
{
    BandwidthMenuBarRenderer::Input input;
    input.layout = layout;
    input.showIcon = true;
    input.downloadRate = 12'345'678;
    input.uploadRate = 456'789;
    input.speedParts = megabytes;
    for (auto _ : state) {
        // A new renderer per update, as the status item makes one.
        const QImage image = BandwidthMenuBarRenderer(input).image(24, 2, Qt::black);
        benchmark::DoNotOptimize(image.constBits());
    }
}

// The font a square face's figure is drawn at, as the system item asks it each time a figure
// changes: at rest the load wanders among a few percents. Argument 0 searches afresh each time,
// as every redraw did; 1 asks fittedFont, which keeps the answers.
void BM_SquareFaceFittedFont(benchmark::State& state)
{
    const bool kept = state.range(0) == 1;
    std::vector<QString> texts;
    for (int percent = 3; percent < 9; ++percent)
        texts.push_back(QString::number(percent) + QLatin1Char('%'));
    std::size_t next = 0;
    for (auto _ : state) {
        const QString& text = texts[next++ % texts.size()];
        const auto font
            = kept ? MenuBarCanvas::fittedFont(text, 9, 6.75, 20) : MenuBarCanvas::searchFittedFont(text, 9, 6.75, 20);
        benchmark::DoNotOptimize(font);
    }
}
BENCHMARK(BM_SquareFaceFittedFont)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_BandwidthInline(benchmark::State& state)
{
    bandwidth(state, BandwidthMenuBarRenderer::Layout::inlined);
}
BENCHMARK(BM_BandwidthInline)->Unit(benchmark::kMicrosecond);

void BM_BandwidthStacked(benchmark::State& state)
{
    bandwidth(state, BandwidthMenuBarRenderer::Layout::stacked);
}
BENCHMARK(BM_BandwidthStacked)->Unit(benchmark::kMicrosecond);

void models(benchmark::State& state, MenuBarLabelStyle style)
{
    MenuBarImageRenderer::Options options;
    options.status = UsageStatus::high;
    options.iconMode = MenuBarIconMode::statusIcon;
    options.fontSize = MenuBarFontSize::regular;
    options.labelStyle = style;
    for (auto _ : state) {
        const QImage image = MenuBarImageRenderer::image("C 45%  Cl! 90%  Cl:W 12%  G 3%", options, 2);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_ModelsIcons(benchmark::State& state)
{
    models(state, MenuBarLabelStyle::icons);
}
BENCHMARK(BM_ModelsIcons)->Unit(benchmark::kMicrosecond);

void BM_ModelsLetters(benchmark::State& state)
{
    models(state, MenuBarLabelStyle::letters);
}
BENCHMARK(BM_ModelsLetters)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return runQtBenchmarks(argc, argv);
}
