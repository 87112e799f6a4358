#pragma once

#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

// The bytes of a file under BandwidthCore/tests/data.
inline std::string testData(const std::string& name)
{
    std::ifstream in(std::string(TALLYVANE_TEST_DATA) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Expects decoding T to fail as a whole when any one of `keys` is missing from the object at
// `objectPointer` ("" for the document itself, "/buckets/0" for an element).
template <class T>
void expectRequiredKeys(
    const nlohmann::json& document, const std::string& objectPointer, std::initializer_list<const char*> keys)
{
    for (const char* key : keys) {
        auto broken = document;
        broken[nlohmann::json::json_pointer(objectPointer)].erase(key);
        EXPECT_THROW(broken.get<T>(), nlohmann::json::exception) << objectPointer << "/" << key;
    }
}
