/*
 * Sends place searches and coordinate lookups to their configured hosts and hands the answer
 * bodies to GeocodingReplies. Both paths share fetch, which makes the request and turns a bad
 * status into an error. Only reverse lookups are spaced out: they book a time slot under a lock,
 * wait for it unlocked, then send. The clock and the wait come from the options, so both can be
 * replaced.
 */
#include "WeatherCore/PlaceGeocoder.h"

#include <fmt/format.h>

#include <cctype>
#include <condition_variable>

#include "MeterCore/BoundedHTTP.h"
#include "MeterCore/MeterError.h"
#include "WeatherCore/GeocodingReplies.h"

namespace tallyvane {

namespace {

// RFC 3986: everything but the unreserved characters is percent-encoded, byte by byte.
std::string queryComponent(std::string_view text)
{
    std::string encoded;
    for (const unsigned char c : text) {
        // The 0x80 bound matters because isalnum may accept high bytes in some locales. UTF-8 "é"
        // becomes %C3%A9, and a space %20.
        if (std::isalnum(c) != 0 && c < 0x80)
            encoded += char(c);
        else if (c == '-' || c == '.' || c == '_' || c == '~')
            encoded += char(c);
        else
            encoded += fmt::format("%{:02X}", c);
    }
    return encoded;
}

} // namespace

PlaceGeocoder::PlaceGeocoder(std::shared_ptr<BoundedHTTP> http, Options options)
    : m_http(std::move(http))
    , m_options(std::move(options))
{
}

bool PlaceGeocoder::waitFor(std::chrono::steady_clock::duration duration, std::stop_token stop)
{
    // The lock and the condition are local and nobody notifies them, so only the time limit or the
    // stop ends the wait.
    std::mutex lock;
    std::condition_variable_any woken;
    std::unique_lock held(lock);
    return !woken.wait_for(held, stop, duration, [] { return false; });
}

std::string PlaceGeocoder::fetch(const std::string& url, const std::string& host, std::stop_token stop) const
{
    HttpRequest request { .url = url,
        .headers = { { "User-Agent", m_options.services.userAgent() }, { "Accept", "application/json" } },
        .body = {} };
    // The only host allowed is the one the address was built for.
    const auto response = m_http->data(request, { host }, kMaxAnswerBytes, stop);
    if (response.status < 200 || response.status > 299)
        throw MeterError::http(response.status);
    return response.body;
}

std::vector<Placemark> PlaceGeocoder::search(std::string_view query, std::stop_token stop) const
{
    const auto& host = m_options.services.placeSearchHost;
    // Encoding keeps a "&" or "=" in the typed text from starting another parameter.
    const auto url = fmt::format("https://{}/v1/search?name={}&count={}&language={}&format=json", host,
        queryComponent(query), kSearchCount, queryComponent(m_options.language));
    return GeocodingReplies::search(fetch(url, host, stop));
}

std::vector<Placemark> PlaceGeocoder::reverse(double latitude, double longitude, std::stop_token stop)
{
    // Each request takes the next free slot before it waits, so calls from several threads keep
    // the gap between them too.
    std::chrono::steady_clock::time_point slot;
    {
        std::lock_guard held(m_reverseLock);
        const auto now = m_options.now();
        // Calls at 0, 0.2 and 0.3 seconds get the slots 0, 1 and 2. The flag lets the first call
        // go at once, whatever the clock's starting point. A cancelled call does not give its slot
        // back.
        slot = m_reversed ? std::max(now, m_nextReverse) : now;
        m_nextReverse = slot + kReverseGap;
        m_reversed = true;
    }
    // The clock is read again because time may have passed since booking. Waiting outside the lock
    // lets other callers book meanwhile.
    if (const auto now = m_options.now(); slot > now && !m_options.wait(slot - now, stop))
        throw Cancelled();
    // Also covers a call that had no wait, so no request goes out after a stop.
    if (stop.stop_requested())
        throw Cancelled();
    const auto& host = m_options.services.reverseGeocodingHost;
    const auto url
        = fmt::format("https://{}/reverse?format=jsonv2&lat={:.2f}&lon={:.2f}&zoom=10", host, latitude, longitude);
    return GeocodingReplies::reverse(fetch(url, host, stop));
}

} // namespace tallyvane
