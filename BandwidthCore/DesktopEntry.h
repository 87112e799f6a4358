#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "MeterCore/DesktopApplication.h"

namespace tallyvane::DesktopEntry {

// Desktop entries are a few kilobytes; a larger file is not read.
inline constexpr std::size_t kMaxBytes = 64 * 1024;

// The application an XDG desktop entry describes: the "[Desktop Entry]" group's unlocalized
// "Name", "Exec", "StartupWMClass" and "Icon" (escapes \s, \n, \t, \r, \\ resolved). No value
// when the group is missing, its "Type" is not "Application", it is "Hidden", or it has no name.
std::optional<DesktopApplication> parse(std::string_view text, std::string id, std::string path);

// The program an "Exec" line starts, without its folder: the first word, quotes removed.
std::string program(std::string_view exec);

} // namespace tallyvane::DesktopEntry
