#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include <nlohmann/json.hpp>

#include "MeterCore/JsonFields.h"

namespace tallyvane {

// The optional doubles of a stored record, named once so writing and reading cannot drift apart.
template <class Record>
struct OptionalNumberMember {
    const char* key;
    std::optional<double> Record::*field;
};

template <class Record, std::size_t N>
void putOptionalNumbers(nlohmann::json& j, const Record& record, const std::array<OptionalNumberMember<Record>, N>& members)
{
    for (const auto& member : members)
        json_fields::putOptional(j, member.key, record.*member.field);
}

template <class Record, std::size_t N>
void readOptionalNumbers(const nlohmann::json& j, Record& record, const std::array<OptionalNumberMember<Record>, N>& members)
{
    for (const auto& member : members)
        record.*member.field = json_fields::optional<double>(j, member.key);
}

} // namespace tallyvane
