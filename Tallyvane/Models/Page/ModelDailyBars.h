#pragma once

#include <QColor>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "MeterCore/Calendar.h"
#include "MeterCore/Date.h"
#include "Tallyvane/Charts/ChartContent.h"
#include "Tallyvane/Models/ModelTimeFormat.h"

namespace tallyvane {

// Tokens per calendar day, one bar per day and series side by side, for the last `days` days up to
// and including today.
struct ModelDailyBars {
    static constexpr double kDefaultHeight = 110;

    struct Series {
        std::string name;
        QColor color {};
        std::map<Date, std::int64_t> days; // keyed by the start of a calendar day
        // In place of `color`: a palette key (`MeterChartStyle::byKey`), resolved as the chart
        // paints, so the bars follow a change of appearance.
        std::string colorKey {};
    };

    std::vector<Series> series;
    int days = 30;
    double height = kDefaultHeight;

    // The starts of the shown days, oldest first, today last.
    std::vector<Date> dayList(Date now, const Calendar& calendar) const;
    ChartContent content(Date now, const Calendar& calendar, const ModelTimeFormat& format) const;
    bool showsLegend() const { return series.size() >= 2; }
};

// The vertical-axis text of a token count: the fraction dropped, then written compactly.
std::string dailyTokenTick(double value);

} // namespace tallyvane
