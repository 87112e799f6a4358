#pragma once

#include <QPainter>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstddef>

#include "Tallyvane/Charts/ChartView.h"

// The benchmark loop of a chart paint after a publish: the chart keeps its drawn layers until new
// content comes, so each iteration hands it new content, alternating between the two given (the
// copy left out of the timing, as the producer builds it), and paints it through `painter`.
inline void paintEachNewContent(benchmark::State& state, tallyvane::ChartView& chart, QPainter& painter,
    const tallyvane::ChartContent& first, const tallyvane::ChartContent& second)
{
    std::size_t next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        tallyvane::ChartContent content = next++ % 2 ? second : first;
        state.ResumeTiming();
        chart.setContent(std::move(content));
        chart.render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        benchmark::DoNotOptimize(painter.device());
    }
}
