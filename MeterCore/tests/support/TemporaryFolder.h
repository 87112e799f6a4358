#pragma once

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace tallyvane {

// A new, private folder under the system's temporary folder, named prefix + six random characters.
// The caller removes it. Throws std::filesystem::filesystem_error when none can be made.
inline std::filesystem::path makeTemporaryFolder(std::string_view prefix)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        throw std::filesystem::filesystem_error(
            "make temporary folder", pattern, std::error_code(errno, std::generic_category()));
    return pattern;
}

} // namespace tallyvane
