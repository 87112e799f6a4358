/*
 * Checks and makes 36-character identifiers; both directions share isDash for the places of the
 * dashes. Nothing is trimmed before the check, so surrounding spaces or braces give no value.
 */
#include "MeterCore/UUID.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <random>

namespace tallyvane::UUID {

namespace {

constexpr std::array<std::size_t, 4> kDashes { 8, 13, 18, 23 };

bool isDash(std::size_t index)
{
    return std::find(kDashes.begin(), kDashes.end(), index) != kDashes.end();
}

} // namespace

std::optional<std::string> canonical(std::string_view text)
{
    if (text.size() != 36)
        return std::nullopt;
    std::string result(text);
    for (std::size_t i = 0; i < result.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(result[i]);
        if (isDash(i) ? c != '-' : !std::isxdigit(c))
            return std::nullopt;
        result[i] = static_cast<char>(std::toupper(c));
    }
    return result;
}

std::string random()
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    // Seeded once per thread, so concurrent calls share no generator state and need no lock.
    thread_local std::mt19937_64 generator { std::random_device {}() };
    std::uniform_int_distribution<int> nibble(0, 15);
    std::string id(36, '-');
    for (std::size_t i = 0; i < id.size(); ++i) {
        if (!isDash(i))
            id[i] = kHex[nibble(generator)];
    }
    id[14] = '4'; // version 4
    // Overwrites a digit already drawn, as the version digit does; 8 + n % 4 gives 8, 9, A or B,
    // each equally likely.
    id[19] = kHex[8 + nibble(generator) % 4]; // RFC 4122 variant
    return id;
}

} // namespace tallyvane::UUID
