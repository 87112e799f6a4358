#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "MeterCore/Date.h"

namespace tallyvane {

// One hour of the consensus of all current sources; built by the blend, never stored. Its identity
// for lists and charts is `time`. Note the field order differs from ForecastPoint.
struct CombinedPoint {
    Date time {}; // start of the hour
    double temperature = 0; // consensus, °C
    double low = 0; // lowest contributing source temperature
    double high = 0; // highest contributing source temperature
    std::optional<double> rainChance {}; // percent 0-100
    std::optional<double> windKph {};
    std::string condition {};
    int contributors = 0; // source points that went into the hour
    std::optional<double> apparentTemperature {};
    std::optional<double> humidity {}; // fraction 0-1
    std::optional<double> rainMm {};
    std::optional<double> pressureHpa {};
    std::optional<double> dewPointC {};
    std::optional<double> windDirection {};
    std::optional<double> gustKph {};
    std::optional<double> cloudPercent {};
    std::optional<double> clearSkyUV {};

    bool operator==(const CombinedPoint&) const = default;

    const Date& id() const { return time; }
    // How well the sources agree on the temperature: "Single source", "Close agreement" (spread
    // at most 2 °C), "Mixed agreement" (at most 5 °C) or "Sources differ".
    std::string_view agreement() const;
};

} // namespace tallyvane
