// The dashboard's traffic-history section over the whole 24-hour history (60,000 readings): one
// store publish (new readings: the section is evaluated and painted) and one hover move (a new
// inspected time: evaluated and painted again).
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>

#include "Tallyvane/Bandwidth/Dashboard/DashboardTrafficHistory.h"
#include "Tallyvane/Charts/ChartView.h"
#include "bench/QtBenchmarkMain.h"

namespace {

using namespace tallyvane;

const Date kEnd = dateFromUnixSeconds(1'765'600'000);

std::vector<BandwidthRatePoint> dayOfReadings()
{
    std::vector<BandwidthRatePoint> points;
    constexpr int count = 60'000;
    for (int i = 0; i < count; ++i) {
        const double age = (count - i) * 1.44;
        // A gap every few minutes, so the lines break.
        if (i % 400 < 12)
            continue;
        points.push_back({ kEnd - Seconds(age), 1e6 + 8e5 * std::sin(i / 40.0) + 2e5 * std::sin(i * 1.3),
            2e5 + 1e5 * std::sin(i / 90.0) });
    }
    return points;
}

struct Stage {
    ManualClock clock { kEnd };
    DashboardTrafficHistory section { { clock, Calendar::utc(), ClockText::HourCycle::twentyFourHour } };
    QImage target { 440, 320, QImage::Format_ARGB32_Premultiplied };
    QPainter painter;
    std::vector<BandwidthRatePoint> points = dayOfReadings();

    explicit Stage(int minutes)
    {
        section.resize(440, 320);
        // Shown (offscreen), so its children are laid out and painted as in a window.
        section.show();
        section.setMinutes(minutes);
        section.setInputs(points, BandwidthUISettings {});
        target.fill(Qt::white);
        painter.begin(&target);
    }
    void paint()
    {
        section.render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
        benchmark::DoNotOptimize(target.constBits());
    }
};

void BM_PublishAndPaint(benchmark::State& state)
{
    Stage stage(int(state.range(0)));
    for (auto _ : state) {
        stage.section.setInputs(stage.points, BandwidthUISettings {});
        stage.paint();
    }
    state.counters["points"] = double(stage.section.content().plotSamples().size());
}
BENCHMARK(BM_PublishAndPaint)->Arg(10)->Arg(60)->Unit(benchmark::kMillisecond);

void BM_HoverAndPaint(benchmark::State& state)
{
    Stage stage(int(state.range(0)));
    const QRectF plot = stage.section.chart()->plotRect();
    double x = plot.left();
    for (auto _ : state) {
        x = x + 7 > plot.right() ? plot.left() : x + 7;
        stage.section.hoverAt(x);
        stage.paint();
    }
}
BENCHMARK(BM_HoverAndPaint)->Arg(10)->Arg(60)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runQtBenchmarks(argc, argv);
}
