#pragma once

#include <fstream>
#include <sstream>
#include <string>

// The bytes of a file in WeatherCore/tests/data.
inline std::string testData(const std::string& name)
{
    std::ifstream file(std::string(TALLYVANE_TEST_DATA) + "/" + name, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}
