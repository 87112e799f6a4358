/*
 * Puts a count before its unit; only exactly 1 keeps the singular, so -1 gets an "s" too.
 */
#include "MeterCore/CountText.h"

#include <fmt/format.h>

namespace tallyvane::CountText {

std::string of(std::int64_t count, std::string_view unit)
{
    return fmt::format("{} {}", count, word(count, unit));
}

std::string word(std::int64_t count, std::string_view unit)
{
    return fmt::format("{}{}", unit, count == 1 ? "" : "s");
}

} // namespace tallyvane::CountText
