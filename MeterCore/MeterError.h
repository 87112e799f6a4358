#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace tallyvane {

// The error every meter throws. Each case has one fixed user-facing sentence, what().
class MeterError : public std::runtime_error {
public:
    enum class Kind { invalid, http, unavailable, cancelled, timeout };

    static MeterError invalid(const std::string& detail);
    static MeterError http(std::int64_t code);
    static MeterError unavailable(const std::string& text);
    static MeterError cancelled();
    static MeterError timeout();

    Kind kind() const { return m_kind; }
    // The detail of `invalid`, the text of `unavailable`, the code of `http` in decimal; else empty.
    const std::string& payload() const { return m_payload; }
    // The sentence shown to the user (same as what()).
    std::string sentence() const { return what(); }

private:
    MeterError(Kind kind, std::string payload, const std::string& sentence);
    Kind m_kind;
    std::string m_payload;
};

// A blocking operation whose stop_token was triggered. Deliberately not a MeterError: a caller
// that cancelled does not show a failure.
class Cancelled : public std::runtime_error {
public:
    Cancelled()
        : std::runtime_error("Operation cancelled.")
    {
    }
};

} // namespace tallyvane
