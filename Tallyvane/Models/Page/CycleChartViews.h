#pragma once

#include <QWidget>

#include "MeterCore/Calendar.h"
#include "Tallyvane/Models/Page/ModelCycleChart.h"
#include "Tallyvane/Models/Page/ModelPastCyclesChart.h"

class QLabel;

namespace tallyvane {

class ChartView;

// The weekly cycle chart with its read-out row and legend; the pointer sets the chart's hour.
class CycleChartView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPlotHeight = 240;

    CycleChartView(ModelCycleChart chart, QWidget* parent = nullptr);
    const ModelCycleChart& chart() const { return m_chart; }
    ChartView* plot() const { return m_plot; }
    // Shows another chart in place; the pointer's hour stays.
    void setChart(ModelCycleChart chart);
    // The pointer at widget x `position` of the plot; none: the pointer left.
    void hoverAt(std::optional<double> position);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void update();

    ModelCycleChart m_chart;
    ChartView* m_plot;
    // The read-out row: the time, this cycle's reading and the previous cycles' range.
    QWidget* m_readout;
    QLabel* m_readoutTime;
    QLabel* m_readoutThisCycle;
    QLabel* m_readoutPrevious;
    QWidget* m_legend;
};

// The past-cycles timeline with its legend or, while the pointer is over a cycle, its summary.
class PastCyclesChartView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPlotHeight = 130;

    PastCyclesChartView(ModelPastCyclesChart chart, Calendar calendar, QWidget* parent = nullptr);
    const ModelPastCyclesChart& chart() const { return m_chart; }
    ChartView* plot() const { return m_plot; }
    // Shows another chart of the same colour in place; a cycle under the pointer is let go.
    void setChart(ModelPastCyclesChart chart);
    void hoverAt(std::optional<double> position);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void update();

    ModelPastCyclesChart m_chart;
    Calendar m_calendar;
    ChartView* m_plot;
    QWidget* m_legend;
    QLabel* m_selection;
};

} // namespace tallyvane
