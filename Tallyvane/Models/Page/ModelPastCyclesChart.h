#pragma once

#include <QColor>

#include <optional>
#include <string>
#include <vector>

#include "Tallyvane/Charts/ChartContent.h"
#include "Tallyvane/Models/ModelInsights.h"
#include "Tallyvane/Models/ModelTimeFormat.h"
#include "Tallyvane/Models/Page/LegendSwatch.h"

namespace tallyvane {

// One provider's weekly cycles side by side on a time axis: a bar per cycle from its start to its
// end, as high as its peak use, with an orange triangle where a cycle restarted more than an hour
// early. `selected` is the cycle under the pointer.
struct ModelPastCyclesChart {
    static constexpr double kEarlyRestartSeconds = 3600;

    explicit ModelPastCyclesChart(ModelInsights insightsValue, ModelTimeFormat formatValue = {});

    ModelInsights insights;
    ModelTimeFormat format;
    std::optional<AllowanceCycleSummary> selected;
    QColor color;

    // The past cycles in their order, then the current one.
    std::vector<AllowanceCycleSummary> cycles() const;
    bool isCurrent(const AllowanceCycleSummary& cycle) const;
    // The current cycle stops at the insights' `now`; every other one at its end.
    Date drawnEnd(const AllowanceCycleSummary& cycle) const;
    static bool restartedEarly(const AllowanceCycleSummary& cycle);
    // The first cycle whose start and stored end hold the date.
    std::optional<AllowanceCycleSummary> cycleAt(Date date) const;
    ChartContent content(const Calendar& calendar) const;
    // The selected cycle's summary line; none while nothing is selected (the legend shows then).
    std::optional<std::string> selectionText() const;
};

// Marks every 7 calendar days from the first local midnight at or after `low`, labelled with the day
// and abbreviated month.
std::vector<std::pair<double, std::string>> weeklyDateTicks(
    double low, double high, const Calendar& calendar, const ModelTimeFormat& format);

} // namespace tallyvane
