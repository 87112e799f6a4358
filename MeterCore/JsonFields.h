#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

namespace tallyvane::json_fields {

using nlohmann::json;

// Strict member access for from_json: a missing required member or a value of the wrong type
// throws, which fails the decoding of the whole document. Null reads as absent for optionals.

[[noreturn]] void fail(const json& where, std::string_view message);

template <class T>
T strictGet(const json& value)
{
    if constexpr (std::is_same_v<T, bool>) {
        if (!value.is_boolean())
            fail(value, "expected a Boolean");
        return value.get<bool>();
    } else if constexpr (std::is_integral_v<T>) {
        // An integral JSON float such as 180.0 is accepted, as the platform decoders do.
        // Out-of-range integers fail instead of wrapping (3,000,000,000 into a 32-bit field).
        if (value.is_number_unsigned() && std::in_range<T>(value.get<std::uint64_t>()))
            return static_cast<T>(value.get<std::uint64_t>());
        if (value.is_number_integer() && !value.is_number_unsigned() && std::in_range<T>(value.get<std::int64_t>()))
            return static_cast<T>(value.get<std::int64_t>());
        if (value.is_number_float()) {
            const double d = value.get<double>();
            if (std::isfinite(d) && std::trunc(d) == d && d >= double(std::numeric_limits<T>::min())
                && d <= double(std::numeric_limits<T>::max()))
                return static_cast<T>(d);
        }
        fail(value, "expected an integer");
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!value.is_number())
            fail(value, "expected a number");
        return value.get<T>();
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!value.is_string())
            fail(value, "expected a text");
        return value.get<std::string>();
    } else {
        return value.get<T>();
    }
}

template <class T>
T required(const json& object, std::string_view key)
{
    if (!object.is_object())
        fail(object, "expected an object");
    const auto it = object.find(key);
    if (it == object.end())
        fail(object, std::string("missing member ") + std::string(key));
    return strictGet<T>(*it);
}

template <class T>
std::optional<T> optional(const json& object, std::string_view key)
{
    if (!object.is_object())
        fail(object, "expected an object");
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    return strictGet<T>(*it);
}

// Writes the member only when the value is present (absent optionals are left out, not null).
template <class T>
void putOptional(json& object, const char* key, const std::optional<T>& value)
{
    if (value)
        object[key] = *value;
}

} // namespace tallyvane::json_fields
