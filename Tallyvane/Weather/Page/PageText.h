#pragma once

#include <optional>
#include <string>
#include <string_view>

// The small text rules every section of the weather page shares.
namespace tallyvane::PageText {

// The placeholder of an absent figure.
inline constexpr const char* kDash = "\u2014";

// The value rounded to a whole number, halves away from zero, followed by `suffix`; "—" when it
// is absent or cannot be rounded.
std::string whole(std::optional<double> value, std::string_view suffix = "");

} // namespace tallyvane::PageText
