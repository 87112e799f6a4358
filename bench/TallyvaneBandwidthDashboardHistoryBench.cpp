// The dashboard's traffic-history section handed the whole 24-hour history (60,000 readings), of
// which it shows the last 10 or 60 minutes (about 400 or 2,400 points, the "points" counter): one
// store publish (new readings: the section picks its window, is evaluated and painted) and one
// hover move (a new inspected time: evaluated and painted again). The section has no wider window,
// so no paint here draws the 60,000 readings.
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

void BM_PublishDayPaintWindow(benchmark::State& state)
{
    Stage stage(int(state.range(0)));
    for (auto _ : state) {
        stage.section.setInputs(stage.points, BandwidthUISettings {});
        stage.paint();
    }
    state.counters["readings"] = double(stage.points.size());
    state.counters["points"] = double(stage.section.content().plotSamples().size());
}
BENCHMARK(BM_PublishDayPaintWindow)->Arg(10)->Arg(60)->Unit(benchmark::kMillisecond);

void BM_HoverPaintWindow(benchmark::State& state)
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
BENCHMARK(BM_HoverPaintWindow)->Arg(10)->Arg(60)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runQtBenchmarks(argc, argv);
}
