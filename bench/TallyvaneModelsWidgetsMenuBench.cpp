// The models dropdown's drawing work per reload, apart from the store: three providers with a
// week of weekly samples each (1,400 per provider, every 7.2 minutes), their card contents, the
// chart geometry with forecast and the legend; then the same built as widgets and painted, and
// the chart alone painted, at device pixel ratio 2.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>
#include <vector>

#include "Tallyvane/Kit/MenuDropdown.h"
#include "Tallyvane/Models/Widgets/ModelsAllowanceChart.h"
#include "Tallyvane/Models/Widgets/ModelsChartLegend.h"
#include "Tallyvane/Models/Widgets/ModelsMenuCard.h"
#include "Tallyvane/Models/Widgets/ModelsMenuContent.h"
#include "Tallyvane/Models/Widgets/ModelsMenuLegend.h"
#include "Tallyvane/Models/Widgets/ModelsProviderCard.h"
#include "bench/QtBenchmarkMain.h"

using namespace tallyvane;

namespace {

// A fixed instant from which the sample times, resets and forecasts are all counted, so the drawn
// content does not change with the day the benchmark runs.
const Date kNow = dateFromUnixSeconds(1'797'090'060);
constexpr int kSamples = 1'400;
// In seconds. Divided by kSamples it gives the sample spacing: 604,800 / 1,400 = 432 s.
constexpr double kWeek = 604'800;
// Locale and time zone are pinned so the formatted texts, and with them the text widths, do not
// follow the machine's settings.
const ModelTimeFormat kFormat { QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone::utc() };

// Builds one provider's insights by hand, with no store involved. finalUse scales the current
// cycle's samples, both usage windows and the forecast, so each provider draws a different curve.
ModelInsights provider(const ModelKind& kind, double finalUse)
{
    ModelInsights insights;
    insights.kind = kind;
    insights.now = kNow;
    insights.enabled = true;
    insights.connected = true;
    insights.observed = kNow - Seconds(60);
    const Date reset = kNow + Seconds(2 * 86'400);
    insights.weekly = UsageWindow { "7 days", finalUse, reset, std::nullopt };
    insights.shortWindow = UsageWindow { "5 hours", finalUse / 3, kNow + Seconds(7'200), std::nullopt };
    // Both optionals must be set before this line, since it dereferences them.
    insights.windows = { *insights.shortWindow, *insights.weekly };
    // A week of samples across two cycles: the earlier one reset five days ago.
    for (int i = 0; i < kSamples; ++i) {
        // Runs oldest first: i = 0 lies a full week before kNow, and the last sample 432 s before
        // it.
        const Date time = kNow - Seconds(kWeek * (kSamples - i) / kSamples);
        // True for i below 400. At i = 400 the sample lies exactly 432,000 s back, which the
        // strict comparison already counts to the current cycle.
        const bool earlier = time < kNow - Seconds(5 * 86'400);
        // With finalUse 48 the earlier cycle climbs from 0 to about 17.1 and the current one goes
        // on from about 13.7 to just under 48. Each sample carries the reset of its own cycle,
        // which is what tells the two apart.
        insights.samples.push_back({ time, earlier ? 60.0 * i / kSamples : finalUse * i / kSamples,
            earlier ? kNow - Seconds(5 * 86'400) : reset });
    }
    AllowanceProjection projection;
    projection.used = finalUse;
    projection.reset = reset;
    // Must agree with the reset above: five days elapsed plus the two still to come make the seven
    // of the duration.
    projection.elapsed = 5 * 86'400;
    projection.duration = kWeek;
    projection.averageAtReset = finalUse * 1.3;
    // For a finalUse of 71 the two forecasts are 92.3 and 113.6, so one stays below 100 and the
    // other passes it; for 48 and 22 both stay below.
    projection.recentAtReset = finalUse * 1.6;
    insights.projection = projection;
    return insights;
}

// Built on the first call and kept until the program ends, so references and pointers into it stay
// valid across the benchmarks.
const std::vector<ModelInsights>& providers()
{
    static const std::vector all { provider(ModelKind::claude(), 48), provider(ModelKind::codex(), 71),
        provider(ModelKind::gemini(), 22) };
    return all;
}

// Takes a logical size and allocates twice that in each direction; with the ratio set, painting
// still uses logical coordinates. The pixels start uninitialised, so callers fill the image before
// painting.
QImage canvas(QSize size)
{
    QImage image(size * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    return image;
}

// Everything the dropdown shows worked out, and the chart painted from it.
void contentAndChartPaint(benchmark::State& state)
{
    const QSizeF chartSize(MenuDropdown::contentWidth, ModelsMenuChart::kHeight);
    auto image = canvas(chartSize.toSize());
    std::size_t corners = 0;
    for (auto _ : state) {
        const auto shown = ModelsMenuContent::shownInsights(providers());
        std::vector<ModelsMenuCard::Card> cards;
        for (const auto* insights : shown)
            cards.push_back(ModelsMenuCard::card(*insights, kNow, kFormat));
        const auto content
            = ModelsMenuChart::build(shown, ModelsMenuRange::week, kNow, std::nullopt, chartSize, kFormat);
        const auto legend = ModelsMenuLegend::build(shown, ModelsMenuRange::week, kNow, std::nullopt, kFormat);
        // The image is reused between iterations, so the last chart has to be cleared first.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paintAllowanceChart(painter, content);
        painter.end();
        // Reset in each iteration, so the counter reports the corners of one chart and not a sum
        // over the run.
        corners = 0;
        for (const auto& series : content.series)
            corners += std::size_t(series.line.size());
        // Nothing draws the cards or the legend here, so without these two calls the compiler
        // could drop work whose result is unused.
        benchmark::DoNotOptimize(cards);
        benchmark::DoNotOptimize(legend);
    }
    state.counters["lineCorners"] = double(corners);
}
BENCHMARK(contentAndChartPaint)->Unit(benchmark::kMillisecond);

// The chart widget painted with 3 × 1,400 samples (its geometry built inside its paint).
void chartPaint(benchmark::State& state)
{
    const auto all = std::make_shared<const std::vector<ModelInsights>>(providers());
    ModelsAllowanceChart chart(kFormat);
    chart.resize(MenuDropdown::contentWidth, int(ModelsMenuChart::kHeight));
    // The state takes the shared vector along with the list of pointers to insights. It is set
    // once, outside the timing.
    chart.setState({ all, ModelsMenuContent::shownInsights(*all), kNow, ModelsMenuRange::week });
    auto image = canvas(chart.size());
    for (auto _ : state) {
        image.fill(Qt::transparent);
        // Draws the widget straight into the image; it is never shown on a screen.
        chart.render(&image);
    }
}
BENCHMARK(chartPaint)->Unit(benchmark::kMillisecond);

// The dropdown's content built as widgets (three cards, chart, legend), laid out and painted.
void widgetsBuiltAndPainted(benchmark::State& state)
{
    const auto all = std::make_shared<const std::vector<ModelInsights>>(providers());
    for (auto _ : state) {
        // A stack object made in each iteration: it deletes its layout and child widgets when the
        // iteration ends, so their destruction is timed too.
        QWidget page;
        auto* column = new QVBoxLayout(&page);
        column->setContentsMargins(
            MenuDropdown::spacing, MenuDropdown::spacing, MenuDropdown::spacing, MenuDropdown::spacing);
        column->setSpacing(MenuDropdown::spacing);
        const auto shown = ModelsMenuContent::shownInsights(*all);
        for (const auto* insights : shown)
            column->addWidget(new ModelsProviderCard(ModelsMenuCard::card(*insights, kNow, kFormat), &page));
        auto* chart = new ModelsAllowanceChart(kFormat, &page);
        chart->setState({ all, shown, kNow, ModelsMenuRange::week });
        column->addWidget(chart);
        auto* legend = new ModelsChartLegend(&page);
        legend->setContent(ModelsMenuLegend::build(shown, ModelsMenuRange::week, kNow, std::nullopt, kFormat));
        column->addWidget(legend);
        page.setFixedWidth(MenuDropdown::width);
        // The width is fixed first so the layout settles the height for that width; the canvas
        // below needs the final size.
        page.adjustSize();
        auto image = canvas(page.size());
        image.fill(Qt::white);
        page.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(widgetsBuiltAndPainted)->Unit(benchmark::kMillisecond);

} // namespace

// The BENCHMARK lines register their functions before main starts. A QWidget needs a QApplication
// and none is made here, so that is left to runQtBenchmarks.
int main(int argc, char** argv)
{
    return runQtBenchmarks(argc, argv);
}
