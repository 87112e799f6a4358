/*
 * Loads a test file whole, in binary mode so that line endings stay as stored, and throws if it
 * cannot be opened.
 */
#pragma once

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

// The bytes of a file in WeatherCore/tests/data.
inline std::string testData(const std::string& name)
{
    std::ifstream file(std::string(TALLYVANE_TEST_DATA) + "/" + name, std::ios::binary);
    if (!file)
        throw std::runtime_error("missing test data " + name);
    return { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
}
