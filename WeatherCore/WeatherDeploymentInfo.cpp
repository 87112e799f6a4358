#include "WeatherCore/WeatherDeployment.h"

namespace tallyvane::WeatherDeployment {

// This build: no WeatherKit (it does not exist on Linux), no WeatherAPI endpoint of our own
// (users add their own keys instead), and air quality from the free Open-Meteo service the
// program already speaks, so the weather meter shows air quality without any setup.
const Info& buildInfo()
{
    static const Info kInfo {
        { std::string(kAirQualityEndpoint), std::string("https://air-quality-api.open-meteo.com/v1/air-quality") },
        { std::string(kAirQualityProvider), std::string("open-meteo") },
    };
    return kInfo;
}

} // namespace tallyvane::WeatherDeployment
