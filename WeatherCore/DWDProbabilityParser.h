#pragma once

#include <string>
#include <string_view>

#include "WeatherCore/DWDProbabilityForecast.h"

// The DWD MOSMIX_L single-station file: a KMZ (ZIP) archive holding one KML document whose "wwP"
// element gives the probability of precipitation in the hour before each time step.
namespace tallyvane::DWDProbabilityParser {

inline constexpr std::size_t kMaxArchiveBytes = 2'097'152;
inline constexpr std::size_t kMaxKMLBytes = 8'388'608;

// Exactly five characters, each an ASCII digit or upper-case letter.
bool isStationID(std::string_view text);

// The whole KMZ body read for the station: the identifier checked, the KML extracted and parsed.
// The validator of the cached GET. Throws MeterError.
DWDProbabilityForecast parse(std::string_view kmz, const std::string& station);

// The bytes of the first entry whose name ends in ".kml" (any case): stored or raw DEFLATE,
// sizes, offsets and CRC-32 checked, at most 8 entries, 2 MiB compressed and 8 MiB inflated.
// Throws MeterError::invalid with a detail that names the failed check.
std::string extractKML(std::string_view kmz);

// The station's hourly "wwP" values from the KML document, read as XmlEvents reads: a document
// type declaration, text other than UTF-8 or nesting past its depth is refused with the schema
// error. Throws MeterError.
DWDProbabilityForecast parseKML(std::string_view kml, const std::string& station);

} // namespace tallyvane::DWDProbabilityParser
