/*
 * Keeps a remotely set switch for the Apple Weather source in the local defaults. isDue decides
 * from the stored check time, fetch reads the document without touching the defaults, and record
 * stores the outcome for later calls of isDue and appleWeatherEnabled. Because fetch only returns
 * a Check, its blocking request can run apart from the code that owns the store.
 */
#include "Tallyvane/Model/RemoteSwitches.h"

#include <nlohmann/json.hpp>

#include <chrono>

#include "MeterCore/JsonGuard.h"
#include "Platform/Qt/DefaultsStore.h"
#include "WeatherCore/URLParts.h"

namespace tallyvane::RemoteSwitches {

namespace {

#ifdef TALLYVANE_REMOTE_CONFIG_URL
constexpr std::string_view kConfiguredURL = TALLYVANE_REMOTE_CONFIG_URL;
#else
constexpr std::string_view kConfiguredURL = {};
#endif

// The document is one flat object; deeper nesting is never needed.
constexpr int kMaxDocumentDepth = 16;

} // namespace

std::optional<std::string> validURL(std::string_view text)
{
    // Checked on the text too: libcurl reads "https:///x" as the host "x".
    if (!text.starts_with("https://") || text.starts_with("https:///"))
        return std::nullopt;
    // The prefix test alone would let through an address with a user or an empty host, so the
    // parsed parts are checked as well.
    const auto parts = URLParts::parse(text);
    if (!parts || parts->scheme != "https" || parts->host.empty() || !parts->user.empty())
        return std::nullopt;
    return std::string(text);
}

std::optional<std::string> configURL()
{
    return kConfiguredURL.empty() ? std::nullopt : validURL(kConfiguredURL);
}

bool appleWeatherEnabled(const DefaultsStore& defaults)
{
    return defaults.boolean(kAppleWeatherKey).value_or(true);
}

bool isDue(const DefaultsStore& defaults, Date now)
{
    const auto checked = defaults.date(kCheckedAtKey);
    // A check time in the future counts as due; otherwise a clock that was set back would hold off
    // checks until it caught up.
    return !checked || *checked > now || (now - *checked).count() >= kCheckIntervalSeconds;
}

Check fetch(BoundedHTTP& http, const std::string& url, std::stop_token stop)
{
    const auto valid = validURL(url);
    if (!valid)
        return {};
    try {
        HttpRequest request;
        request.url = *valid;
        request.headers = { { "User-Agent", "Tallyvane" } };
        // The allowed hosts are just the address's own, and validURL has already shown that it
        // parses.
        const auto response = http.data(request, { URLParts::parse(*valid)->host }, kMaxDocumentBytes, stop);
        if (response.status != 200)
            return {};
        const auto document = parseWithinDepth(response.body, kMaxDocumentDepth);
        if (!document || !document->is_object())
            return {};
        // A valid object without a Boolean "appleWeather" still succeeds; record then keeps the
        // stored switch and only renews the check time.
        Check check { .succeeded = true, .appleWeather = std::nullopt };
        if (const auto value = document->find("appleWeather"); value != document->end() && value->is_boolean())
            check.appleWeather = value->get<bool>();
        return check;
    } catch (const std::exception&) {
        return {};
    }
}

void record(DefaultsStore& defaults, const Check& check, Date now)
{
    if (!check.succeeded) {
        // 86,400 − 82,800 leaves 3,600 s until isDue turns true. The stored switch is not changed
        // by a failure.
        defaults.set(std::string(kCheckedAtKey), { now - Seconds(kFailureSetBackSeconds) });
        return;
    }
    if (check.appleWeather)
        defaults.set(std::string(kAppleWeatherKey), { *check.appleWeather });
    defaults.set(std::string(kCheckedAtKey), { now });
}

} // namespace tallyvane::RemoteSwitches
