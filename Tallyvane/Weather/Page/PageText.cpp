/*
 * Formats an optional figure as whole-number text; the suffix follows only a number, so a dash
 * carries no unit.
 */
#include "Tallyvane/Weather/Page/PageText.h"

#include <fmt/format.h>

#include "MeterCore/WholeNumbers.h"

namespace tallyvane::PageText {

std::string whole(std::optional<double> value, std::string_view suffix)
{
    const auto rounded = value ? roundedHalfAwayFromZero(*value) : std::nullopt;
    return rounded ? fmt::format("{}{}", *rounded, suffix) : std::string(kDash);
}

} // namespace tallyvane::PageText
