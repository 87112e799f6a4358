#pragma once

#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "MeterCore/Date.h"

namespace tallyvane {

// Raw bytes, kept apart from texts so a stored record ("settings.v1") reads back as data.
struct DefaultsData {
    std::string bytes;
    bool operator==(const DefaultsData&) const = default;
};

// One user-defaults value. The type survives a round trip through the file, so "absent",
// "not a Boolean" and "false" stay three different answers.
struct DefaultsValue {
    using Array = std::vector<DefaultsValue>;
    std::variant<bool, double, std::string, DefaultsData, Date, Array> value;

    bool operator==(const DefaultsValue&) const = default;
};

// On disk each value is a one-member object naming its type: {"bool": true}, {"number": 2},
// {"text": "a"}, {"data": "<Base64>"}, {"date": <seconds since 2001>}, {"array": [...]}.
void to_json(nlohmann::json& j, const DefaultsValue& value);
void from_json(const nlohmann::json& j, DefaultsValue& value);

} // namespace tallyvane
