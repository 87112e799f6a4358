#pragma once

#include <string>
#include <string_view>

namespace tallyvane {

// Case mapping of the ASCII letters only, independent of the process locale; other bytes,
// UTF-8 sequences included, are kept as they are.
std::string asciiLowercased(std::string_view text);
std::string asciiUppercased(std::string_view text);

} // namespace tallyvane
