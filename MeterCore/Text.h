#pragma once

#include <algorithm>
#include <charconv>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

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

} // namespace tallyvane::Text
