/*
 * Decides whether a header value may be kept, by length first and then by its bytes.
 */
#include "WeatherCore/ResponseValidator.h"

#include <algorithm>

namespace tallyvane::ResponseValidator {

std::optional<std::string> usable(const std::optional<std::string>& value)
{
    if (!value || value->empty() || value->size() > kMaxBytes)
        return std::nullopt;
    // A byte such as 0xC3 fails either way: below 0x20 where char is signed, above 0x7E where it
    // is not.
    const bool visible = std::all_of(value->begin(), value->end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
    return visible ? value : std::nullopt;
}

} // namespace tallyvane::ResponseValidator
