#pragma once

#include <string>

#include "MeterCore/OutsideHosts.h"

namespace tallyvane {

// Where the weather core's outside services live. The program's host table by default; a test may
// point a host at loopback.
struct WeatherServiceConfiguration {
    std::string metNorwayHost = OutsideHosts::kMetNorway;
    std::string brightSkyHost = OutsideHosts::kBrightSky;
    std::string dwdOpenDataHost = OutsideHosts::kDWDOpenData;
    std::string openMeteoHost = OutsideHosts::kOpenMeteo;
    std::string openMeteoAirQualityHost = OutsideHosts::kOpenMeteoAirQuality;
    std::string nwsHost = OutsideHosts::kNWS;
    std::string aviationWeatherHost = OutsideHosts::kAviationWeather;
    // The services asked with the user's own key.
    std::string weatherAPIHost = OutsideHosts::kWeatherAPI;
    std::string pirateWeatherHost = OutsideHosts::kPirateWeather;
    std::string visualCrossingHost = OutsideHosts::kVisualCrossing;
    std::string gfsHost = OutsideHosts::kGFS; // the GFS GRIB filter service
    std::string gdpsHost = OutsideHosts::kGDPS; // the GDPS map server (parked source)
    std::string placeSearchHost = OutsideHosts::kPlaceSearch; // place names to coordinates
    std::string reverseGeocodingHost = OutsideHosts::kReverseGeocoding; // the current location's name
    // The web address that follows "Skyloam/0.1" in the User-Agent of every weather request, so
    // the services can reach the maker.
    std::string makerAddress = "https://github.com/tallyvane/tallyvane";

    std::string userAgent() const { return "Skyloam/0.1 " + makerAddress; }

    bool operator==(const WeatherServiceConfiguration&) const = default;
};

} // namespace tallyvane
