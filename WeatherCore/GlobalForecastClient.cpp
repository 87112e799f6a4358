/*
 * Answers a model request from the persisted cache or, failing that, from the network under
 * per-host limits. fetchData first tries cachedAnswer, refuses while the host cools down, books a
 * time slot and waits for it; request then spends a daily attempt, sends, validates and stores the
 * body. The cache, slots and counters share m_mutex, and the methods ending in Locked need the
 * caller to hold it already. Transport, wait and validator calls run with it released, so state
 * read before them must be looked up again afterwards.
 */
#include "WeatherCore/GlobalForecastClient.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <exception>

#include <fmt/format.h>

#include "MeterCore/Clock.h"
#include "MeterCore/MeterError.h"
#include "MeterCore/StoredFile.h"
#include "WeatherCore/HttpFreshness.h"
#include "WeatherCore/OldestFirstEviction.h"
#include "WeatherCore/URLOrigin.h"
#include "WeatherCore/WeatherClient.h"

namespace tallyvane {

namespace {
constexpr std::size_t kMaxStoredBytes = 8'000'000;
constexpr std::size_t kMaxStoredEntries = 2048;
constexpr Seconds kFailureCoolDown { 1800 };
constexpr Seconds kBusyCoolDown { 3600 };
constexpr Seconds kGFSLeastGap { 10 };

// Measures the time left afresh before each slice of at most one second, so 2.5 seconds become
// waits of about 1, 1 and 0.5. The predicate stays false, which leaves a slice to end by timeout
// or stop request. The mutex guards no data; the condition variable just needs one.
void waitCountingSleep(Seconds duration, std::stop_token stop)
{
    const double end = continuousSeconds() + duration.count();
    std::mutex mutex;
    std::condition_variable_any wakeUp;
    std::unique_lock lock(mutex);
    // Short slices, so time spent asleep is noticed soon after waking.
    for (double left = end - continuousSeconds(); left > 0 && !stop.stop_requested(); left = end - continuousSeconds())
        wakeUp.wait_for(lock, stop, Seconds(std::min(left, 1.0)), [] { return false; });
}

void throwIfStopped(const std::stop_token& stop)
{
    if (stop.stop_requested())
        throw Cancelled();
}
} // namespace

GlobalForecastClient::GlobalForecastClient(std::optional<std::filesystem::path> cacheFile, const Clock& clock,
    Transport transport, double spacingSeconds, WeatherServiceConfiguration configuration, Wait wait, Calendar calendar,
    ShortTime shortTime)
    : m_cacheFile(std::move(cacheFile))
    , m_clock(clock)
    , m_transport(std::move(transport))
    , m_spacing(spacingSeconds >= 0 ? spacingSeconds : 0)
    , m_configuration(std::move(configuration))
    , m_wait(std::move(wait))
    , m_shortTime(std::move(shortTime))
{
    if (!m_transport)
        m_transport = WeatherClient::boundedTransport(std::make_shared<BoundedHTTP>());
    // The calendar is captured by copy because the formatter outlives this constructor.
    if (!m_shortTime)
        m_shortTime = [calendar](Date date) {
            const LocalDateTime local = calendar.local(date);
            return fmt::format("{:02d}:{:02d}", local.hour, local.minute);
        };
    if (!m_wait)
        m_wait = waitCountingSleep;
    if (m_cacheFile) {
        m_cache
            = StoredFile::load<GlobalCache>(*m_cacheFile, kMaxCacheFileBytes, m_clock.now()).value_or(GlobalCache {});
        HttpFreshness::clampCoolDowns(m_cache.retryAfter, m_clock.now());
    }
}

GlobalForecastClient::HostRules GlobalForecastClient::rules(const std::string& host) const
{
    // With the default spacing of 1 second the GFS gap is 10; a spacing of 15 stays 15.
    if (host == m_configuration.gfsHost)
        return { 128, std::max(m_spacing, kGFSLeastGap), 1'000'000 };
    if (host == m_configuration.gdpsHost)
        return { 288, m_spacing, 100'000 };
    return { 128, m_spacing, 1'000'000 };
}

GlobalWeatherAudit GlobalForecastClient::audit() const
{
    std::lock_guard lock(m_mutex);
    return m_audit;
}

GlobalCache GlobalForecastClient::cache() const
{
    std::lock_guard lock(m_mutex);
    return m_cache;
}

void GlobalForecastClient::pruneCache()
{
    std::lock_guard lock(m_mutex);
    pruneLocked();
}

// Drops a body whose expiry equals now, matching the test in cachedAnswer. The file is written
// even when nothing was dropped, as callers rely on this to persist ledger and cool-down changes.
void GlobalForecastClient::pruneLocked()
{
    auto& responses = m_cache.responses;
    std::erase_if(responses, [&](const auto& entry) { return !(entry.second.expires > m_clock.now()); });
    evictOldestFirst(responses, kMaxStoredBytes, kMaxStoredEntries);
    if (m_cacheFile)
        StoredFile::saveJsonIgnoringFailure(m_cache, *m_cacheFile, kMaxCacheFileBytes);
}

void GlobalForecastClient::coolDownLocked(const std::string& host)
{
    const Date until = m_clock.now() + kFailureCoolDown;
    // The end only moves later, so the hour or more that request sets after a 429 or 503 is not
    // cut to 30 minutes.
    const auto present = m_cache.retryAfter.find(host);
    if (present == m_cache.retryAfter.end() || present->second < until)
        m_cache.retryAfter[host] = until;
    pruneLocked();
}

std::optional<GlobalForecastClient::Answer> GlobalForecastClient::cachedAnswer(
    const std::string& url, const Validate& validate)
{
    std::unique_lock lock(m_mutex);
    const auto found = m_cache.responses.find(url);
    if (found == m_cache.responses.end() || !(found->second.expires > m_clock.now()))
        return std::nullopt;
    // Copied because another thread may change the map while validate runs unlocked.
    const GlobalResponse stored = found->second;
    lock.unlock();
    try {
        validate(stored.data);
    } catch (const std::exception&) {
        // A stored body the reader now rejects would otherwise block this URL until it expires.
        lock.lock();
        const auto again = m_cache.responses.find(url);
        // Another thread may have stored a new body meanwhile; comparing with the copy keeps that
        // one from being erased.
        if (again != m_cache.responses.end() && again->second == stored)
            m_cache.responses.erase(again);
        pruneLocked();
        return std::nullopt;
    }
    lock.lock();
    ++m_audit.cacheHits;
    return Answer { stored.data, stored.receivedAt };
}

GlobalForecastClient::Answer GlobalForecastClient::fetchData(
    const std::string& url, Date expires, const Validate& validate, std::stop_token stop)
{
    throwIfStopped(stop);
    if (auto answer = cachedAnswer(url, validate))
        return std::move(*answer);
    const auto origin = URLOrigin::of(url);
    if (!origin)
        throw MeterError::invalid("request origin");
    const std::string& host = origin->host;
    const HostRules hostRules = rules(host);

    std::unique_lock lock(m_mutex);
    const Date now = m_clock.now();
    const auto coolingUntil = m_cache.retryAfter.find(host);
    // Checked before a slot is booked, so a refused fetch does not push later ones back.
    if (coolingUntil != m_cache.retryAfter.end() && coolingUntil->second > now) {
        const Date until = coolingUntil->second;
        lock.unlock();
        throw MeterError::unavailable("Public weather service is cooling down until " + m_shortTime(until));
    }
    const auto next = m_nextRequest.find(host);
    // A slot already in the past counts as now, so idle time earns no burst. With a 10-second gap,
    // three fetches at second 100 start at 100, 110 and 120 and leave 130 as the next slot.
    const Date start = next != m_nextRequest.end() && next->second >= now ? next->second : now;
    m_nextRequest[host] = start + hostRules.gap;
    lock.unlock();

    if (start > now)
        m_wait(start - now, stop);
    // The default wait returns normally when stopped, so this check keeps a cancelled fetch from
    // spending a daily attempt.
    throwIfStopped(stop);
    return request(url, host, expires, validate, stop);
}

GlobalForecastClient::Answer GlobalForecastClient::request(
    const std::string& url, const std::string& host, Date expires, const Validate& validate, std::stop_token stop)
{
    const HostRules hostRules = rules(host);
    std::unique_lock lock(m_mutex);
    m_cache.ledger.reserve(host, m_clock.now(), hostRules.dailyAttempts);
    pruneLocked(); // the attempt is on disk before the request leaves
    ++m_audit.requests;
    lock.unlock();

    HttpRequest outgoing;
    outgoing.url = url;
    outgoing.headers.emplace_back("User-Agent", m_configuration.userAgent());
    outgoing.timeout = kRequestTimeout;
    HttpResponse response;
    try {
        response = m_transport(outgoing, { host }, hostRules.byteLimit, stop);
    } catch (const Cancelled&) {
        // A cancellation says nothing about the host, so it brings no cool-down; neither does
        // another error once stop is requested.
        throw;
    } catch (...) {
        if (!stop.stop_requested()) {
            std::lock_guard relock(m_mutex);
            coolDownLocked(host);
        }
        throw;
    }

    lock.lock();
    m_audit.bytes += static_cast<std::int64_t>(response.body.size());
    throwIfStopped(stop);
    std::exception_ptr failure;
    if (response.status == 200) {
        lock.unlock();
        try {
            validate(response.body);
        } catch (...) {
            // Held back so the cool-down is recorded before the validator's own exception reaches
            // the caller.
            failure = std::current_exception();
        }
        lock.lock();
        if (!failure) {
            const Date received = m_clock.now();
            m_cache.responses.insert_or_assign(url, GlobalResponse { response.body, received, expires });
            pruneLocked();
            return Answer { std::move(response.body), received };
        }
    } else {
        if (response.status == 429 || response.status == 503) {
            const Date now = m_clock.now();
            // The delay read from the response counts only above one hour: 120 seconds become
            // 3600, while 7200 stay.
            m_cache.retryAfter[host]
                = now + std::max(HttpFreshness::retryAfter(response, now).value_or(Seconds(0)), kBusyCoolDown);
        }
        failure = std::make_exception_ptr(MeterError::http(response.status));
    }
    // Also reached by a 200 whose body was rejected, which blocks the host for 30 minutes. The
    // call saves the file too, including any longer end set above.
    if (!stop.stop_requested())
        coolDownLocked(host);
    std::rethrow_exception(failure);
}

} // namespace tallyvane
