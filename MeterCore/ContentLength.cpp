#include "MeterCore/ContentLength.h"

#include <algorithm>
#include <charconv>

namespace tallyvane::ContentLength {

std::optional<std::int64_t> parse(std::string_view text)
{
    // from_chars takes a leading "-" but not a "+".
    if (text.starts_with('+'))
        text.remove_prefix(1);
    const auto digits = text.starts_with('-') ? text.substr(1) : text;
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

} // namespace tallyvane::ContentLength
