/*
 * Reads the live Codex allowance: it loads the access token from the sign-in file, sends it with
 * an HTTPS request and turns the JSON answer into quota buckets. Windows with an unusable
 * percentage or length are dropped quietly, but an answer that leaves no window is an error, so a
 * caller gets at least one bucket or an exception. Nothing is kept between calls: the sign-in is
 * read afresh for every fetch, which is also how a token renewed by the tool is noticed.
 */
#include "ModelsCore/CodexUsage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "MeterCore/AppFiles.h"
#include "MeterCore/BoundedHTTP.h"
#include "MeterCore/JsonGuard.h"
#include "MeterCore/StoredBounds.h"
#include "ModelsCore/JsonValues.h"
#include "ModelsCore/ModelsServiceConfiguration.h"
#include "ModelsCore/UserFolders.h"

namespace tallyvane::CodexUsage {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The sign-in file is small; anything larger is no sign-in of the tool.
constexpr std::size_t kAuthFileLimit = 1 << 20;
// A usage answer is a few kilobytes.
constexpr std::int64_t kBodyLimit = 1 << 20;

// `key` is the field's name in the answer, `kind` the name stored in the result. The length
// arrives in seconds and is kept in minutes, so 18,000 becomes 300.
std::optional<QuotaWindow> window(const json& limit, const char* key, const char* kind, Date now)
{
    const auto* value = JsonValues::object(limit, key);
    if (!value)
        return std::nullopt;
    const auto used = JsonValues::finiteNumber(*value, "used_percent");
    const auto seconds = JsonValues::finiteNumber(*value, "limit_window_seconds");
    if (!used || *used < 0 || *used > 100 || !seconds || *seconds <= 0)
        return std::nullopt;
    // Rounded half away from zero; a length beyond 64 bits is no window.
    const auto minutes = checkedInteger(std::round(*seconds / 60));
    if (!minutes)
        return std::nullopt;
    // An absolute reset wins; otherwise the relative one is added to `now`, so 60 seconds after
    // 1,000 gives 1,060. With neither, the window is kept without a reset.
    std::optional<double> reset = JsonValues::finiteNumber(*value, "reset_at");
    if (!reset)
        if (const auto after = JsonValues::finiteNumber(*value, "reset_after_seconds"))
            reset = unixSeconds(now) + *after;
    // A reset the readings could not store (one in milliseconds, say) makes the answer no reading.
    if (reset && !StoredBounds::isStorableDate(*reset))
        throw Failure::malformed();
    return QuotaWindow { kind, *used, *minutes, reset };
}

// Reads primary before secondary, which keeps the order QuotaBucket promises. A limit with neither
// window gives nothing, so no empty bucket reaches the result.
std::optional<QuotaBucket> bucket(const std::string& name, const json& limit, Date now)
{
    QuotaBucket result { name, {} };
    for (const auto& [key, kind] : { std::pair { "primary_window", "primary" }, { "secondary_window", "secondary" } })
        if (auto read = window(limit, key, kind, now))
            result.windows.push_back(*read);
    if (result.windows.empty())
        return std::nullopt;
    return result;
}

std::string additionalName(const json& element)
{
    // The order of the keys is their priority. An element with a null "limit_name" and a
    // "limit_id" of "x" is called "additional", because the search stops at the first key that
    // exists.
    for (const char* key : { "limit_name", "metered_feature", "limit_id" }) {
        const auto found = element.find(key);
        if (found == element.end())
            continue;
        // The first key present names the limit, also when its value is no text.
        return found->is_string() ? found->get<std::string>() : "additional";
    }
    return "additional";
}

HttpRequest usageRequest(const Credentials& credentials, const ModelsServiceConfiguration& configuration)
{
    HttpRequest request;
    request.url = "https://" + configuration.chatGPTHost + "/backend-api/wham/usage";
    request.headers.emplace_back("Authorization", "Bearer " + credentials.accessToken);
    if (credentials.accountID)
        request.headers.emplace_back("ChatGPT-Account-Id", *credentials.accountID);
    request.headers.emplace_back("Accept", "application/json");
    request.headers.emplace_back("User-Agent", "Tallyvane");
    return request;
}

} // namespace

