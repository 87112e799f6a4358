#pragma once

#include <optional>
#include <vector>

#include "MeterCore/Calendar.h"
#include "WeatherCore/ConsensusForecast.h"

namespace tallyvane::WeatherTimelineProjection {

// Carries a consensus forecast, built at one moment, forward to a later moment `now`: which
// sample stands for the present, what still lies ahead, and when a view of it must redraw or
// reload. Pure; the calendar decides hours, days and minutes.

// The sample standing for t: the latest sample at or before t + 1 s, valid for its gap to the
// next sample held to 900...5400 s, or for 2700 s (inclusive) when it is the last.
std::optional<WeatherSample> sampleAt(const std::vector<WeatherSample>& samples, Date t);

std::optional<ConsensusForecast> forecastAt(
    const std::optional<ConsensusForecast>& forecast, Date now, const WeatherSettings& settings);

std::optional<ConsensusForecast> timeline(const std::optional<ConsensusForecast>& forecast, Date now,
    const WeatherSettings& settings, const Calendar& calendar = Calendar::current());

bool needsReload(const std::optional<ConsensusForecast>& forecast, const WeatherSettings& settings, Date now);
Date reloadAfter(bool usable, const WeatherSettings& settings, Date t);
Date reloadDate(const std::optional<ConsensusForecast>& forecast, const WeatherSettings& settings, Date now);
std::optional<Date> nextRefreshDate(const std::optional<ConsensusForecast>& forecast, const WeatherSettings& settings,
    const Calendar& calendar = Calendar::current());
std::vector<Date> entryDates(const std::optional<ConsensusForecast>& forecast, const WeatherSettings& settings,
    Date now, int hours = 48, const Calendar& calendar = Calendar::current());

} // namespace tallyvane::WeatherTimelineProjection
