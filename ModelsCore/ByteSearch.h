#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace tallyvane {

// The first position at or after `from` where any of `needles` (at most four, none shorter than
// three bytes) stands in `haystack`, or npos: the smallest of std::string_view::find over the
// needles, found in one pass. Sixteen candidate positions are tested at once on two inner bytes of
// each needle, so the quotes that fill JSON text cost nothing.
std::size_t findFirstOf(std::string_view haystack, std::span<const std::string_view> needles, std::size_t from = 0);

// The same for one needle of any length.
std::size_t findBytes(std::string_view haystack, std::string_view needle, std::size_t from = 0);

} // namespace tallyvane
