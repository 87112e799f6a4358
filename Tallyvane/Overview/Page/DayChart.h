#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include "MeterCore/Date.h"
#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Overview/BriefingStatistics.h"

namespace tallyvane {

// One calendar day of hourly values over a fixed 24-hour axis: bars or a line, the usual range up
// to the present moment, a now marker and five fixed hour labels. The card hands in everything;
// the chart computes nothing from history.
struct DayChartContent {
    enum class Style { bars, line };

    std::string title;
    std::vector<std::pair<Date, double>> series; // one point per hour, stamped with its start
    Date start; // the axis spans 86,400 s from here
    Date now; // within the day
    std::optional<BriefingStatistics::Range> band;
    const NamedColor* color = &MeterChartStyle::blue(); // a palette entry, resolved at each paint
    Style style = Style::bars;
    std::optional<double> maxValue; // a fixed top; else the data's top with 10 % headroom
    std::function<std::string(double largest)> summary;

    // The chart read as one element: the summary of the largest value, or the title and
    // ": no readings yet" for an empty series.
    std::string spokenLabel() const;
};

// Where the plot's shapes go in a plot of width × height (origin top left).
struct DayChartGeometry {
    double top = 0; // the value at the upper edge
    std::optional<QRectF> band;
    std::vector<QRectF> bars;
    std::vector<QPointF> line; // line style: through the hours' middles; empty below two points
    double nowX = 0;

    static DayChartGeometry layout(const DayChartContent& content, double width, double height);
};

class DayChart : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPlotHeight = 54;

    explicit DayChart(DayChartContent content, QWidget* parent = nullptr);
    const DayChartContent& content() const { return m_content; }
    void setContent(DayChartContent content);
    // The plot's rectangle inside the widget.
    QRect plotRect() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int titleHeight() const;
    int labelsHeight() const;

    DayChartContent m_content;
};

} // namespace tallyvane
