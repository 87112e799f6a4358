/*
 * Converts between doubles and their text and splits text into fields. decimal and shortestDecimal
 * rest on std::from_chars and std::to_chars, so neither depends on the locale, and what
 * shortestDecimal writes for a finite number decimal reads back as the same double. pieces and
 * words return views into the caller's text, which must outlive them.
 */
#include "MeterCore/Text.h"

#include <array>
#include <charconv>
#include <cmath>

namespace tallyvane::Text {

std::optional<double> decimal(std::string_view text)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops without an error at the first character it cannot use, so "12abc" is caught
    // by the end check; "1e999" is out of range and caught by the error. A leading "+" or space is
    // refused too.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::string shortestDecimal(double value)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    // The shortest round-trip digits in scientific form ("1.7179869184e+10"), then laid out anew.
    std::array<char, 64> buffer {};
    const auto end
        = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific).ptr;
    const std::string_view scientific(buffer.data(), std::size_t(end - buffer.data()));
    const auto e = scientific.find('e');
    std::string_view mantissa = scientific.substr(0, e);
    int exponent = 0;
    // from_chars takes a "-" but no "+", so a plus is stepped over: "e+10" gives 10 and "e-05"
    // gives -5.
    std::from_chars(
        scientific.data() + e + 1 + (scientific[e + 1] == '+'), scientific.data() + scientific.size(), exponent);
    std::string sign;
    if (mantissa.front() == '-') {
        sign = "-";
        mantissa.remove_prefix(1);
    }
    std::string digits;
    for (char c : mantissa)
        if (c != '.')
            digits += c;
    // Where the point stands relative to the first digit, as Python counts it.
    const int point = exponent + 1;
    // 0.0001 has exponent -4, so point is -3 and the text is "0." + "000" + "1"; 1e-05 has point
    // -4 and 1e16 has point 17, and both take the exponent form.
    if (point > -4 && point <= 16) {
        std::string text = sign;
        if (point <= 0) {
            text += "0.";
            text.append(std::size_t(-point), '0');
            text += digits;
        } else if (std::size_t(point) >= digits.size()) {
            text += digits;
            text.append(std::size_t(point) - digits.size(), '0');
            text += ".0";
        } else {
            // For 12.5 the digits are "125" and point is 2, which splits them into "12" and "5".
            text += digits.substr(0, std::size_t(point));
            text += '.';
            text += digits.substr(std::size_t(point));
        }
        return text;
    }
    std::string text = sign + digits.substr(0, 1);
    if (digits.size() > 1)
        text += "." + digits.substr(1);
    const int shown = point - 1;
    text += shown < 0 ? "e-" : "e+";
    const int magnitude = std::abs(shown);
    if (magnitude < 10)
        text += '0';
    text += std::to_string(magnitude);
    return text;
}

std::vector<std::string_view> pieces(std::string_view text, char separator)
{
    std::vector<std::string_view> result;
    while (!text.empty()) {
        const auto at = text.find(separator);
        // A leading or doubled separator is found at 0 and adds nothing; with no separator left,
        // npos makes substr take the rest.
        if (at != 0)
            result.push_back(text.substr(0, at));
        if (at == std::string_view::npos)
            break;
        text.remove_prefix(at + 1);
    }
    return result;
}

std::vector<std::string_view> words(std::string_view line)
{
    std::vector<std::string_view> result;
    while (true) {
        const auto start = line.find_first_not_of(" \t");
        if (start == std::string_view::npos)
            return result;
        line.remove_prefix(start);
        const auto end = line.find_first_of(" \t");
        result.push_back(line.substr(0, end));
        if (end == std::string_view::npos)
            return result;
        line.remove_prefix(end);
    }
}

} // namespace tallyvane::Text
