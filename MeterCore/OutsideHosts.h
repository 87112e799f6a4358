#pragma once

#include <span>
#include <string_view>

// Every host the program's own requests and probes may go to, in one table: the services' configurations and
// checks take their defaults from here, and a test holds README.md's list to it both ways. Hosts a
// browser or a tool visits on its own (sign-in pages, speed-test servers) are not the program's
// requests and are not listed.
namespace tallyvane::OutsideHosts {

// Forecasts and observations.
inline constexpr const char* kMetNorway = "api.met.no";
inline constexpr const char* kBrightSky = "api.brightsky.dev";
inline constexpr const char* kDWDOpenData = "opendata.dwd.de";
inline constexpr const char* kGFS = "nomads.ncep.noaa.gov";
inline constexpr const char* kGDPS = "geo.weather.gc.ca"; // parked: no forecast asks it
inline constexpr const char* kOpenMeteo = "api.open-meteo.com";
inline constexpr const char* kOpenMeteoAirQuality = "air-quality-api.open-meteo.com";
inline constexpr const char* kNWS = "api.weather.gov";
inline constexpr const char* kAviationWeather = "aviationweather.gov";
// Forecasts asked with the user's own key.
inline constexpr const char* kWeatherAPI = "api.weatherapi.com";
inline constexpr const char* kPirateWeather = "api.pirateweather.net";
inline constexpr const char* kVisualCrossing = "weather.visualcrossing.com";
// Places.
inline constexpr const char* kPlaceSearch = "geocoding-api.open-meteo.com";
inline constexpr const char* kReverseGeocoding = "nominatim.openstreetmap.org";
// The bandwidth meter's internet check and public address.
inline constexpr const char* kInternetCheck = "www.apple.com";
inline constexpr const char* kGeolocation = "ipapi.co";
// AI allowances, with the user's own sign-in.
inline constexpr const char* kClaudeAPI = "api.anthropic.com";
inline constexpr const char* kChatGPT = "chatgpt.com";
inline constexpr const char* kGemini = "gemini.google.com";
// The providers' public status pages.
inline constexpr const char* kCodexStatus = "status.openai.com";
inline constexpr const char* kClaudeStatus = "status.claude.com";
// The overview's timing of the network path: a TCP handshake with an anycast resolver (nothing is
// sent over it), and a name looked up through the system resolver and never connected to.
inline constexpr const char* kPathInternetAddress = "1.1.1.1";
inline constexpr const char* kPathLookupName = "www.wikipedia.org";

// All of the above, each once.
std::span<const std::string_view> all();

} // namespace tallyvane::OutsideHosts
