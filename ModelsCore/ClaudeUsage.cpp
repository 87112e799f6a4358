/*
 * Gets Claude's quota windows by two routes. fetch() loads the sign-in, checks it locally, asks
 * the endpoint and hands the body to parseUsage(); statusLineReading() reads the snapshot file
 * that the status-line script leaves. Both build their windows through window() and resetText(),
 * so the same range and reset-time rules apply. The live route reports its own errors as Failure,
 * while the snapshot route returns nothing, and no result is kept between calls.
 */
#include "ModelsCore/ClaudeUsage.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "MeterCore/AppFiles.h"
#include "MeterCore/BoundedHTTP.h"
#include "MeterCore/Dates.h"
#include "MeterCore/JsonGuard.h"
#include "ModelsCore/JsonValues.h"
#include "ModelsCore/ModelsServiceConfiguration.h"

namespace tallyvane::ClaudeUsage {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr std::size_t kCredentialsLimit = 1 << 20;
constexpr std::int64_t kBodyLimit = 1 << 20;
// Tells seconds from milliseconds: 10^12 milliseconds is a moment in 2001, while 10^12 seconds
// lies more than 30,000 years ahead, so a present-day time falls clearly on one side.
constexpr double kMillisecondsThreshold = 1e12;

std::optional<Token> parseToken(std::string_view bytes)
{
    // Text that cannot be parsed becomes a JSON null, which has no sign-in object and so ends as
    // no token.
    const auto document = parseWithinDepth(bytes).value_or(json());
    const auto* oauth = JsonValues::object(document, "claudeAiOauth");
    const auto accessToken = oauth ? JsonValues::text(*oauth, "accessToken") : std::nullopt;
    if (!accessToken || accessToken->empty())
        return std::nullopt;
    Token token { *accessToken, std::nullopt, {} };
    // 1700000000000 is above the threshold and becomes 1700000000 seconds. Without a usable number
    // the expiry stays empty and fetch() does not check it.
    if (const auto expires = JsonValues::finiteNumber(*oauth, "expiresAt"))
        token.expiresAt = dateFromUnixSeconds(*expires > kMillisecondsThreshold ? *expires / 1000 : *expires);
    const auto scopes = oauth->find("scopes");
    // One entry that is not text drops the whole list, since the conversion would throw on it.
    // fetch() then skips its scope check.
    if (scopes != oauth->end() && scopes->is_array()
        && std::all_of(scopes->begin(), scopes->end(), [](const json& scope) { return scope.is_string(); }))
        token.scopes = scopes->get<std::vector<std::string>>();
    return token;
}

// A whole "Retry-After" value that is a finite decimal number of seconds; HTTP dates, hexadecimal
// forms, infinities and anything else give nothing.
std::optional<double> retryAfterSeconds(const std::optional<std::string>& value)
{
    if (!value || value->empty())
        return std::nullopt;
    std::string_view text = *value;
    // from_chars() takes no leading plus sign, so one is removed here; a second one, as in "++5",
    // is refused below.
    if (text.front() == '+')
        text.remove_prefix(1);
    if (text.empty() || text.front() == '+')
        return std::nullopt;
    double seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // The number must use up the whole text: "120" gives 120, "120s" gives nothing. from_chars()
    // also reads "inf", hence the finite check.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(seconds))
        return std::nullopt;
    return seconds;
}

// The key must be present in the document, because operator[] on a constant JSON object may not be
// used with a missing key; both callers check it first. A null "used", a value that is no number
// or one outside 0 to 100 gives no window.
std::optional<ClaudeWindow> window(const json& document, const char* key, const json* used)
{
    const auto percent = used ? JsonValues::finiteNumber(*used) : std::nullopt;
    if (!percent || *percent < 0 || *percent > 100)
        return std::nullopt;
    const auto resets = document[key].find("resets_at");
    return ClaudeWindow { key, *percent, resetText(resets == document[key].end() ? nullptr : &*resets) };
}

// The pointer leads into the given object, so it holds only while that object lives unchanged.
const json* member(const json& object, const char* key)
{
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

} // namespace

// Private, so that failures come from the factories below, each with its own kind and sentence.
// The status is 0 except for rateLimited and http, even when an answer of 401 or 403 led to the
// failure.
Failure::Failure(Kind kind, long status, std::optional<Date> retryAt, const std::string& sentence)
    : std::runtime_error(sentence)
    , m_kind(kind)
    , m_status(status)
    , m_retryAt(retryAt)
{
}

Failure Failure::rateLimited(std::optional<Date> retryAt)
{
    return { Kind::rateLimited, 429, retryAt, "Anthropic asked Tallyvane to slow down. It will try again later." };
}
Failure Failure::http(long status)
{
    return { Kind::http, status, std::nullopt, fmt::format("Claude usage request failed (HTTP {}).", status) };
}
Failure Failure::notSignedIn()
{
    return { Kind::notSignedIn, 0, std::nullopt, "Sign in to Claude Code to use the live check." };
}
Failure Failure::expired()
{
    return { Kind::expired, 0, std::nullopt,
        "Claude Code's sign-in has expired. Use Claude Code once and it will renew." };
}
Failure Failure::missingScope()
{
    return { Kind::missingScope, 0, std::nullopt,
        "This Claude Code sign-in can't read usage. Sign in to Claude Code again with your Claude account." };
}
Failure Failure::malformed()
{
    return { Kind::malformed, 0, std::nullopt, "Claude returned usage in an unexpected format." };
}

Token loadToken(const fs::path& home)
{
    // A file that cannot be read and one without a usable token end in the same failure.
    const auto bytes = AppFiles::readBytes(home / ".claude/.credentials.json", kCredentialsLimit);
    const auto token = bytes ? parseToken(*bytes) : std::nullopt;
    if (!token)
        throw Failure::notSignedIn();
    return *token;
}

std::vector<ClaudeWindow> fetch(BoundedHTTP& http, const ModelsServiceConfiguration& configuration, Date now,
    const fs::path& home, std::stop_token stop)
{
    const auto token = loadToken(home);
    // A token that expires exactly now already counts as expired.
    if (token.expiresAt && *token.expiresAt <= now)
        throw Failure::expired();
    // An empty list says nothing about the rights of the token, so the request is sent and the
    // server decides.
    if (!token.scopes.empty()
        && std::find(token.scopes.begin(), token.scopes.end(), "user:profile") == token.scopes.end())
        throw Failure::missingScope();
    HttpRequest request;
    request.url = "https://" + configuration.claudeAPIHost + "/api/oauth/usage";
    request.headers = { { "Authorization", "Bearer " + token.accessToken }, { "anthropic-beta", "oauth-2025-04-20" },
        { "Accept", "application/json" }, { "User-Agent", "Tallyvane" } };
    const auto response = http.data(request, { configuration.claudeAPIHost }, kBodyLimit, stop);
    switch (response.status) {
    case 200:
        return parseUsage(response.body);
    // The answers 401 and 403 give the same failures as the local checks above, so a caller
    // handles each case once.
    case 401:
        throw Failure::expired();
    case 403:
        throw Failure::missingScope();
    case 429: {
        const auto seconds = retryAfterSeconds(response.header("Retry-After"));
        // "Retry-After: 120" gives now plus 120 seconds; without a readable number the failure
        // carries no time.
        throw Failure::rateLimited(seconds ? std::optional(now + Seconds(*seconds)) : std::nullopt);
    }
    default:
        throw Failure::http(response.status);
    }
}

std::vector<ClaudeWindow> parseUsage(std::string_view body)
{
    const auto document = parseGuarded(body);
    if (!document.is_object())
        throw Failure::malformed();
    std::vector<ClaudeWindow> windows;
    // The order of this list is the order of the result. A window that is missing or has an
    // unusable percentage is left out without an error.
    for (const char* key : { "five_hour", "seven_day", "seven_day_opus", "seven_day_sonnet" })
        if (JsonValues::object(document, key))
            if (auto read = window(document, key, member(document[key], "utilization")))
                windows.push_back(*read);
    // The per-model windows are not enough alone: a body with only "seven_day_opus" is malformed.
    if (std::none_of(windows.begin(), windows.end(),
            [](const auto& w) { return w.period == "five_hour" || w.period == "seven_day"; }))
        throw Failure::malformed();
    return windows;
}

std::optional<std::string> resetText(const json* value)
{
    // A null pointer stands for a member that is absent, as window() passes it.
    if (!value)
        return std::nullopt;
    if (value->is_string())
        return value->get<std::string>().empty() ? std::nullopt : std::optional(value->get<std::string>());
    auto seconds = JsonValues::finiteNumber(*value);
    if (!seconds)
        return std::nullopt;
    // 1700000000000 becomes 1700000000 and is shown as "2023-11-14T22:13:20Z".
    if (*seconds > kMillisecondsThreshold)
        *seconds /= 1000;
    // Values beyond what the calendar text can show give nothing.
    auto text = Dates::utcText(dateFromUnixSeconds(*seconds));
    return text.empty() ? std::nullopt : std::optional(std::move(text));
}

std::optional<std::pair<std::vector<ClaudeWindow>, Date>> statusLineReading()
{
    std::error_code error;
    fs::path file;
    try {
        file = AppFiles::folder("models/claude-status") / "latest.json";
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // The snapshot is Claude Code's state of a few kilobytes.
    const auto bytes = AppFiles::readBytes(file, 4 << 20);
    // The file's time stands for the time of the reading. This overload reports a failure in the
    // error code and does not throw.
    const auto modified = fs::last_write_time(file, error);
    if (!bytes || error)
        return std::nullopt;
    const auto document = parseWithinDepth(*bytes).value_or(json());
    const auto* limits = JsonValues::object(document, "rate_limits");
    if (!limits)
        return std::nullopt;
    std::vector<ClaudeWindow> windows;
    for (const char* key : { "five_hour", "seven_day" }) {
        const auto* value = JsonValues::object(*limits, key);
        if (!value)
            continue;
        // A "used_percentage" that is present decides, even when it is unusable.
        const auto* used
            = value->contains("used_percentage") ? member(*value, "used_percentage") : member(*value, "utilization");
        // An unusable window is left out, so the other one can still be returned alone.
        if (auto read = window(*limits, key, used))
            windows.push_back(*read);
    }
    if (windows.empty())
        return std::nullopt;
    // The file clock may count from another epoch, so the time is moved to the system clock before
    // it is taken as time since 1970.
    const auto since = std::chrono::file_clock::to_sys(modified);
    return std::pair { windows, Date(std::chrono::duration_cast<Seconds>(since.time_since_epoch())) };
}

} // namespace tallyvane::ClaudeUsage
