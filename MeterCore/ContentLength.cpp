/*
 * Reads a declared body size, letting 0 through but turning a negative number such as -5 into no
 * value.
 */
#include "MeterCore/ContentLength.h"
#include "MeterCore/Text.h"

#include <algorithm>
#include <charconv>

namespace tallyvane::ContentLength {

std::optional<std::int64_t> parse(std::string_view text)
{
    const auto value = Text::integer<std::int64_t>(text);
    if (!value || *value < 0)
        return std::nullopt;
    return value;
}

} // namespace tallyvane::ContentLength
