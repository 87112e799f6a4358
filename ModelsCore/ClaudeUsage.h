#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "MeterCore/Date.h"
#include "ModelsCore/ClaudeReading.h"

namespace tallyvane {

class BoundedHTTP;
struct ModelsServiceConfiguration;

// The default Claude account's windows, live from the Claude OAuth usage endpoint with the sign-in
// Claude Code keeps (read only: never written, cached or logged, never in a message), and without
// network from the status-line snapshot.
namespace ClaudeUsage {

struct Token {
    std::string accessToken; // never empty
    std::optional<Date> expiresAt;
    std::vector<std::string> scopes;
};

class Failure : public std::runtime_error {
public:
    enum class Kind { rateLimited, http, notSignedIn, expired, missingScope, malformed };
    static Failure rateLimited(std::optional<Date> retryAt);
    static Failure http(long status);
    static Failure notSignedIn();
    static Failure expired();
    static Failure missingScope();
    static Failure malformed();

    Kind kind() const { return m_kind; }
    long status() const { return m_status; }
    // When a rate-limited check may be tried again, when the server said so in seconds.
    std::optional<Date> retryAt() const { return m_retryAt; }
    bool operator==(const Failure& other) const
    {
        return m_kind == other.m_kind && m_status == other.m_status && m_retryAt == other.m_retryAt;
    }

private:
    Failure(Kind kind, long status, std::optional<Date> retryAt, const std::string& sentence);
    Kind m_kind;
    long m_status;
    std::optional<Date> m_retryAt;
};

// The sign-in in "<home>/.claude/.credentials.json" (Linux has no keychain item for it). Throws
// Failure::notSignedIn() when there is no usable access token.
Token loadToken(const std::filesystem::path& home);

// Loads the token of `home` and asks the usage endpoint; an expired or unfit token fails before
// anything is sent. Throws Failure, the client's TransportError, MeterError (origin, size) or
// Cancelled.
std::vector<ClaudeWindow> fetch(BoundedHTTP& http, const ModelsServiceConfiguration& configuration, Date now,
    const std::filesystem::path& home, std::stop_token stop = {});

// The windows "five_hour", "seven_day", "seven_day_opus", "seven_day_sonnet" of a usage body.
// A body that is not JSON within the nesting limit throws the guarded reader's parse error (whose
// text never quotes the body); one that is no object or has no five-hour or seven-day window throws
// Failure::malformed().
std::vector<ClaudeWindow> parseUsage(std::string_view body);

// A non-empty text unchanged; a number of seconds (milliseconds above 10^12) since 1970 as
// "YYYY-MM-DDTHH:MM:SSZ"; nothing for anything else.
std::optional<std::string> resetText(const nlohmann::json* value);

// The windows of the status-line snapshot "models/claude-status/latest.json" in the application
// folder, with the file's modification time. Nothing when it is missing, unreadable or holds no
// usable window; the caller judges its age.
std::optional<std::pair<std::vector<ClaudeWindow>, Date>> statusLineReading();

} // namespace ClaudeUsage

} // namespace tallyvane
