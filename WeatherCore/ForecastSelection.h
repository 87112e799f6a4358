#pragma once

#include <optional>
#include <vector>

#include "MeterCore/Date.h"
#include "WeatherCore/SourceForecast.h"
#include "WeatherCore/WeatherSource.h"

namespace tallyvane::ForecastSelection {

// Start of the current UTC hour: floor(seconds since 1970 / 3600) × 3600.
Date currentHour(Date now);

// The newest forecast of `source` that is current at now (SourceForecast::isCurrent); of equal
// fetchedAt the first in the list. A pointer into `forecasts`, or null when there is none.
const SourceForecast* newestCurrent(WeatherSource source, const std::vector<SourceForecast>& forecasts, Date now);

// The forecasts that take part in the consensus at now: per source in declaration order its newest
// current forecast, kept only when one of its points lies within 1,800 s of the current hour (both
// sides inclusive) with a finite temperature. At most one per source.
std::vector<SourceForecast> latestPerSource(const std::vector<SourceForecast>& forecasts, Date now);

// Until when a consensus built now stays fresh: the latest expiresAt of latestPerSource; no value
// when no forecast is current.
std::optional<Date> nextExpiry(const std::vector<SourceForecast>& forecasts, Date now);

} // namespace tallyvane::ForecastSelection
