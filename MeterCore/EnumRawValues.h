#pragma once

#include <algorithm>
#include <functional>
#include <optional>
#include <string_view>

namespace tallyvane {

// The case of an enumeration whose raw values are listed in declaration order (as texts, or as
// rows whose raw value `raw` projects out). The match is exact and case-sensitive.
template <class Enum, class Rows, class Projection = std::identity>
std::optional<Enum> caseFromRawValue(const Rows& rows, std::string_view text, Projection raw = {})
{
    const auto it = std::find_if(std::begin(rows), std::end(rows),
        [&](const auto& row) { return std::string_view(std::invoke(raw, row)) == text; });
    if (it == std::end(rows))
        return std::nullopt;
    return static_cast<Enum>(it - std::begin(rows));
}

} // namespace tallyvane
