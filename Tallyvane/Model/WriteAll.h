#pragma once

#include <string_view>

namespace tallyvane {

// Writes every byte to the descriptor, going on after short writes and interruptions. False on
// the first failure.
bool writeAll(int fd, std::string_view bytes);

} // namespace tallyvane
