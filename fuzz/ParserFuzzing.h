#pragma once

// What every parser target checks: the parser returns a value or throws one of the errors it is
// documented to throw; anything else (a crash, another exception, a sanitizer report) is a fault.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "MeterCore/AppSettings.h"
#include "MeterCore/MeterError.h"
#include "WeatherCore/KeyedWeather.h"
#include "WeatherCore/tests/TestDates.h"

namespace fuzzing {

inline std::string_view bytes(const std::uint8_t* data, std::size_t size)
{
    return { reinterpret_cast<const char*>(data), size };
}

// A fixed "now" and place close to the seeds' own, so seeds reach the deep paths.
inline const tallyvane::Place kPlace { "Berlin", 52.52, 13.405 };

template <class Parse> void valueOrError(Parse parse)
{
    try {
        const auto value = parse();
        (void)nlohmann::json(value).dump(); // whatever was read also encodes
    } catch (const tallyvane::MeterError&) {
    } catch (const tallyvane::KeyedWeatherFailure&) {
    } catch (const nlohmann::json::exception&) {
    }
}

} // namespace fuzzing
