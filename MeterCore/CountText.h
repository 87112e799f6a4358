#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tallyvane::CountText {

// A count and its unit, the unit in the singular for exactly one: "1 hour", "0 hours", "3 hours".
// `unit` is a singular noun whose plural adds an "s".
std::string of(std::int64_t count, std::string_view unit);
// The unit alone, as `of` writes it: for a figure formatted otherwise ("1.5k tokens", "1 token").
std::string word(std::int64_t count, std::string_view unit);

} // namespace tallyvane::CountText
