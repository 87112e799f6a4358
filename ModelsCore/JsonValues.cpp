/*
 * Reads typed values out of parsed JSON without throwing on a wrong type: a mismatch comes back as
 * an empty result, so callers need no checks of their own beforehand.
 */
#include "ModelsCore/JsonValues.h"

#include <cmath>

namespace tallyvane::JsonValues {

std::optional<double> finiteNumber(const nlohmann::json& value)
{
    if (!value.is_number())
        return std::nullopt;
    // Integers are converted as well; beyond 2^53 they may be rounded to the nearest double.
    const double number = value.get<double>();
    return std::isfinite(number) ? std::optional(number) : std::nullopt;
}

std::optional<double> finiteNumber(const nlohmann::json& object, std::string_view key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto found = object.find(key);
    return found == object.end() ? std::nullopt : finiteNumber(*found);
}

std::optional<std::string> text(const nlohmann::json& object, std::string_view key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

// The pointer leads into the passed object and is valid only as long as that object lives and
// keeps this member.
const nlohmann::json* object(const nlohmann::json& object, std::string_view key)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    return found != object.end() && found->is_object() ? &*found : nullptr;
}

} // namespace tallyvane::JsonValues