// Private, so kind, status and sentence are paired in the factories below. The status is 0 for
// every kind except `http`.
Failure::Failure(Kind kind, long status, const std::string& sentence)
    : std::runtime_error(sentence)
    , m_kind(kind)
    , m_status(status)
{
}

Failure Failure::http(long status)
{
    return { Kind::http, status, fmt::format("ChatGPT usage request failed (HTTP {}).", status) };
}
Failure Failure::notSignedIn()
{
    return { Kind::notSignedIn, 0, "Sign in to Codex (in the Codex CLI) and Tallyvane will use that sign-in." };
}
Failure Failure::apiKeyOnly()
{
    return { Kind::apiKeyOnly, 0, "Codex is set up with an API key, which has no subscription limits to show." };
}
Failure Failure::expired()
{
    return { Kind::expired, 0, "Codex's sign-in needs renewing. Open Codex once and it will refresh." };
}
Failure Failure::malformed()
{
    return { Kind::malformed, 0, "ChatGPT returned usage in an unexpected format." };
}

fs::path home()
{
    if (const char* value = std::getenv("CODEX_HOME"); value && *value)
        return value;
    return UserFolders::home() / ".codex";
}

// A non-empty access token wins even if an API key is stored beside it; the key matters only for
// choosing the error when there is no token.
Credentials credentials(const fs::path& home)
{
    const auto bytes = AppFiles::readBytes(home / "auth.json", kAuthFileLimit);
    if (!bytes)
        throw Failure::notSignedIn();
    // Text that does not parse becomes null and fails the object check, so a damaged file is
    // treated like a missing sign-in.
    const auto document = parseWithinDepth(*bytes).value_or(json());
    if (!document.is_object())
        throw Failure::notSignedIn();
    if (const auto* tokens = JsonValues::object(document, "tokens")) {
        const auto token = JsonValues::text(*tokens, "access_token");
        if (token && !token->empty())
            return { *token, JsonValues::text(*tokens, "account_id") };
    }
    if (const auto key = JsonValues::text(document, "OPENAI_API_KEY"); key && !key->empty())
        throw Failure::apiKeyOnly();
    throw Failure::notSignedIn();
}

std::vector<QuotaBucket> fetch(const fs::path& home, BoundedHTTP& http, const ModelsServiceConfiguration& configuration,
    Date now, std::stop_token stop)
{
    auto current = credentials(home);
    // Allows one renewal, so at most two requests are sent. If the second is also answered with
    // 401 or 403, the loop ends in the plain HTTP failure.
    bool renewalAllowed = true;
    for (;;) {
        const auto response
            = http.data(usageRequest(current, configuration), { configuration.chatGPTHost }, kBodyLimit, stop);
        if (response.status == 200)
            return parseUsage(response.body, now);
        if ((response.status == 401 || response.status == 403) && renewalAllowed) {
            // This read can throw too, for example notSignedIn() when the file has disappeared
            // since the first request.
            auto renewed = credentials(home);
            // The comparison covers token and account ID. If both are unchanged, a second request
            // would only repeat the refused one.
            if (renewed == current)
                throw Failure::expired();
            current = std::move(renewed);
            renewalAllowed = false;
            continue;
        }
        throw Failure::http(response.status);
    }
}

std::vector<QuotaBucket> parseUsage(std::string_view body, Date now)
{
    // Unlike the tolerant parse of the sign-in file, this one throws on text that is not JSON.
    const auto document = parseGuarded(body);
    if (!document.is_object())
        throw Failure::malformed();
    std::vector<QuotaBucket> buckets;
    if (const auto* limit = JsonValues::object(document, "rate_limit"))
        if (auto read = bucket("codex", *limit, now))
            buckets.push_back(*read);
    // The list of additional limits is taken whole or not at all: a single element that is no
    // object discards the list, while the main bucket read above stays. An object without a
    // "rate_limit" is merely skipped.
    const auto additional = document.find("additional_rate_limits");
    if (additional != document.end() && additional->is_array()
        && std::all_of(additional->begin(), additional->end(), [](const json& e) { return e.is_object(); })) {
        for (const auto& element : *additional)
            if (const auto* limit = JsonValues::object(element, "rate_limit"))
                if (auto read = bucket(additionalName(element), *limit, now))
                    buckets.push_back(*read);
    }
    if (buckets.empty())
        throw Failure::malformed();
    return buckets;
}

} // namespace tallyvane::CodexUsage
