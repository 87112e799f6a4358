/*
 * Changes the case of ASCII letters in a copy of the text, byte by byte, so the length stays the
 * same: 'q' becomes 'Q' as 113 - 97 + 65 = 81.
 */
#include "MeterCore/AsciiCase.h"

#include <algorithm>

namespace tallyvane {

std::string asciiLowercased(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
        [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return result;
}

std::string asciiUppercased(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
        [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    return result;
}

} // namespace tallyvane
