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

// A document of outside input, parsed only while nested at most `maxDepth` arrays and objects
// deep; no value for text that is not JSON or nests deeper.
std::optional<nlohmann::json> parseWithinDepth(std::string_view text, int maxDepth);

} // namespace tallyvane
