#pragma once

#include <fstream>
#include <iterator>
#include <string>

// The bytes of a file under BandwidthCore/tests/data.
inline std::string testData(const std::string& name)
{
    std::ifstream in(std::string(TALLYVANE_TEST_DATA) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
