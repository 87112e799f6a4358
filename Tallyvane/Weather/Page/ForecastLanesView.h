#pragma once

#include <QWidget>

#include <array>
#include <utility>

#include "Tallyvane/Weather/Page/ForecastLanesContent.h"
#include "Tallyvane/Weather/Page/WeatherForecastChart.h"

class QLabel;

namespace tallyvane {

class ChartView;
class SolarMemo;

// The lanes chart in the one chart widget, the read-out line of the selected hour and the legend.
// The hour is selected by clicking or dragging across the plot and kept until the next one.
class ForecastLanesView : public QWidget {
    Q_OBJECT
public:
    ForecastLanesView(WeatherForecastChart chart, SolarMemo& memo, QWidget* parent = nullptr);
    // New lanes in the same widget: the selection is kept and resolved to the new hours.
    void setChart(WeatherForecastChart chart);

    ChartView* chartView() const { return m_chartView; }
    // The read-out row under the plot; its accessible name is the whole line as one text.
    QWidget* readout() const { return m_readout; }
    QString readoutText() const { return m_readout->accessibleName(); }
    QLabel* readoutHour() const { return m_hour; }
    const WeatherForecastChart& chart() const { return m_chart; }

private:
    static constexpr int kReadoutPairs = 7;

    void buildReadout();
    void followSelection();
    void fillLegend();

    WeatherForecastChart m_chart;
    SolarMemo& m_memo;
    ChartView* m_chartView;
    QWidget* m_readout;
    QLabel* m_hour;
    // Each pair's label and value.
    std::array<std::pair<QLabel*, QLabel*>, kReadoutPairs> m_pairs {};
    QWidget* m_legend;
    std::vector<ForecastLanesContent::LegendItem> m_legendItems;
};

} // namespace tallyvane
