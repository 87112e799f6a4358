#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <optional>

#include <nlohmann/json.hpp>

#include "MeterCore/JsonFields.h"

namespace tallyvane {

// The optional doubles of a stored record, named once so writing and reading cannot drift apart.
template <class Record> struct OptionalNumberMember {
    const char* key;
    std::optional<double> Record::*field;
};

// A value that is not a finite number is no value: it is left out like an absent one, so one bad
// reading can never make a whole cache file unwritable.
template <class Record, std::size_t N>
void putOptionalNumbers(
    nlohmann::json& j, const Record& record, const std::array<OptionalNumberMember<Record>, N>& members)
{
    for (const auto& member : members) {
        const auto& value = record.*member.field;
        if (value && std::isfinite(*value))
            j[member.key] = *value;
    }
}

template <class Record, std::size_t N>
void readOptionalNumbers(
    const nlohmann::json& j, Record& record, const std::array<OptionalNumberMember<Record>, N>& members)
{
    for (const auto& member : members)
        record.*member.field = json_fields::optional<double>(j, member.key);
}

} // namespace tallyvane
