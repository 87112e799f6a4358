#pragma once

#include <map>
#include <string>

#include "MeterCore/Date.h"
#include "WeatherCore/SourceForecast.h"

namespace tallyvane {

// The hourly precipitation probabilities of one DWD MOSMIX station, in memory only.
struct DWDProbabilityForecast {
    std::string stationID; // five characters, as asked for
    Date issuedAt {}; // the MOSMIX run
    std::map<Date, double> hourly; // percent, keyed by the start of the hour it covers

    bool operator==(const DWDProbabilityForecast&) const = default;

    // The Bright Sky forecast of the same station, fetched less than 18 hours from the run, with
    // the file's probability as `rainChance` of every point whose hour it covers; anything else
    // comes back unchanged.
    SourceForecast apply(const SourceForecast& forecast) const;
};

} // namespace tallyvane
