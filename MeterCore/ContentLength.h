#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tallyvane::ContentLength {

// The body size a "Content-Length" value declares: an optional "+" or "-" followed by decimal
// digits only, fitting in a signed 64-bit integer. Empty or other text, and negative values,
// declare nothing.
std::optional<std::int64_t> parse(std::string_view text);

} // namespace tallyvane::ContentLength
