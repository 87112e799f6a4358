#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "MeterCore/Date.h"
#include "MeterCore/DateJson.h"

// The shared reading rules of the forecast parsers. A member that is missing, null or of another
// kind than asked counts as absent; nothing is converted between kinds except as stated.
namespace tallyvane::WeatherParser {

using nlohmann::json;

// Reads a body into a JSON tree whose top level must be an object: a body that is not JSON fails
// with the JSON reader's own error; any other top level with MeterError::invalid("weather JSON").
json topLevelObject(std::string_view body);

// The member of an object, or null when the value is no object or the member is missing or null.
const json* member(const json* object, std::string_view key);
// The value when it is an object, else null.
const json* object(const json* value);
// The value when it is an array whose elements are all objects, else null.
const json* arrayOfObjects(const json* value);
std::optional<std::string> text(const json* value);
// A JSON number (true and false count as 1 and 0), without any range check.
std::optional<double> plainNumber(const json* value);
// A plain number that is finite.
std::optional<double> finiteNumber(const json* value);
// A plain number, finite, within [minimum, maximum]. A JSON string never counts.
std::optional<double> number(const json* value, double minimum, double maximum);
// Like number(), but a text that reads whole as a decimal floating-point number in the C locale
// also counts ("12.5", "1e3", "+4"); leading white space and hexadecimal forms ("0x10") do not.
std::optional<double> lenientNumber(const json* value, double minimum, double maximum);
// The whole text read as a decimal floating-point number, as lenientNumber reads text.
std::optional<double> decimalText(std::string_view text);
// A JSON number that is not a Boolean, finite, within [minimum, maximum].
std::optional<double> strictNumber(const json* value, double minimum, double maximum);

// ASCII white space and line breaks.
bool isSpace(char c);

// A JSON number that is exactly an integer (12 and 12.0 count, 12.5 does not).
std::optional<std::int64_t> integer(const json* value);
// An ISO 8601 date and time with a zone designator, with or without fractional seconds.
std::optional<Date> time(const json* value);

// The maximal runs of numeric characters (digits of every script, superscripts, fractions and
// number forms) and full stops, in order: "10 to 15 mph" gives "10" and "15"; "-3" gives "3".
std::vector<std::string> numbers(std::string_view text);

} // namespace tallyvane::WeatherParser
