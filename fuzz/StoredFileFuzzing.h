#pragma once

// What every stored-file target checks: the first byte picks the reader, the rest is the file;
// a file decodes into a value that encodes again, or ends in the decoder's own error.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "MeterCore/JsonGuard.h"
#include "MeterCore/MeterError.h"

namespace fuzzing {

// The selector byte and the file after it; none for an empty input.
inline std::optional<std::pair<std::uint8_t, std::string_view>> selectedFile(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return std::nullopt;
    return std::pair { data[0], std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1) };
}

template <class T> void decodeStored(std::string_view file)
{
    try {
        const auto value = tallyvane::parseGuarded(file).get<T>();
        (void)nlohmann::json(value).dump();
    } catch (const tallyvane::MeterError&) {
    } catch (const nlohmann::json::exception&) {
    }
}

} // namespace fuzzing
