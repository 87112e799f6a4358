/*
 * Holds the small readers from which the forecast parsers are built. member, object and
 * arrayOfObjects walk the JSON tree by pointer and accept null, so calls can be nested without
 * checks between them; the value readers at the end of such a chain turn null into nullopt. The
 * pointers refer into the caller's tree and are valid only while it lives unchanged. The number
 * readers build on plainNumber and differ in whether they take Booleans, strings or non-finite
 * values. numbers works on prose instead and picks out runs of numeric characters.
 */
#include "WeatherCore/WeatherParserReading.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "MeterCore/Dates.h"
#include "MeterCore/JsonGuard.h"
#include "MeterCore/MeterError.h"
#include "MeterCore/Utf8Text.h"
#include "WeatherCore/HttpFreshness.h"

namespace tallyvane::WeatherParser {

json topLevelObject(std::string_view body)
{
    json document = parseGuarded(body);
    if (!document.is_object())
        throw MeterError::invalid("weather JSON");
    return document;
}

const json* member(const json* value, std::string_view key)
{
    if (!value || !value->is_object())
        return nullptr;
    const auto it = value->find(key);
    // Treating JSON null as missing here spares every caller a separate null test.
    if (it == value->end() || it->is_null())
        return nullptr;
    return &*it;
}

const json* object(const json* value)
{
    return value && value->is_object() ? value : nullptr;
}

const json* arrayOfObjects(const json* value)
{
    if (!value || !value->is_array())
        return nullptr;
    // One element that is not an object rejects the whole array. An empty array passes, so callers
    // must deal with having no entries themselves.
    const bool allObjects = std::all_of(value->begin(), value->end(), [](const json& e) { return e.is_object(); });
    return allObjects ? value : nullptr;
}

std::optional<std::string> text(const json* value)
{
    if (!value || !value->is_string())
        return std::nullopt;
    return value->get<std::string>();
}

std::optional<double> plainNumber(const json* value)
{
    if (!value)
        return std::nullopt;
    // Booleans have to be caught before is_number, which is false for them.
    if (value->is_boolean())
        return value->get<bool>() ? 1.0 : 0.0;
    if (!value->is_number())
        return std::nullopt;
    return value->get<double>();
}

std::optional<double> finiteNumber(const json* value)
{
    const auto result = plainNumber(value);
    return result && std::isfinite(*result) ? result : std::nullopt;
}

std::optional<double> number(const json* value, double minimum, double maximum)
{
    const auto result = finiteNumber(value);
    // Both bounds are inclusive. A value outside them is dropped, not clamped. Since plainNumber
    // feeds this, true counts as 1 when 1 is in range.
    return result && *result >= minimum && *result <= maximum ? result : std::nullopt;
}

std::optional<double> decimalText(std::string_view text)
{
    // from_chars never reads hexadecimal, white space or a leading "+"; strtod accepts the last.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+')
        text.remove_prefix(1);
    return HttpFreshness::decimalNumber(text);
}

std::optional<double> lenientNumber(const json* value, double minimum, double maximum)
{
    std::optional<double> result;
    if (value && value->is_string())
        result = decimalText(value->get_ref<const std::string&>());
    else
        result = plainNumber(value);
    // The check is needed after both branches, as neither decimalText nor plainNumber is given the
    // bounds.
    return result && std::isfinite(*result) && *result >= minimum && *result <= maximum ? result : std::nullopt;
}

std::optional<double> strictNumber(const json* value, double minimum, double maximum)
{
    // This test shuts out Booleans, which number would otherwise accept as 1 or 0.
    if (!value || !value->is_number())
        return std::nullopt;
    return number(value, minimum, maximum);
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::optional<std::int64_t> integer(const json* value)
{
    if (!value || !value->is_number())
        return std::nullopt;
    // An unsigned value can be larger than int64 holds, so it goes through checkedInteger; a
    // signed one already fits and is returned directly.
    if (value->is_number_integer())
        return value->is_number_unsigned() ? checkedInteger(value->get<double>()) : value->get<std::int64_t>();
    const double d = value->get<double>();
    // 12.0 equals its truncation and passes, 12.5 does not, and NaN fails because it never equals
    // itself.
    return std::trunc(d) == d ? checkedInteger(d) : std::nullopt;
}

std::optional<Date> time(const json* value)
{
    const auto t = text(value);
    return t ? Dates::parse(std::string_view(*t)) : std::nullopt;
}

namespace {
// Both ends belong to the range.
struct Range {
    char32_t first;
    char32_t last;
};

// Characters with a numeric value: every block of decimal digits, then the common superscripts,
// subscripts, fractions, number forms and enclosed numbers.
constexpr std::array<Range, 83> kNumeric { {
    { 0x0030, 0x0039 },
    { 0x00B2, 0x00B3 },
    { 0x00B9, 0x00B9 },
    { 0x00BC, 0x00BE },
    { 0x0660, 0x0669 },
    { 0x06F0, 0x06F9 },
    { 0x07C0, 0x07C9 },
    { 0x0966, 0x096F },
    { 0x09E6, 0x09EF },
    { 0x09F4, 0x09F9 },
    { 0x0A66, 0x0A6F },
    { 0x0AE6, 0x0AEF },
    { 0x0B66, 0x0B6F },
    { 0x0B72, 0x0B77 },
    { 0x0BE6, 0x0BF2 },
    { 0x0C66, 0x0C6F },
    { 0x0C78, 0x0C7E },
    { 0x0CE6, 0x0CEF },
    { 0x0D58, 0x0D5E },
    { 0x0D66, 0x0D78 },
    { 0x0DE6, 0x0DEF },
    { 0x0E50, 0x0E59 },
    { 0x0ED0, 0x0ED9 },
    { 0x0F20, 0x0F33 },
    { 0x1040, 0x1049 },
    { 0x1090, 0x1099 },
    { 0x1369, 0x137C },
    { 0x16EE, 0x16F0 },
    { 0x17E0, 0x17E9 },
    { 0x17F0, 0x17F9 },
    { 0x1810, 0x1819 },
    { 0x1946, 0x194F },
    { 0x19D0, 0x19DA },
    { 0x1A80, 0x1A89 },
    { 0x1A90, 0x1A99 },
    { 0x1B50, 0x1B59 },
    { 0x1BB0, 0x1BB9 },
    { 0x1C40, 0x1C49 },
    { 0x1C50, 0x1C59 },
    { 0x2070, 0x2070 },
    { 0x2074, 0x2079 },
    { 0x2080, 0x2089 },
    { 0x2150, 0x2182 },
    { 0x2185, 0x2189 },
    { 0x2460, 0x249B },
    { 0x24EA, 0x24FF },
    { 0x2776, 0x2793 },
    { 0x2CFD, 0x2CFD },
    { 0x3007, 0x3007 },
    { 0x3021, 0x3029 },
    { 0x3038, 0x303A },
    { 0x3192, 0x3195 },
    { 0x3220, 0x3229 },
    { 0x3248, 0x324F },
    { 0x3251, 0x325F },
    { 0x3280, 0x3289 },
    { 0x32B1, 0x32BF },
    { 0xA620, 0xA629 },
    { 0xA6E6, 0xA6EF },
    { 0xA830, 0xA835 },
    { 0xA8D0, 0xA8D9 },
    { 0xA900, 0xA909 },
    { 0xA9D0, 0xA9D9 },
    { 0xA9F0, 0xA9F9 },
    { 0xAA50, 0xAA59 },
    { 0xABF0, 0xABF9 },
    { 0xFF10, 0xFF19 },
    { 0x104A0, 0x104A9 },
    { 0x10D30, 0x10D39 },
    { 0x11066, 0x1106F },
    { 0x110F0, 0x110F9 },
    { 0x11136, 0x1113F },
    { 0x111D0, 0x111D9 },
    { 0x112F0, 0x112F9 },
    { 0x11450, 0x11459 },
    { 0x114D0, 0x114D9 },
    { 0x11650, 0x11659 },
    { 0x116C0, 0x116C9 },
    { 0x11730, 0x11739 },
    { 0x118E0, 0x118E9 },
    { 0x16B50, 0x16B59 },
    { 0x1D7CE, 0x1D7FF },
    { 0x1E950, 0x1E959 },
} };

// Binary search over kNumeric, which must stay sorted and free of overlaps. upper_bound finds the
// first range starting after c, so only the one before it can contain c. For U+00BD that is 00BC
// to 00BE, a match; for U+00B5 it is 00B2 to 00B3, which ends too early. Below U+0030 there is no
// earlier range, and the begin test keeps std::prev from stepping off the array.
bool isNumeric(char32_t c)
{
    const auto it = std::upper_bound(
        kNumeric.begin(), kNumeric.end(), c, [](char32_t value, const Range& r) { return value < r.first; });
    return it != kNumeric.begin() && c <= std::prev(it)->last;
}

} // namespace

std::vector<std::string> numbers(std::string_view text)
{
    std::vector<std::string> runs;
    std::string current;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = pos;
        // decode moves pos past the character, so start to pos spans all its bytes and a
        // multi-byte digit is copied whole.
        const char32_t c = Utf8Text::decode(text, pos);
        if (c == U'.' || isNumeric(c)) {
            current.append(text.substr(start, pos - start));
        } else if (!current.empty()) {
            runs.push_back(std::move(current));
            // A moved-from string has unspecified contents, so it is cleared before the next run.
            current.clear();
        }
    }
    // Stores a run that reaches the end of the text. "5 mph." gives "5" and then ".", so callers
    // must expect runs that are no number.
    if (!current.empty())
        runs.push_back(std::move(current));
    return runs;
}

} // namespace tallyvane::WeatherParser
