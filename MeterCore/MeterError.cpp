/*
 * Builds each kind of error through one private constructor, which gives the sentence to the
 * runtime_error base and keeps the bare detail apart as the payload.
 */
#include "MeterCore/MeterError.h"

#include <fmt/format.h>

namespace tallyvane {

MeterError::MeterError(Kind kind, std::string payload, const std::string& sentence)
    : std::runtime_error(sentence)
    , m_kind(kind)
    , m_payload(std::move(payload))
{
}

MeterError MeterError::invalid(const std::string& detail)
{
    return MeterError(Kind::invalid, detail, "Response changed or could not be read (" + detail + ").");
}

MeterError MeterError::http(std::int64_t code)
{
    // 503 gives the payload "503" and "Service returned HTTP 503."
    const auto text = fmt::format("{}", code);
    return MeterError(Kind::http, text, "Service returned HTTP " + text + ".");
}

MeterError MeterError::unavailable(const std::string& text)
{
    // The text becomes the whole sentence, so callers must pass wording fit for the user.
    return MeterError(Kind::unavailable, text, text);
}

MeterError MeterError::cancelled()
{
    return MeterError(Kind::cancelled, {}, "Collection paused.");
}

MeterError MeterError::timeout()
{
    return MeterError(Kind::timeout, {}, "The request timed out.");
}

} // namespace tallyvane
