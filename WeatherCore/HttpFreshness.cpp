/*
 * Derives expiry times and waiting times from response headers. expiry tries the Cache-Control
 * pieces from directives first, then Expires, then the caller's own lifetime; retryAfter reads a
 * number or a date. Times and lifetimes taken from headers are capped at a day ahead of the given
 * now.
 */
#include "WeatherCore/HttpFreshness.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "MeterCore/Text.h"
#include "WeatherCore/HttpDate.h"

namespace tallyvane::HttpFreshness {

namespace {
// Like cool-downs (kLongestRetryAfter), no freshness lifetime a server asks for lasts longer
// than a day.
constexpr double kLongestLifetime = 86'400;

// The first "max-age=" directive, its double quotes removed; no value when it does not read.
std::optional<double> maxAge(const std::vector<std::string>& directives)
{
    // The first match decides, even when its value is unreadable and a later max-age would read.
    const auto found = std::find_if(
        directives.begin(), directives.end(), [](const std::string& d) { return d.starts_with("max-age="); });
    if (found == directives.end())
        return std::nullopt;
    std::string value = found->substr(8);
    std::erase(value, '"');
    return decimalNumber(value);
}
} // namespace

std::optional<double> decimalNumber(std::string_view text)
{
    return Text::decimal(text);
}

std::vector<std::string> directives(const HttpResponse& response)
{
    std::string header = response.header("Cache-Control").value_or("");
    // Maps ASCII letters alone, so the result does not depend on the locale.
    std::transform(header.begin(), header.end(), header.begin(),
        [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    std::vector<std::string> result;
    std::string_view rest = header;
    while (!rest.empty()) {
        const auto comma = rest.find(',');
        const auto piece = Text::trimmed(rest.substr(0, comma));
        if (!piece.empty())
            result.emplace_back(piece);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return result;
}

Date expiry(const HttpResponse& response, Date now, double timeToLiveSeconds)
{
    const auto list = directives(response);
    // Compares whole pieces, so a "no-cache" that carries a value does not match here.
    if (std::find(list.begin(), list.end(), "no-cache") != list.end())
        return now;
    // A max-age that does not read gives no value, and Expires is consulted next.
    if (const auto maximum = maxAge(list)) {
        const auto ageHeader = response.header("Age");
        double age = ageHeader ? decimalNumber(*ageHeader).value_or(0) : 0;
        // The negated comparison also catches NaN; a negative or infinite age counts as 0 too.
        if (!(age >= 0) || !std::isfinite(age))
            age = 0;
        // With max-age=600 and Age: 120 the answer stays fresh for another 480 seconds.
        const double lifetime = *maximum - age;
        if (!(lifetime > 0))
            return now; // also for a max-age that is not a number
        return now + Seconds(std::min(lifetime, kLongestLifetime));
    }
    // A date in the past passes through unchanged, so the answer is stale at once.
    if (const auto expires = parseHTTPDate(response.header("Expires")))
        return std::min(*expires, now + Seconds(kLongestLifetime));
    return now + Seconds(timeToLiveSeconds);
}

bool isNoStore(const HttpResponse& response)
{
    const auto list = directives(response);
    return std::find(list.begin(), list.end(), "no-store") != list.end();
}

std::optional<Seconds> retryAfter(const HttpResponse& response, Date now)
{
    const auto header = response.header("Retry-After");
    if (!header)
        return std::nullopt;
    std::optional<double> seconds = decimalNumber(*header);
    if (!seconds) {
        // A date already past gives a negative delay, which the check below treats as no header.
        if (const auto date = parseHTTPDate(*header))
            seconds = (*date - now).count();
    }
    if (!seconds || !std::isfinite(*seconds) || *seconds < 0)
        return std::nullopt;
    return Seconds(std::min(*seconds, kLongestRetryAfter.count()));
}

void clampCoolDowns(std::map<std::string, Date>& coolDowns, Date now)
{
    // Lowers ends that lie too far ahead; those nearer or already past keep their value.
    for (auto& [key, until] : coolDowns)
        until = std::min(until, now + kLongestRetryAfter);
}

} // namespace tallyvane::HttpFreshness
