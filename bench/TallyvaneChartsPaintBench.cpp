// The chart widget's hot paths: painting a long series at window size after new content (what a
// publish costs), the repaint of unchanged content (the kept layers copied), and the hover look-up.
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>

#include "Tallyvane/Charts/ChartSampling.h"
#include "Tallyvane/Charts/ChartView.h"
#include "bench/ChartPaintLoop.h"
#include "bench/QtBenchmarkMain.h"

namespace {

using namespace tallyvane;

ChartContent series(ChartMark mark, int count, double phase = 0)
{
    ChartContent content;
    ChartSeries series;
    series.name = "CPU";
    series.mark = mark;
    const double start = 1'765'440'000;
    for (int i = 0; i < count; ++i)
        series.points.push_back({ start + i * 60.0, 50 + 30 * std::sin(i / 50.0 + phase) + 15 * std::sin(i * 1.7) });
    content.series.push_back(std::move(series));
    return content;
}

ChartContent tenThousandPoints(ChartMark mark)
{
    return series(mark, 10'000);
}

// A chart at window size and one painter on its target for the whole run, as a window's backing
// store has: the figure is the chart's own painting, background fill included, without a new
// buffer per frame.
struct Canvas {
    ChartView chart;
    QImage target { 1120, 790, QImage::Format_ARGB32_Premultiplied };
    QPainter painter;

    Canvas()
    {
        chart.setCalendar(Calendar::utc());
        chart.resize(target.size());
        target.fill(Qt::white);
        painter.begin(&target);
    }
};

// Every paint after new content: the layers drawn again.
void paint(benchmark::State& state, ChartMark mark, int count)
{
    Canvas canvas;
    paintEachNewContent(state, canvas.chart, canvas.painter, series(mark, count), series(mark, count, 1));
}

// A repaint with unchanged content (an expose, a hover): the kept layers copied.
void repaint(benchmark::State& state, ChartContent content)
{
    Canvas canvas;
    canvas.chart.setContent(std::move(content));
    for (auto _ : state) {
        canvas.chart.render(&canvas.painter, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        benchmark::DoNotOptimize(canvas.target.constBits());
    }
}

// Axes, grid and labels alone: what every chart pays before its marks.
void BM_PaintTwoPoints(benchmark::State& state)
{
    paint(state, ChartMark::line, 2);
}
BENCHMARK(BM_PaintTwoPoints)->Unit(benchmark::kMillisecond);

void BM_PaintLine10000(benchmark::State& state)
{
    paint(state, ChartMark::line, 10'000);
}
BENCHMARK(BM_PaintLine10000)->Unit(benchmark::kMillisecond);

void BM_RepaintKeptLine10000(benchmark::State& state)
{
    repaint(state, tenThousandPoints(ChartMark::line));
}
BENCHMARK(BM_RepaintKeptLine10000)->Unit(benchmark::kMillisecond);

void BM_PaintArea10000(benchmark::State& state)
{
    paint(state, ChartMark::area, 10'000);
}
BENCHMARK(BM_PaintArea10000)->Unit(benchmark::kMillisecond);

void BM_NearestIndex10000(benchmark::State& state)
{
    const auto content = tenThousandPoints(ChartMark::line);
    const auto& points = content.series[0].points;
    double x = points.front().x;
    for (auto _ : state) {
        x += 3'601;
        if (x > points.back().x)
            x = points.front().x;
        benchmark::DoNotOptimize(ChartSampling::nearestIndex(points, x));
    }
}
BENCHMARK(BM_NearestIndex10000)->Unit(benchmark::kNanosecond);

} // namespace

int main(int argc, char** argv)
{
    return runQtBenchmarks(argc, argv);
}
