#pragma once

#include <string_view>
#include <vector>

#include "MeterCore/JsonFields.h"

namespace tallyvane::json_arrays {

// The member `key` of `object`, which must be present and an array; not copied.
inline const nlohmann::json& requiredArray(const nlohmann::json& object, std::string_view key)
{
    if (!object.is_object())
        json_fields::fail(object, "expected an object");
    const auto it = object.find(key);
    if (it == object.end())
        json_fields::fail(object, "missing member " + std::string(key));
    if (!it->is_array())
        json_fields::fail(*it, "expected an array");
    return *it;
}

// Decodes every element; one bad element fails the whole array.
template <class T> std::vector<T> decodeArray(const nlohmann::json& array)
{
    if (!array.is_array())
        json_fields::fail(array, "expected an array");
    std::vector<T> values;
    values.reserve(array.size());
    for (const auto& element : array)
        values.push_back(element.get<T>());
    return values;
}

} // namespace tallyvane::json_arrays
