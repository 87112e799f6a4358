#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "MeterCore/AppSettings.h"
#include "MeterCore/Calendar.h"
#include "Tallyvane/Weather/SolarMemo.h"
#include "WeatherCore/ConsensusForecast.h"
#include "WeatherCore/SourceForecast.h"

namespace tallyvane::ConsensusBuilder {

// What the consensus of the configured place is built from: the central model's state at the
// moment of the read.
struct Input {
    std::optional<Place> place;
    const std::vector<SourceForecast>& forecasts;
    bool hasIssues = false;
    // The central model's temperature with its unit ("12°C"), in the user's unit.
    std::function<std::string(double celsius)> temperatureText;
    std::string locationID; // the selected saved place's id, or the store's fallback id
    Date now;
    const Calendar& calendar;
};

// The blended forecast: 240 blended hours, the calendar days with sun times from the memo, the
// alerts of every held forecast, the agreement line and the feeds' names. None without a place
// or without a blended hour.
std::optional<ConsensusForecast> build(const Input& input, SolarMemo& memo);

// "3 forecast feeds · Close agreement · Source range 11°C–12°C"
std::string agreementLine(
    long long feeds, double low, double high, const std::function<std::string(double celsius)>& temperatureText);

} // namespace tallyvane::ConsensusBuilder
