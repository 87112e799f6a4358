#pragma once

#include <string>
#include <string_view>

#include "MeterCore/AppSettings.h"
#include "MeterCore/Date.h"
#include "WeatherCore/ForecastPoint.h"

// The NOAA GFS global model through the GRIB filter service: one small GRIB2 subset around the
// place per model run and forecast hour, read at the grid point nearest to the place.
namespace tallyvane::GFSParser {

inline constexpr std::size_t kMaxBodyBytes = 1'000'000;

// The filter request for one run and valid hour: a 0.25° box around the place, seven variables
// at four levels, query items in byte order so the same request always has the same text.
std::string requestURL(Date run, Date validTime, const Place& place, std::string_view host);

// Reads a sequence of GRIB2 messages (edition 2, centre 7, regular lat/lon grid of at most
// 16 × 16 points and 0.25°, simple or complex packing, no bit map, hourly forecast times) into one
// point.
// Throws MeterError::invalid with a detail naming the first check that fails.
ForecastPoint decode(std::string_view body, Date run, Date validTime, const Place& place);

} // namespace tallyvane::GFSParser
