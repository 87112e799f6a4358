#pragma once

#include <optional>
#include <string>
#include <vector>

#include "MeterCore/AppSettings.h"
#include "MeterCore/Date.h"
#include "Tallyvane/Weather/Widgets/WeatherContext.h"
#include "WeatherCore/AirQualityReading.h"
#include "WeatherCore/CombinedPoint.h"
#include "WeatherCore/ForecastDaySummary.h"
#include "WeatherCore/ProviderUSAirQualityIndex.h"
#include "WeatherCore/PublicWeatherAlert.h"
#include "WeatherCore/SourceForecast.h"
#include "WeatherCore/WeatherSettings.h"

namespace tallyvane {

// What every section of the weather dropdown reads, computed once per rebuild: the blend of the
// current forecasts for ten days, their day summaries, the alerts in force, the newest fetch time,
// the provider's air-quality index and the texts' context. A plain value.
struct WeatherMenuSnapshot {
    static constexpr int kHours = 240;
    static constexpr std::size_t kMaximumDays = 10;

    struct Inputs {
        const std::vector<SourceForecast>& forecasts;
        const WeatherSettings& settings;
        std::optional<Place> place;
        std::optional<AirQualityReading> airQuality;
        Date now;
        Calendar calendar = Calendar::current();
        ClockText::HourCycle hourCycle = ClockText::localeHourCycle();
    };

    std::vector<CombinedPoint> points; // from the hour that holds `now`, at most 240
    std::vector<ForecastDaySummary> days; // at most 10
    std::vector<PublicWeatherAlert> alerts; // in force at `now`; none when alerts are off
    std::optional<Date> fetched; // newest fetch among the forecasts still current
    std::optional<ProviderUSAirQualityIndex> aqi;
    WeatherContext ctx;
    std::string placeName; // the place's name up to its first comma
    Date now {};

    static WeatherMenuSnapshot make(const Inputs& inputs);
    // The text before the first comma, untrimmed.
    static std::string shortPlaceName(const std::string& name);
};

} // namespace tallyvane
