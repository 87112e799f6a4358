#pragma once

#include <string>

namespace tallyvane {

// Where the weather core's outside services live, in one table. Real public hosts by default; a
// test may point a host at loopback.
struct WeatherServiceConfiguration {
    std::string metNorwayHost = "api.met.no";
    std::string brightSkyHost = "api.brightsky.dev";
    std::string dwdOpenDataHost = "opendata.dwd.de";
    std::string openMeteoHost = "api.open-meteo.com";
    std::string openMeteoAirQualityHost = "air-quality-api.open-meteo.com";
    std::string nwsHost = "api.weather.gov";
    std::string aviationWeatherHost = "aviationweather.gov";
    // The services asked with the user's own key.
    std::string weatherAPIHost = "api.weatherapi.com";
    std::string pirateWeatherHost = "api.pirateweather.net";
    std::string visualCrossingHost = "weather.visualcrossing.com";
    std::string gfsHost = "nomads.ncep.noaa.gov"; // the GFS GRIB filter service
    std::string gdpsHost = "geo.weather.gc.ca"; // the GDPS map server (parked source)
    std::string placeSearchHost = "geocoding-api.open-meteo.com"; // place names to coordinates
    std::string reverseGeocodingHost = "nominatim.openstreetmap.org"; // the current location's name
    // The web address that follows "Skyloam/0.1" in the User-Agent of every weather request, so
    // the services can reach the maker.
    std::string makerAddress = "https://github.com/tallyvane/tallyvane";

    std::string userAgent() const { return "Skyloam/0.1 " + makerAddress; }

    bool operator==(const WeatherServiceConfiguration&) const = default;
};

} // namespace tallyvane
