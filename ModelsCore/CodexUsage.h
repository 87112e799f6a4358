#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "MeterCore/Date.h"
#include "ModelsCore/CodexQuota.h"

namespace tallyvane {

class BoundedHTTP;
struct ModelsServiceConfiguration;

// The Codex allowance read live from the ChatGPT usage endpoint with the sign-in the Codex tool
// keeps in its home folder, and the fallback from the tool's session logs. The sign-in file and
// the logs are only read: never written, cached or logged, and tokens never reach a message.
namespace CodexUsage {

struct Credentials {
    std::string accessToken; // never empty
    std::optional<std::string> accountID; // sent as "ChatGPT-Account-Id" when present, also empty

    bool operator==(const Credentials&) const = default;
};

class Failure : public std::runtime_error {
public:
    enum class Kind { http, notSignedIn, apiKeyOnly, expired, malformed };
    static Failure http(long status);
    static Failure notSignedIn();
    static Failure apiKeyOnly();
    static Failure expired();
    static Failure malformed();

    Kind kind() const { return m_kind; }
    long status() const { return m_status; }
    bool operator==(const Failure& other) const { return m_kind == other.m_kind && m_status == other.m_status; }

private:
    Failure(Kind kind, long status, const std::string& sentence);
    Kind m_kind;
    long m_status;
};

// $CODEX_HOME when set and not empty, otherwise ~/.codex. The folder need not exist.
std::filesystem::path home();

// The sign-in of "auth.json" in `home`. Throws Failure::notSignedIn() or apiKeyOnly().
Credentials credentials(const std::filesystem::path& home);

// Reads the usage endpoint with the current sign-in; after a 401 or 403 the sign-in file is read
// once more and, when the tool has renewed it meanwhile, the request is sent again. Throws
// Failure, the client's TransportError, MeterError (origin, size) or Cancelled.
std::vector<QuotaBucket> fetch(const std::filesystem::path& home, BoundedHTTP& http,
    const ModelsServiceConfiguration& configuration, Date now, std::stop_token stop = {});

// The buckets of a usage body: "codex" first, then the additional limits in their order. Windows
// that fail a check are dropped; throws Failure::malformed() when none is left or the body is no
// object, and the guarded reader's parse error when it is not JSON within the nesting limit.
std::vector<QuotaBucket> parseUsage(std::string_view body, Date now);

// The newest rate limits that the tool's session logs ("sessions/**/rollout-*.jsonl", at most the
// ten newest files younger than 8 days, the last 2,000,000 bytes of each) recorded, as one
// "codex" bucket with the time of the event. Hidden entries, symbolic links and sub-folders that
// cannot be read are passed over. Never fails: nothing when nothing usable is found.
std::optional<std::pair<std::vector<QuotaBucket>, Date>> sessionLogReading(const std::filesystem::path& home, Date now);

} // namespace CodexUsage

} // namespace tallyvane
