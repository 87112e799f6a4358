#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

#include "MeterCore/DateJson.h"
#include "MeterCore/StoredBounds.h"

namespace tallyvane::json_fields {

using nlohmann::json;

// Strict member access for from_json: a missing required member or a value of the wrong type
// throws, which fails the decoding of the whole document. Null reads as absent for optionals.

[[noreturn]] void fail(const json& where, std::string_view message);

template <class T> T strictGet(const json& value)
{
    if constexpr (std::is_same_v<T, bool>) {
        if (!value.is_boolean())
            fail(value, "expected a Boolean");
        return value.get<bool>();
    } else if constexpr (std::is_integral_v<T>) {
        // Out-of-range values fail instead of wrapping (-1 into an unsigned field). An integral
        // JSON float such as 180.0 is accepted, as the platform decoders do.
        if (value.is_number_unsigned()) {
            if (const auto v = value.get<std::uint64_t>(); std::in_range<T>(v))
                return static_cast<T>(v);
        } else if (value.is_number_integer()) {
            if (const auto v = value.get<std::int64_t>(); std::in_range<T>(v))
                return static_cast<T>(v);
        } else if (value.is_number_float()) {
            const double d = value.get<double>();
            const double upper = std::ldexp(1.0, std::numeric_limits<T>::digits);
            const double lower = std::is_signed_v<T> ? -upper : 0.0;
            if (std::isfinite(d) && std::trunc(d) == d && d >= lower && d < upper)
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

template <class T> T required(const json& object, std::string_view key)
{
    if (!object.is_object())
        fail(object, "expected an object");
    const auto it = object.find(key);
    if (it == object.end())
        fail(object, std::string("missing member ") + std::string(key));
    return strictGet<T>(*it);
}

template <class T> std::optional<T> optional(const json& object, std::string_view key)
{
    if (!object.is_object())
        fail(object, "expected an object");
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    return strictGet<T>(*it);
}

// A stored total beyond its bound (StoredBounds) was not written by this program: a record saying
// 1e30 bytes or -1.7e308 tokens does not decode, and the file is set aside like any other that
// cannot be read.
using StoredBounds::maximumOf;
using StoredBounds::Total;

template <class T> T checkedTotal(const json& value, Total total)
{
    const T decoded = strictGet<T>(value);
    if (!StoredBounds::isStorableTotal(double(decoded), total))
        fail(value, "a total out of range");
    return decoded;
}

template <class T> T requiredTotal(const json& object, std::string_view key, Total total)
{
    return checkedTotal<T>(required<json>(object, key), total);
}

template <class T> std::optional<T> optionalTotal(const json& object, std::string_view key, Total total)
{
    const auto value = optional<json>(object, key);
    if (!value)
        return std::nullopt;
    return checkedTotal<T>(*value, total);
}

// A required sum of `count` values, each a total of its kind (StoredBounds::isStorableSum).
template <class T> T requiredSum(const json& object, std::string_view key, Total total, std::int64_t count)
{
    const auto value = required<json>(object, key);
    const T decoded = strictGet<T>(value);
    if (!StoredBounds::isStorableSum(double(decoded), total, double(count)))
        fail(value, "a sum out of range");
    return decoded;
}

// A required member that is a JSON object, each of its values decoded strictly as T.
template <class T> std::map<std::string, T> requiredMap(const json& object, std::string_view key)
{
    if (!object.is_object())
        fail(object, "expected an object");
    const auto member = object.find(key);
    if (member == object.end())
        fail(object, std::string("missing member ") + std::string(key));
    if (!member->is_object())
        fail(*member, "expected an object");
    std::map<std::string, T> result;
    for (auto it = member->begin(); it != member->end(); ++it)
        result.emplace_hint(result.end(), it.key(), strictGet<T>(*it));
    return result;
}

// Writes the member only when the value is present (absent optionals are left out, not null).
template <class T> void putOptional(json& object, const char* key, const std::optional<T>& value)
{
    if (value)
        object[key] = *value;
}

} // namespace tallyvane::json_fields
