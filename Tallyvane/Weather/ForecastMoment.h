#pragma once

#include <array>
#include <memory>
#include <vector>

#include "MeterCore/Date.h"
#include "Tallyvane/Model/ForecastList.h"
#include "WeatherCore/SourceForecast.h"
#include "WeatherCore/WeatherSource.h"

namespace tallyvane {

// What of the moment a blend of the held forecasts depends on: the list (replaced whole on every
// change, never changed in place), the current hour, and the current forecast of each source.
// At two moments alike the blended hours, the current forecasts and their next expiry are the
// same, so what is made of them alone may be kept between the two.
struct ForecastMoment {
    std::weak_ptr<const std::vector<SourceForecast>> forecasts;
    Date hour;
    std::array<const SourceForecast*, kAllWeatherSources.size()> current {};

    static ForecastMoment of(const ForecastList& forecasts, Date now);
    bool sameAs(const ForecastMoment& other) const;
};

} // namespace tallyvane
