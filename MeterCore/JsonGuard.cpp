#include "MeterCore/JsonGuard.h"

#include <cmath>

namespace tallyvane {

void requireFiniteNumbers(const nlohmann::json& document)
{
    switch (document.type()) {
    case nlohmann::json::value_t::number_float:
        if (!std::isfinite(document.get<double>()))
            throw JsonEncodingError("A non-finite number cannot be stored as JSON.");
        return;
    case nlohmann::json::value_t::array:
    case nlohmann::json::value_t::object:
        for (const auto& element : document)
            requireFiniteNumbers(element);
        return;
    default:
        return;
    }
}

std::optional<std::int64_t> checkedInteger(double value)
{
    // 2^63 is exactly representable; anything at or above it does not fit.
    constexpr double limit = 9'223'372'036'854'775'808.0;
    if (!std::isfinite(value) || value >= limit || value < -limit)
        return std::nullopt;
    return static_cast<std::int64_t>(value);
}

std::optional<nlohmann::json> parseWithinDepth(std::string_view text, int maxDepth)
{
    bool tooDeep = false;
    auto document = nlohmann::json::parse(
        text,
        [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
            using Event = nlohmann::json::parse_event_t;
            if ((event == Event::object_start || event == Event::array_start) && depth >= maxDepth)
                tooDeep = true;
            return !tooDeep;
        },
        false);
    if (tooDeep || document.is_discarded())
        return std::nullopt;
    return document;
}

} // namespace tallyvane
