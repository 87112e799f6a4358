/*
 * Guards around the JSON library for numbers and nesting. Text is scanned for depth before it is
 * parsed, so input nested too deeply never reaches the parser; parseGuarded turns the empty result
 * of parseWithinDepth into an exception.
 */
#include "MeterCore/JsonGuard.h"

#include <cmath>

namespace tallyvane {

// Needed before dump(), which would write NaN or infinity as null.
void requireFiniteNumbers(const nlohmann::json& document)
{
    switch (document.type()) {
    case nlohmann::json::value_t::number_float:
        if (!std::isfinite(document.get<double>()))
            throw JsonEncodingError("A non-finite number cannot be stored as JSON.");
        return;
    case nlohmann::json::value_t::array:
    case nlohmann::json::value_t::object:
        for (const auto& element : document)
            requireFiniteNumbers(element);
        return;
    default:
        return;
    }
}

std::optional<std::int64_t> checkedInteger(double value)
{
    // 2^63 is exactly representable; anything at or above it does not fit.
    constexpr double limit = 9'223'372'036'854'775'808.0;
    // The lower end is inclusive because -2^63 itself fits; the cast then drops the fraction, so
    // -2.9 gives -2.
    if (!std::isfinite(value) || value >= limit || value < -limit)
        return std::nullopt;
    return static_cast<std::int64_t>(value);
}

// Counts open brackets outside strings without matching their kinds: with maxDepth 2, [[1]] passes
// and [[[1]]] stops at the third bracket.
bool nestsWithin(std::string_view text, int maxDepth)
{
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth)
                return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // A surplus closer leaves the depth at 0; the parser rejects such text later.
            --depth;
        }
    }
    return true;
}

std::optional<nlohmann::json> parseWithinDepth(std::string_view text, int maxDepth)
{
    if (!nestsWithin(text, maxDepth))
        return std::nullopt;
    auto document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded())
        return std::nullopt;
    return document;
}

nlohmann::json parseGuarded(std::string_view text, int maxDepth)
{
    auto document = parseWithinDepth(text, maxDepth);
    if (!document)
        throw nlohmann::json::parse_error::create(101, 0, "not a JSON document within the nesting limit", nullptr);
    return std::move(*document);
}

} // namespace tallyvane
