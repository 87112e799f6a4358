#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tallyvane {

// Raised when a value cannot be stored as JSON (a NaN or an infinity anywhere in it). nlohmann
// would silently write null, and the next start would then discard the whole file.
class JsonEncodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws JsonEncodingError when the document holds a non-finite number.
void requireFiniteNumbers(const nlohmann::json& document);

// The one gate from a double to an integer: no value for NaN, infinities and out-of-range values.
std::optional<std::int64_t> checkedInteger(double value);

// The deepest nesting of arrays and objects accepted in any document read from outside or from
// disk. Real documents nest under 16 levels; the bound keeps every walk of a parsed value (and
// nlohmann's own copy and dump, which recurse) shallow, and a flood of brackets from costing memory.
inline constexpr int kMaxJsonDepth = 64;

// Whether `text` nests at most `maxDepth` arrays and objects deep outside its strings. One pass
// that allocates nothing and stops at the first bracket too deep; the text need not be JSON.
bool nestsWithin(std::string_view text, int maxDepth);

// The one way to parse a document of outside or stored input: refused before anything is built
// when it nests deeper than `maxDepth`. No value for text that is not JSON or nests deeper.
std::optional<nlohmann::json> parseWithinDepth(std::string_view text, int maxDepth = kMaxJsonDepth);

// As parseWithinDepth, for callers that treat a broken document as an exception: throws
// nlohmann::json::parse_error with a fixed text, never quoting the input (it may hold a secret).
nlohmann::json parseGuarded(std::string_view text, int maxDepth = kMaxJsonDepth);

} // namespace tallyvane
