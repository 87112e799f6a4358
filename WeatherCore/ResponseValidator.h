#pragma once

#include <optional>
#include <string>

// The ETag and Last-Modified values the weather client keeps and sends back.
namespace tallyvane::ResponseValidator {

inline constexpr std::size_t kMaxBytes = 1'024;

// The value when it is 1 to 1,024 bytes of visible ASCII (blanks included, as in an HTTP date);
// else none. A control character would make the next request unsendable and a byte above 0x7E
// could make the cache file unwritable, so such a value is not kept at all.
std::optional<std::string> usable(const std::optional<std::string>& value);

} // namespace tallyvane::ResponseValidator
