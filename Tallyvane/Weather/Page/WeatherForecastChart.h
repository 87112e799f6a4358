#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "MeterCore/Date.h"
#include "Tallyvane/Weather/Widgets/WeatherContext.h"
#include "WeatherCore/AirportObservation.h"
#include "WeatherCore/CombinedPoint.h"

namespace tallyvane {

// The forecast lanes chart as a value: four lanes (temperature, rain, wind, clear-sky UV) stacked
// on one 0...100 scale over one time axis. Every derived value is a pure function of the record;
// the selection is the view's, resolved to the nearest point on each read.
struct WeatherForecastChart {
    using Lane = std::pair<double, double>;
    using Range = std::pair<double, double>;

    // One unbroken stretch of a series; its id ("temp0", "chance2") names the drawn series.
    struct Run {
        std::string id;
        std::vector<std::pair<Date, double>> points;
        bool operator==(const Run&) const = default;
    };

    std::vector<CombinedPoint> points;
    WeatherContext context;
    std::optional<AirportObservation> observation;
    std::optional<Date> selection;

    static constexpr Lane uvLane { 0, 4 };
    static constexpr Lane windLane { 9, 33 };
    static constexpr Lane rainLane { 39, 61 };
    static constexpr Lane tempLane { 68, 100 };
    // A step longer than three hours and a minute breaks a run.
    static constexpr double kRunGapSeconds = 10860;

    std::pair<Date, Date> timeDomain() const;
    Range temperatureDomain() const;
    double windScaleTop() const;
    double rainScaleTop() const;
    static double lanePosition(double value, Range domain, Lane lane);

    std::vector<Run> bandRuns() const;
    std::vector<Run> feelsRuns() const;
    std::vector<Run> temperatureRuns() const;
    std::vector<Run> rainChanceRuns() const;
    std::vector<Run> windRuns() const;

    std::optional<CombinedPoint> selectedPoint() const;
};

} // namespace tallyvane
