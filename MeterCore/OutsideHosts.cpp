/*
 * Gathers the header's hosts into one static array and returns a view that stays valid for the
 * whole run.
 */
#include "MeterCore/OutsideHosts.h"

#include <array>

namespace tallyvane::OutsideHosts {

std::span<const std::string_view> all()
{
    // The size is explicit: a 24th host fails to compile until it is raised, and a removed one
    // leaves an empty last entry.
    static constexpr std::array<std::string_view, 23> kAll {
        kMetNorway,
        kBrightSky,
        kDWDOpenData,
        kGFS,
        kGDPS,
        kOpenMeteo,
        kOpenMeteoAirQuality,
        kNWS,
        kAviationWeather,
        kWeatherAPI,
        kPirateWeather,
        kVisualCrossing,
        kPlaceSearch,
        kReverseGeocoding,
        kInternetCheck,
        kGeolocation,
        kClaudeAPI,
        kChatGPT,
        kGemini,
        kCodexStatus,
        kClaudeStatus,
        kPathInternetAddress,
        kPathLookupName,
    };
    return kAll;
}

} // namespace tallyvane::OutsideHosts
