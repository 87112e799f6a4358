#pragma once

#include <optional>
#include <string>
#include <string_view>

// Standard Base64 (RFC 4648 alphabet, "=" padding) for byte strings in cache files.
namespace tallyvane::Base64 {

std::string encode(std::string_view bytes);
// Strict: the length must be a multiple of four, padding only at the end, no white space, and the
// unused bits of the last group zero. No value for anything else.
std::optional<std::string> decode(std::string_view text);

} // namespace tallyvane::Base64
