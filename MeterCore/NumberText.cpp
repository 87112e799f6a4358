#include "MeterCore/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

namespace tallyvane::NumberText {

namespace {

constexpr int kMostDecimals = 6;

// Whether the text of a rounded value holds a digit other than zero.
bool hasMagnitude(const std::string& text)
{
    return text.find_first_of("123456789") != std::string::npos;
}

} // namespace

std::string significant(double value, int digits)
{
    if (!std::isfinite(value))
        return fmt::format("{}", value);
    digits = std::max(digits, 1);
    // The exponent after rounding to those digits, so 999.6 counts as 1000 and keeps no decimal.
    const std::string scientific = fmt::format("{:.{}e}", value, digits - 1);
    const int exponent = std::atoi(scientific.c_str() + scientific.find('e') + 1);
    std::string text = fixed(value, std::clamp(digits - 1 - exponent, 0, kMostDecimals));
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.')
            text.pop_back();
    }
    return text;
}

std::string fixed(double value, int decimals)
{
    std::string text = fmt::format("{:.{}f}", value, std::max(decimals, 0));
    if (std::isfinite(value) && text.front() == '-' && !hasMagnitude(text))
        text.erase(0, 1);
    return text;
}

std::string signedFixed(double value, int decimals)
{
    std::string text = fixed(value, decimals);
    return text.front() == '-' || !std::isfinite(value) ? text : "+" + text;
}

} // namespace tallyvane::NumberText
