#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "MeterCore/Date.h"
#include "MeterCore/DateJson.h"

namespace tallyvane {

// The decoded METAR of the nearest reporting airport.
struct AirportObservation {
    std::string stationID {}; // four-character ICAO identifier
    std::string stationName {};
    double latitude = 0;
    double longitude = 0;
    std::optional<double> elevationMetres {};
    double distanceMetres = 0; // great-circle distance from the place
    Date observedAt {};
    Date fetchedAt {}; // the receive time the cached GET returned with the body
    double temperatureC = 0;
    std::optional<double> dewPointC {};
    std::optional<double> windKph {};
    std::optional<double> gustKph {};
    std::optional<double> windDirection {};
    bool variableWind = false;
    std::optional<double> altimeterHpa {};
    std::optional<double> visibilityMiles {};
    bool visibilityIsLowerBound = false; // reported as "10+"
    std::optional<std::string> clouds {};
    std::optional<std::string> weather {};
    std::optional<std::string> rawReport {};

    bool operator==(const AirportObservation&) const = default;

    // Observed at most 90 minutes ago (or up to 5 minutes ahead) at a station within 50 km: the
    // rule for using a report and for showing an earlier one.
    bool isFresh(Date now) const;
};

void to_json(nlohmann::json& j, const AirportObservation& observation);
// Every non-optional member, Booleans included, is required.
void from_json(const nlohmann::json& j, AirportObservation& observation);

} // namespace tallyvane
