#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "MeterCore/Date.h"

namespace tallyvane {

// The hourly weather service the apple source reads, as a small interface of our own: the
// platform service it stands for does not exist on Linux, so the program runs with
// UnavailableWeatherKitService and tests hand in their own.
enum class WeatherKitCondition {
    blizzard,
    blowingDust,
    blowingSnow,
    breezy,
    clear,
    cloudy,
    drizzle,
    flurries,
    foggy,
    freezingDrizzle,
    freezingRain,
    frigid,
    hail,
    haze,
    heavyRain,
    heavySnow,
    hot,
    hurricane,
    isolatedThunderstorms,
    mostlyClear,
    mostlyCloudy,
    partlyCloudy,
    rain,
    scatteredThunderstorms,
    sleet,
    smoky,
    snow,
    strongStorms,
    sunFlurries,
    sunShowers,
    thunderstorms,
    tropicalStorm,
    windy,
    wintryMix,
};

// One hour, already in the units of the forecast records.
struct WeatherKitHour {
    Date date {};
    double temperature = 0; // °C
    double apparentTemperature = 0; // °C
    double dewPoint = 0; // °C
    double windSpeed = 0; // km/h
    double windDirection = 0; // degrees
    std::optional<double> windGust {}; // km/h
    double precipitationChance = 0; // fraction 0-1
    double precipitationAmount = 0; // mm
    WeatherKitCondition condition = WeatherKitCondition::clear;
    double humidity = 0; // fraction 0-1
    double pressure = 0; // hPa
    double cloudCover = 0; // fraction 0-1
};

struct WeatherKitForecast {
    std::vector<WeatherKitHour> hours; // in time order
    Date issuedAt {}; // when the forecast was issued
    Date expirationDate {};
};

struct WeatherKitAttribution {
    std::string serviceName;
    std::string legalPageURL;
    std::string combinedMarkDarkURL;
    std::string combinedMarkLightURL;
};

class WeatherKitService {
public:
    virtual ~WeatherKitService() = default;
    // The hours from `start` to `end` at the coordinate.
    virtual WeatherKitForecast hourlyForecast(
        double latitude, double longitude, Date start, Date end, std::stop_token stop)
        = 0;
    virtual WeatherKitAttribution attribution(std::stop_token stop) = 0;
};

// The service on Linux: every forecast call fails with "Apple returned no current forecast. Other
// sources remain available."
class UnavailableWeatherKitService final : public WeatherKitService {
public:
    WeatherKitForecast hourlyForecast(
        double latitude, double longitude, Date start, Date end, std::stop_token stop) override;
    WeatherKitAttribution attribution(std::stop_token stop) override;
};

} // namespace tallyvane
