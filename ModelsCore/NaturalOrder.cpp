/*
 * Orders two names by walking both at once, comparing digit runs as numbers and other characters
 * as single bytes. Names that differ only in leading zeros, such as "v01" and "v1", are neither
 * less nor greater, so a sorted container using this order would treat them as the same key.
 */
#include "ModelsCore/NaturalOrder.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace tallyvane::NaturalOrder {

bool less(const std::string& a, const std::string& b, bool ignoreCase)
{
    std::size_t i = 0;
    std::size_t j = 0;
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            std::size_t endA = i;
            std::size_t endB = j;
            while (endA < a.size() && isDigit(a[endA]))
                ++endA;
            while (endB < b.size() && isDigit(b[endB]))
                ++endB;
            // Leading zeros do not count towards the value.
            std::string_view runA = std::string_view(a).substr(i, endA - i);
            std::string_view runB = std::string_view(b).substr(j, endB - j);
            // A run of zeros only has no other digit, so the minimum removes it whole: "000"
            // equals "0".
            runA.remove_prefix(std::min(runA.find_first_not_of('0'), runA.size()));
            runB.remove_prefix(std::min(runB.find_first_not_of('0'), runB.size()));
            // Without leading zeros the longer run is the larger number, 9 before 10. Equal
            // lengths compare as text, so no run is too long for an integer type.
            if (runA.size() != runB.size())
                return runA.size() < runB.size();
            if (runA != runB)
                return runA < runB;
            i = endA;
            j = endB;
            continue;
        }
        // Unsigned bytes put non-ASCII characters after ASCII ones.
        const auto x = static_cast<unsigned char>(ignoreCase ? std::tolower(static_cast<unsigned char>(a[i])) : a[i]);
        const auto y = static_cast<unsigned char>(ignoreCase ? std::tolower(static_cast<unsigned char>(b[j])) : b[j]);
        if (x != y)
            return x < y;
        ++i;
        ++j;
    }
    // One name is used up here; the one with less left comes first, so "Account" precedes "Account
    // 2".
    return a.size() - i < b.size() - j;
}

} // namespace tallyvane::NaturalOrder
