/*
 * Fetches weather bodies over HTTPS through a cache with conditional requests and cool-downs for
 * failing hosts and URLs. get answers from a fresh entry if it can; otherwise it checks origin and
 * cool-downs, calls the transport without holding the lock, has the caller's check accept the body
 * and only then stores it. m_mutex guards the cache, the retry state and the air quality schedule,
 * and methods ending in Locked need it held. Changes are first set aside as pending snapshots and
 * reach the disk through writePending once the lock is released, so slow file writes don't block
 * other callers.
 */
#include "WeatherCore/WeatherClient.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "MeterCore/MeterError.h"
#include "MeterCore/StoredFile.h"
#include "WeatherCore/HttpFreshness.h"
#include "WeatherCore/OldestFirstEviction.h"
#include "WeatherCore/ResponseValidator.h"

namespace tallyvane {

namespace {
constexpr const char* kCoolingDown
    = "Weather service is cooling down. It will retry automatically; saved forecasts retain their original age.";
// Limits for the persisted state. Entries, bodies and cool-downs are trimmed on each
// persistLocked, so memory is bounded even without a cache file.
constexpr std::size_t kMaxCacheEntries = 32;
constexpr std::size_t kMaxCacheBodyBytes = 8'000'000;
constexpr std::size_t kMaxURLCoolDowns = 128;
constexpr std::size_t kMaxScheduleEntries = 32;
constexpr Seconds kTransportCoolDown { 300 };
constexpr Seconds kRejectedBodyCoolDown { 300 };
constexpr Seconds kBusyCoolDown { 1800 };
constexpr Seconds kMissingCoolDown { 21'600 };
constexpr Seconds kClientErrorCoolDown { 1800 };
constexpr Seconds kServerErrorCoolDown { 900 };
constexpr Seconds kScheduleHorizon { 3600 };

std::filesystem::path sideFile(const std::filesystem::path& cacheFile, const char* extension)
{
    // The extension is appended, not swapped: "weather.json" with "retry" gives
    // "weather.json.retry", so the side files stay next to the cache file.
    return cacheFile.string() + "." + extension;
}

// Keeps the `limit` entries with the latest instants.
void keepLatest(std::map<std::string, Date>& entries, std::size_t limit)
{
    if (entries.size() <= limit)
        return;
    // A map is ordered by its keys, so the entries are copied out to be ranked by instant. Only
    // the first `limit` need sorting, as the rest is cut off.
    std::vector<std::pair<std::string, Date>> sorted(entries.begin(), entries.end());
    std::partial_sort(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(limit), sorted.end(),
        [](const auto& a, const auto& b) { return a.second > b.second; });
    sorted.resize(limit);
    entries = std::map<std::string, Date>(sorted.begin(), sorted.end());
}

std::string pathExtension(const std::string& path)
{
    const auto slash = path.rfind('/');
    const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = last.rfind('.');
    // Only the last path segment counts: "/a.b/file" has no extension, and a leading dot as in
    // ".kmz" starts a name, not an extension.
    return dot == std::string::npos || dot == 0 ? std::string() : last.substr(dot + 1);
}

// A stored entry counts with its validators: they are written to the file too.
struct StoredBytes {
    std::size_t operator()(const std::shared_ptr<const CachedResponse>& response) const
    {
        return response->data.size() + response->etag.value_or("").size() + response->lastModified.value_or("").size();
    }
};

// The file's entries, shared; a file written before validators were checked may hold one that is
// not sendable.
WeatherClient::ResponseCache sharedEntries(std::map<std::string, CachedResponse> stored)
{
    WeatherClient::ResponseCache cache;
    for (auto& [url, response] : stored) {
        // Done before the entry is frozen as const and shared; from then on responses are
        // replaced, never edited.
        response.etag = ResponseValidator::usable(response.etag);
        response.lastModified = ResponseValidator::usable(response.lastModified);
        cache.emplace(url, std::make_shared<const CachedResponse>(std::move(response)));
    }
    return cache;
}

void throwIfStopped(const std::stop_token& stop)
{
    if (stop.stop_requested())
        throw Cancelled();
}
} // namespace

WeatherClient::WeatherClient(std::optional<std::filesystem::path> cacheFile, const Clock& clock, Transport transport,
    std::shared_ptr<SupplementalForecastCache> apple,
    std::map<WeatherSource, std::shared_ptr<SupplementalForecastCache>> keyed,
    WeatherServiceConfiguration configuration, std::optional<WeatherAPIConnector> weatherAPIConnector,
    std::optional<AirQualityConnector> airQualityConnector, std::shared_ptr<GlobalForecastClient> global)
    : m_clock(clock)
    , m_transport(std::move(transport))
    , m_apple(std::move(apple))
    , m_keyed(std::move(keyed))
    , m_configuration(std::move(configuration))
    , m_weatherAPIConnector(std::move(weatherAPIConnector))
    , m_airQualityConnector(std::move(airQualityConnector))
    , m_cacheFile(std::move(cacheFile))
    , m_global(std::move(global))
{
    // An empty transport or a null global client means the default one, built here.
    if (!m_transport)
        m_transport = boundedTransport(std::make_shared<BoundedHTTP>());
    if (!m_global) {
        std::optional<std::filesystem::path> globalFile;
        // Placed in the directory of this client's cache file; without such a file the global
        // client gets none either.
        if (m_cacheFile)
            globalFile = m_cacheFile->parent_path() / "global-weather.json";
        m_global = std::make_shared<GlobalForecastClient>(
            globalFile, Clock::system(), GlobalForecastClient::Transport {}, 1.0, m_configuration);
    }
    // Without a cache file the client starts with empty state and works from memory. An unreadable
    // or missing file counts as empty too, so it can't stop construction.
    if (m_cacheFile) {
        using Schedule = std::map<std::string, Date>;
        m_airQualitySchedule
            = StoredFile::load<Schedule>(sideFile(*m_cacheFile, "aqi-schedule"), kMaxScheduleFileBytes, m_clock.now())
                  .value_or(Schedule {});
        m_cache = sharedEntries(
            StoredFile::load<std::map<std::string, CachedResponse>>(*m_cacheFile, kMaxCacheFileBytes, m_clock.now())
                .value_or(std::map<std::string, CachedResponse> {}));
        m_retries
            = StoredFile::load<WeatherRetryState>(sideFile(*m_cacheFile, "retry"), kMaxRetryFileBytes, m_clock.now())
                  .value_or(WeatherRetryState {});
        // Stored cool-downs are bounded against the present clock before pruning, since the clock
        // may have been set back after they were saved.
        HttpFreshness::clampCoolDowns(m_retries.hosts, m_clock.now());
        HttpFreshness::clampCoolDowns(m_retries.urls, m_clock.now());
        m_retries.prune(m_clock.now());
    }
}

WeatherClient::Transport WeatherClient::boundedTransport(std::shared_ptr<BoundedHTTP> http)
{
    // The lambda shares ownership of the BoundedHTTP, so it lives as long as any copy of the
    // transport does.
    return [http = std::move(http)](const HttpRequest& request, const std::set<std::string>& hosts, std::int64_t limit,
               std::stop_token stop) { return http->data(request, hosts, limit, stop); };
}

std::optional<WeatherClient::Answer> WeatherClient::freshAnswer(const std::string& url, const BodyCheck& check)
{
    std::shared_ptr<const CachedResponse> entry;
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_cache.find(url);
        // An entry whose expiry equals now already counts as stale.
        if (found == m_cache.end() || !(found->second->expires > m_clock.now()))
            return std::nullopt;
        // The shared pointer keeps this body alive after the lock is released, even if another
        // thread replaces the entry meanwhile.
        entry = found->second;
    }
    try {
        // Runs unlocked, as parsing may take long, and with the time the body was received, not
        // now.
        check(entry->data, entry->receivedAt);
        return Answer { entry->data, entry->receivedAt };
    } catch (const std::exception&) {
        // A saved body the parser now rejects is never served again; an answer stored meanwhile stays.
        std::lock_guard lock(m_mutex);
        const auto found = m_cache.find(url);
        // Comparing pointers tells whether the rejected entry is still the stored one; comparing
        // only the URL could erase a newer answer.
        if (found != m_cache.end() && found->second == entry)
            m_cache.erase(found);
        persistLocked();
        return std::nullopt;
    }
}

// Reads m_cache, so the caller must hold m_mutex.
HttpRequest WeatherClient::request(const std::string& url, const URLOrigin& target) const
{
    HttpRequest request;
    request.url = url;
    request.headers.emplace_back("User-Agent", m_configuration.userAgent());
    request.headers.emplace_back(
        "Accept", pathExtension(target.path) == "kmz" ? "application/octet-stream" : "application/json");
    const auto saved = m_cache.find(url);
    if (saved != m_cache.end()) {
        // Only one validator goes out, the ETag where there is one, since If-Modified-Since is
        // ignored by servers that honour If-None-Match.
        if (saved->second->etag)
            request.headers.emplace_back("If-None-Match", *saved->second->etag);
        else if (saved->second->lastModified)
            request.headers.emplace_back("If-Modified-Since", *saved->second->lastModified);
    }
    return request;
}

void WeatherClient::coolDownHost(const std::string& host, Seconds duration)
{
    m_retries.hosts[host] = m_clock.now() + duration;
}

// Records the cool-down that fits the status and always throws. The caller holds m_mutex, which is
// released as the exception leaves its scope.
void WeatherClient::refuse(const HttpResponse& response, const std::string& url, const std::string& host)
{
    const Date now = m_clock.now();
    const long status = response.status;
    if (status == 429 || status == 503)
        m_retries.hosts[host]
            = now + std::max(HttpFreshness::retryAfter(response, now).value_or(Seconds(0)), kBusyCoolDown);
    else if (status == 404)
        m_retries.urls[url] = now + kMissingCoolDown;
    else
        m_retries.hosts[host] = now + (status < 500 ? kClientErrorCoolDown : kServerErrorCoolDown);
    persistLocked();
    throw MeterError::http(status);
}

WeatherClient::Answer WeatherClient::get(const std::string& url, const std::set<std::string>& hosts,
    bool acceptsNoContent, const BodyCheck& check, double timeToLiveSeconds, std::stop_token stop)
{
    throwIfStopped(stop);
    // Declared before every lock, so whatever this call changed is written after the lock is let go.
    const PendingWriteFlush flush(*this);
    // Comes before the cool-down test, so a fresh saved answer is still served while its host is
    // cooling down.
    if (auto answer = freshAnswer(url, check))
        return std::move(*answer);

    const auto target = URLOrigin::of(url);
    // The host must be one the caller listed, and this is settled before cool-downs are looked up
    // or anything is sent.
    if (!target || target->scheme != "https" || !hosts.count(target->host))
        throw MeterError::invalid("weather origin");
    std::unique_lock lock(m_mutex);
    const auto hostUntil = m_retries.hosts.find(target->host);
    const auto urlUntil = m_retries.urls.find(url);
    const Date now = m_clock.now();
    if ((hostUntil != m_retries.hosts.end() && hostUntil->second > now)
        || (urlUntil != m_retries.urls.end() && urlUntil->second > now))
        throw MeterError::unavailable(kCoolingDown);

    // Built under the same lock as the lookup below, so the validators sent belong to the entry
    // kept in `saved`.
    const HttpRequest outgoing = request(url, *target);
    // The entry whose validators go out: a 304 confirms its body.
    const auto found = m_cache.find(url);
    const std::shared_ptr<const CachedResponse> saved = found == m_cache.end() ? nullptr : found->second;
    // Released for the transfer, which may be slow; the cache and retry state may therefore have
    // changed when it is taken again.
    lock.unlock();
    HttpResponse response;
    try {
        response = m_transport(outgoing, hosts, kByteLimit, stop);
    } catch (const Cancelled&) {
        // A cancelled call says nothing about the host, so it sets no cool-down. The same goes for
        // other errors that surface after a stop request.
        throw;
    } catch (...) {
        if (!stop.stop_requested()) {
            std::lock_guard relock(m_mutex);
            coolDownHost(target->host, kTransportCoolDown);
            // Marks the cool-down as one from a failed transfer, not from an answer, which is what
            // lets forgetUnreachedHosts lift it early.
            m_retries.unreached.insert(target->host);
            persistLocked();
        }
        throw;
    }
    {
        std::lock_guard relock(m_mutex);
        // The host did answer, so a cool-down that refuse sets below must not be lifted by
        // forgetUnreachedHosts.
        m_retries.unreached.erase(target->host);
    }
    throwIfStopped(stop);

    const long status = response.status;
    const bool accepted = status == 200 || status == 203 || status == 304 || (status == 204 && acceptsNoContent);
    if (!accepted) {
        std::lock_guard relock(m_mutex);
        refuse(response, url, target->host);
    }
    std::string body;
    if (status == 304) {
        if (!saved)
            throw MeterError::invalid("304 without a saved forecast");
        // A copy, because the saved entry is const and may be shared with other callers.
        body = saved->data;
    } else {
        // A 204 carries no body, so an empty JSON array stands in for it and the check and the
        // cache need no special case.
        body = status == 204 ? std::string("[]") : std::move(response.body);
    }
    const Date received = m_clock.now();
    try {
        // Nothing is stored until the check passes. A confirmed 304 body is checked again too, as
        // it is now judged at a later time.
        check(body, received);
    } catch (...) {
        std::lock_guard relock(m_mutex);
        // Only the URL cools down, because the host itself answered properly. An older saved entry
        // stays in the cache.
        m_retries.urls[url] = received + kRejectedBodyCoolDown;
        persistLocked();
        throw;
    }

    std::shared_ptr<const CachedResponse> entry;
    // With no-store the entry stays null, which below also removes an older answer for this URL.
    if (!HttpFreshness::isNoStore(response)) {
        auto lastModified = ResponseValidator::usable(response.header("Last-Modified"));
        auto etag = ResponseValidator::usable(response.header("ETag"));
        if (status == 304) {
            // A 304 may omit validators; the saved ones are then kept, or the next request could
            // no longer be conditional.
            lastModified = lastModified ? lastModified : saved->lastModified;
            etag = etag ? etag : saved->etag;
        }
        // The body is copied here because it is also returned. Expiry and receipt both start from
        // `received`, so a 304 renews the age of the saved forecast.
        entry = std::make_shared<const CachedResponse>(
            CachedResponse { body, HttpFreshness::expiry(response, received, timeToLiveSeconds),
                std::move(lastModified), received, std::move(etag) });
    }
    std::lock_guard relock(m_mutex);
    if (entry)
        m_cache.insert_or_assign(url, std::move(entry));
    else
        m_cache.erase(url);
    persistLocked();
    return Answer { std::move(body), received };
}

void WeatherClient::persist()
{
    const PendingWriteFlush flush(*this);
    std::lock_guard lock(m_mutex);
    persistLocked();
}

// Trims the state and, given a cache file, replaces the pending snapshot; nothing is written here.
// The caller must hold m_mutex and have a PendingWriteFlush declared before its lock.
void WeatherClient::persistLocked()
{
    // Lapsed cool-downs go first, so the limit on the next line is spent on those still in force.
    m_retries.prune(m_clock.now());
    keepLatest(m_retries.urls, kMaxURLCoolDowns);
    evictOldestFirst(m_cache, kMaxCacheBodyBytes, kMaxCacheEntries, StoredBytes {});
    if (m_cacheFile)
        m_pendingWrite = PendingWrite { m_cache, m_retries };
}

// Must be called without m_mutex held. The order is m_writeMutex first, then m_mutex; taking them
// the other way round elsewhere could deadlock.
void WeatherClient::writePending()
{
    if (!m_cacheFile)
        return;
    // One writer at a time, each taking the newest state: a write that finds nothing pending
    // knows an earlier writer already wrote a state at least as new, so the newest lands last.
    std::lock_guard writing(m_writeMutex);
    std::optional<PendingWrite> next;
    std::optional<std::map<std::string, Date>> schedule;
    {
        std::lock_guard lock(m_mutex);
        // Taking the snapshot and clearing it in one locked step ensures that each is written once
        // and that later changes queue a new one.
        next = std::exchange(m_pendingWrite, std::nullopt);
        schedule = std::exchange(m_pendingSchedule, std::nullopt);
    }
    if (next) {
        // The files are written with m_mutex free, so requests carry on meanwhile. Save failures
        // are ignored: the state in memory stays in use.
        StoredFile::saveJsonIgnoringFailure(next->cache, *m_cacheFile, kMaxCacheFileBytes);
        StoredFile::saveJsonIgnoringFailure(next->retries, sideFile(*m_cacheFile, "retry"), kMaxRetryFileBytes);
    }
    if (schedule)
        StoredFile::saveJsonIgnoringFailure(*schedule, sideFile(*m_cacheFile, "aqi-schedule"), kMaxScheduleFileBytes);
}

void WeatherClient::forgetUnreachedHosts()
{
    std::lock_guard lock(m_mutex);
    // Lifts only cool-downs from failed transfers; those set by a server's answer stay. Nothing is
    // queued for writing here, so the file follows with the next persistLocked.
    for (const auto& host : std::exchange(m_retries.unreached, {}))
        m_retries.hosts.erase(host);
}

void WeatherClient::scheduleAirQuality(const std::string& key, double intervalSeconds)
{
    const PendingWriteFlush flush(*this);
    std::lock_guard lock(m_mutex);
    scheduleLocked(key, intervalSeconds);
}

bool WeatherClient::claimAirQualityRequest(const std::string& key, double intervalSeconds)
{
    const PendingWriteFlush flush(*this);
    std::lock_guard lock(m_mutex);
    // Looking up and scheduling happen under one lock, so of two threads asking for the same due
    // key only one gets true. The slot is taken before the request is made and stays taken if that
    // fails.
    const auto next = m_airQualitySchedule.find(key);
    if (next != m_airQualitySchedule.end() && next->second > m_clock.now())
        return false;
    scheduleLocked(key, intervalSeconds);
    return true;
}

void WeatherClient::scheduleLocked(const std::string& key, double intervalSeconds)
{
    const Date now = m_clock.now();
    pruneToHorizon(m_airQualitySchedule, now, kScheduleHorizon);
    // If 32 entries remain after pruning, the whole schedule is dropped and only the new key is
    // left, so the other keys become due at once.
    if (m_airQualitySchedule.size() >= kMaxScheduleEntries)
        m_airQualitySchedule.clear();
    m_airQualitySchedule[key] = now + Seconds(intervalSeconds);
    if (m_cacheFile)
        m_pendingSchedule = m_airQualitySchedule;
}

WeatherClient::ResponseCache WeatherClient::cache() const
{
    std::lock_guard lock(m_mutex);
    // Returns a snapshot whose entries are shared and const, so the caller can read it without the
    // lock.
    return m_cache;
}

WeatherRetryState WeatherClient::retries() const
{
    std::lock_guard lock(m_mutex);
    return m_retries;
}

std::map<std::string, Date> WeatherClient::airQualitySchedule() const
{
    std::lock_guard lock(m_mutex);
    return m_airQualitySchedule;
}

std::shared_ptr<SupplementalForecastCache> WeatherClient::keyedCache(WeatherSource source) const
{
    const auto found = m_keyed.find(source);
    return found == m_keyed.end() ? nullptr : found->second;
}

} // namespace tallyvane
