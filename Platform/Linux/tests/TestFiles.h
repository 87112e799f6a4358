#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "MeterCore/AppFiles.h"

// The bytes of a file under Platform/Linux/tests/data.
inline std::string testData(const std::string& name)
{
    return tallyvane::AppFiles::readBytes(std::string(TALLYVANE_TEST_DATA) + "/" + name, 1 << 20).value_or("");
}

// Writes `text` to `file`, creating its folders.
inline void writeFile(const std::filesystem::path& file, const std::string& text)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}
