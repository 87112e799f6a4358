#pragma once

#include <algorithm>
#include <charconv>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Small text helpers every parser of outside text shares, so they agree on what they accept.
namespace tallyvane::Text {

inline constexpr std::string_view kWhiteSpace = " \t\r\n";

// `text` without the leading and trailing characters listed in `characters`.
constexpr std::string_view trimmed(std::string_view text, std::string_view characters = kWhiteSpace)
{
    const auto first = text.find_first_not_of(characters);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(characters) - first + 1);
}

// A decimal integer: one optional "+" (or "-" for a signed type), then digits only, within the
// type's range. Anything else, the empty text included, gives no value.
template <std::integral Integer> std::optional<Integer> integer(std::string_view text)
{
    const bool minus = text.starts_with('-');
    if (minus && !std::is_signed_v<Integer>)
        return std::nullopt;
    if (minus || text.starts_with('+'))
        text.remove_prefix(1);
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    constexpr auto max = std::uint64_t(std::numeric_limits<Integer>::max());
    if (magnitude > max + (minus ? 1 : 0))
        return std::nullopt;
    return minus ? Integer(0 - magnitude) : Integer(magnitude);
}

// A decimal floating-point number in the C locale's form, the whole text and nothing else.
// "inf" and "nan" read as themselves: callers that store the value check std::isfinite.
std::optional<double> decimal(std::string_view text);

// The shortest text that reads back as the same double, always with a point and a digit after it
// ("12.5", "17179869184.0", "-0.0"); exponent form below 1e-4 and from 1e16 on ("1e-05",
// "1.5e+16"), as Python's repr writes floats, so files compare equal to ones a script makes.
// "inf", "-inf" and "nan" for values that are not finite. Locale-independent.
std::string shortestDecimal(double value);

// The pieces of `text` between `separator`s, empty pieces dropped.
std::vector<std::string_view> pieces(std::string_view text, char separator);

// The fields of `line` separated by runs of spaces and tabs.
std::vector<std::string_view> words(std::string_view line);

} // namespace tallyvane::Text
