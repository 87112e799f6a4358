#pragma once

#include <QColor>
#include <QUuid>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Tallyvane/Charts/ChartContent.h"
#include "Tallyvane/Models/ModelInsights.h"
#include "Tallyvane/Models/ModelTimeFormat.h"
#include "Tallyvane/Models/Page/LegendSwatch.h"

namespace tallyvane {

// One provider's weekly allowance through the current cycle against the hours since it began, over
// up to eight previous cycles aligned to their own start, with the projection wedge to the reset,
// the cap and the present moment. A value rebuilt on every redraw; `hover` is the pointer's hour.
// The lines and the read-out step through the cycles' samples in place, and assistive technology
// is offered each reading only when it asks: nine cycles hold thousands of readings.
struct ModelCycleChart {
    static constexpr double kHours = 168;
    static constexpr std::size_t kPastCycles = 8;

    struct Point {
        QUuid id = QUuid::createUuid(); // fresh for every point made
        std::string series; // the cycle's reset, "-" and the segment number within the cycle
        double hours = 0;
        double used = 0;
        bool current = false;

        bool operator==(const Point&) const = default;
    };

    struct Readout {
        std::string time;
        std::string thisCycle;
        std::optional<std::string> previous;
    };

    explicit ModelCycleChart(ModelInsights insightsValue, ModelTimeFormat formatValue = {});

    ModelInsights insights;
    ModelTimeFormat format;
    std::optional<double> hover;
    QColor color;
    double maximumGap = 10'800;

    // Every drawn reading as a labelled point, the past cycles oldest first, then the current one.
    std::vector<Point> points() const;
    void appendCyclePoints(const AllowanceCycleSummary& cycle, bool current, std::vector<Point>& out) const;
    // The past cycles drawn: the last `kPastCycles`.
    std::span<const AllowanceCycleSummary> drawnPast() const;
    // Hours from the current cycle's start to the insights' `now`; none without a current cycle.
    std::optional<double> nowHours() const;
    bool showsStartBand() const;
    // "Now · 42%"; "Now · " without a weekly window.
    std::string nowLabel() const;
    // The marks in drawing order, lines drawn as steps with one series per style. Assistive
    // technology hears the band, the cap, the projection and the rules, then every reading of the
    // cycles' lines, each with its plotted values under their names.
    ChartContent content() const;
    // Offers every drawn reading, the past cycles' oldest first, as "Previous cycle" or "This cycle"
    // with its hours, its use and its cycle; made when assistive technology asks for them.
    void addReadingMarks(ChartContent& content) const;
    std::optional<Readout> readout() const;
    std::vector<LegendSwatch> legend() const;
    // The hour under a pointer hour value, clamped to the cycle.
    static double clampedHour(double hours);
};

} // namespace tallyvane
