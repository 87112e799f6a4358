#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "MeterCore/tests/support/TemporaryHome.h"

// Fake provider tools (small scripts that speak the real protocols) installed where the locator
// looks first: $HOME/.local/bin.
namespace fake_tools {

inline std::filesystem::path install(const std::string& script, const std::string& name)
{
    const std::filesystem::path home = std::getenv("HOME");
    const auto folder = home / ".local/bin";
    std::filesystem::create_directories(folder);
    const auto target = folder / name;
    std::filesystem::copy_file(std::filesystem::path(TALLYVANE_TEST_DATA) / "tools" / script, target,
        std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(target, std::filesystem::perms::owner_all);
    return target;
}

inline void writeText(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string readText(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// One JSON value per line of a log the fake tools write.
inline std::vector<nlohmann::json> readLog(const std::filesystem::path& path)
{
    std::vector<nlohmann::json> lines;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);)
        if (!line.empty())
            lines.push_back(nlohmann::json::parse(line));
    return lines;
}

} // namespace fake_tools
