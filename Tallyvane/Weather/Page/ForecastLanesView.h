#pragma once

#include <QWidget>

#include "Tallyvane/Weather/Page/ForecastLanesContent.h"
#include "Tallyvane/Weather/Page/WeatherForecastChart.h"

class QLabel;

namespace tallyvane {

class ChartView;
class SolarMemo;

// The lanes chart in the one chart widget, the read-out line of the hour under the pointer and
// the legend. The selection follows the pointer over the plot.
class ForecastLanesView : public QWidget {
    Q_OBJECT
public:
    ForecastLanesView(WeatherForecastChart chart, SolarMemo& memo, QWidget* parent = nullptr);
    // New lanes in the same widget: the read-out follows the pointer where it stands.
    void setChart(WeatherForecastChart chart);

    ChartView* chartView() const { return m_chartView; }
    QLabel* readoutLabel() const { return m_readout; }
    const WeatherForecastChart& chart() const { return m_chart; }

private:
    void followPointer();
    void fillLegend();

    WeatherForecastChart m_chart;
    SolarMemo& m_memo;
    ChartView* m_chartView;
    QLabel* m_readout;
    QWidget* m_legend;
    std::vector<ForecastLanesContent::LegendItem> m_legendItems;
};

} // namespace tallyvane
