#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>

#include "MeterCore/AppSettings.h"
#include "MeterCore/BoundedHTTP.h"
#include "MeterCore/Clock.h"
#include "MeterCore/Date.h"
#include "WeatherCore/AirQualityConnector.h"
#include "WeatherCore/AirportObservation.h"
#include "WeatherCore/CachedResponse.h"
#include "WeatherCore/GlobalForecastClient.h"
#include "WeatherCore/SupplementalForecastCache.h"
#include "WeatherCore/URLOrigin.h"
#include "WeatherCore/WeatherAPIConnector.h"
#include "WeatherCore/WeatherResult.h"
#include "WeatherCore/WeatherRetryState.h"
#include "WeatherCore/WeatherServiceConfiguration.h"
#include "WeatherCore/WeatherSource.h"

namespace tallyvane {

// The one object every weather request goes through: a persistent HTTP response cache with
// conditional requests, and per-host and per-URL cool-downs that survive a restart.
// Thread-safe: the state sits behind one mutex that is never held across a request, a body check
// or a file write; the files are written after the lock is let go, writes in a row coalescing.
class WeatherClient {
public:
    // The response cache by request URL. Entries are shared and never changed once stored, so a
    // copy of the map costs a pointer per entry however large the bodies are.
    using ResponseCache = std::map<std::string, std::shared_ptr<const CachedResponse>>;

    // Sends one request: the seam tests replace. The default calls BoundedHTTP::data.
    using Transport = std::function<HttpResponse(
        const HttpRequest& request, const std::set<std::string>& hosts, std::int64_t limit, std::stop_token stop)>;
    // Throws when the body is unusable; callers pass their parser and drop its result. Runs
    // without the client's lock.
    using BodyCheck = std::function<void(std::string_view body, Date receivedAt)>;

    // Receives each intermediate result of a fetch on the fetching thread; the fetch goes on once
    // it returns, so it should only hand the snapshot on.
    using Progress = std::function<void(const WeatherResult& snapshot)>;

    struct Answer {
        std::string body;
        Date receivedAt; // the saved receive time for a cached answer, now for a network one
    };

    static constexpr std::int64_t kByteLimit = 8'388'608;
    static constexpr std::size_t kMaxCacheFileBytes = 11'999'999;
    static constexpr std::size_t kMaxRetryFileBytes = 99'999;
    static constexpr std::size_t kMaxScheduleFileBytes = 15'999;

    // The transport every client uses unless a test replaces it.
    static Transport boundedTransport(std::shared_ptr<BoundedHTTP> http);

    // cacheFile: "http-weather.json" in the cache folder, or none to keep everything in memory;
    // its side files add ".retry" and ".aqi-schedule". Reads the files it finds; never fails.
    // Without a global client one is made with "global-weather.json" beside the cache file, the
    // system clock, BoundedHTTP and one second between requests.
    WeatherClient(std::optional<std::filesystem::path> cacheFile, const Clock& clock, Transport transport = {},
        std::shared_ptr<SupplementalForecastCache> apple = {},
        std::map<WeatherSource, std::shared_ptr<SupplementalForecastCache>> keyed = {},
        WeatherServiceConfiguration configuration = {}, std::optional<WeatherAPIConnector> weatherAPIConnector = {},
        std::optional<AirQualityConnector> airQualityConnector = {}, std::shared_ptr<GlobalForecastClient> global = {});

    // One place's forecast from every requested source, one after another in a fixed order; a
    // failing source only adds an issue. Throws MeterError::invalid("location") for an invalid
    // place, before any request, and Cancelled once `stop` is requested (noticed at the
    // checkpoints and when a step fails).
    WeatherResult fetch(const Place& place, const std::set<WeatherSource>& sources, bool includeAirport,
        const Progress& progress = {}, std::stop_token stop = {});

    // The cached GET. Throws Cancelled, MeterError (origin, cool-down, HTTP status, a 304 with
    // nothing saved), the body check's error, or the transport's error.
    Answer get(const std::string& url, const std::set<std::string>& hosts, bool acceptsNoContent,
        const BodyCheck& check, double timeToLiveSeconds, std::stop_token stop = {});

    // The nearest reporting airport's observation within 50 km, or none: one cached GET per box
    // (two across the 180° meridian), kept 1800 s. Throws what the parser and the GET throw.
    std::optional<AirportObservation> airportObservation(const Place& place, Date now, std::stop_token stop = {});

    // Prunes the cool-downs, bounds the cache (32 entries, 8,000,000 bytes of bodies and
    // validators) and writes both files; write failures are ignored and leave the former file.
    void persist();
    // Lifts the cool-downs that only a failed connection left, so that a user's Refresh asks those
    // hosts again at once; a cool-down a server's answer set stays. Writes no file (the next
    // request's outcome does), so the main thread may call it.
    void forgetUnreachedHosts();
    // The key may be asked again only once the interval has passed from now.
    void scheduleAirQuality(const std::string& key, double intervalSeconds);
    // True, with the key scheduled `intervalSeconds` ahead, when its next request is due now;
    // tested and set in one step so two fetches cannot both pass.
    bool claimAirQualityRequest(const std::string& key, double intervalSeconds);

    // The snapshot persisting takes under the lock.
    ResponseCache cache() const;
    WeatherRetryState retries() const;
    std::map<std::string, Date> airQualitySchedule() const;
    const Clock& clock() const { return m_clock; }
    const WeatherServiceConfiguration& configuration() const { return m_configuration; }
    std::shared_ptr<SupplementalForecastCache> appleCache() const { return m_apple; }
    std::shared_ptr<SupplementalForecastCache> keyedCache(WeatherSource source) const;
    const std::optional<WeatherAPIConnector>& weatherAPIConnector() const { return m_weatherAPIConnector; }
    const std::optional<AirQualityConnector>& airQualityConnector() const { return m_airQualityConnector; }
    GlobalForecastClient& global() const { return *m_global; }

private:
    // The state the files must follow, copied under the lock and written outside it.
    struct PendingWrite {
        ResponseCache cache;
        WeatherRetryState retries;
    };
    // Writes what is pending when it goes out of scope, after the lock declared after it is let go.
    class PendingWriteFlush {
    public:
        explicit PendingWriteFlush(WeatherClient& client)
            : m_client(client)
        {
        }
        ~PendingWriteFlush() { m_client.writePending(); }
        PendingWriteFlush(const PendingWriteFlush&) = delete;
        PendingWriteFlush& operator=(const PendingWriteFlush&) = delete;

    private:
        WeatherClient& m_client;
    };

    // Bounds the cache and the cool-downs and leaves them as the pending write.
    void persistLocked();
    void writePending();
    // Sets the key's next request and leaves the schedule as its pending write.
    void scheduleLocked(const std::string& key, double intervalSeconds);
    void coolDownHost(const std::string& host, Seconds duration);
    HttpRequest request(const std::string& url, const URLOrigin& origin) const;
    [[noreturn]] void refuse(const HttpResponse& response, const std::string& url, const std::string& host);
    // The stored answer while it is fresh and the check, run without the lock, accepts it.
    std::optional<Answer> freshAnswer(const std::string& url, const BodyCheck& check);

    const Clock& m_clock;
    Transport m_transport;
    std::shared_ptr<SupplementalForecastCache> m_apple;
    std::map<WeatherSource, std::shared_ptr<SupplementalForecastCache>> m_keyed;
    WeatherServiceConfiguration m_configuration;
    std::optional<WeatherAPIConnector> m_weatherAPIConnector;
    std::optional<AirQualityConnector> m_airQualityConnector;
    std::optional<std::filesystem::path> m_cacheFile;
    std::shared_ptr<GlobalForecastClient> m_global;

    mutable std::mutex m_mutex;
    ResponseCache m_cache;
    WeatherRetryState m_retries;
    std::map<std::string, Date> m_airQualitySchedule;
    std::optional<PendingWrite> m_pendingWrite;
    std::optional<std::map<std::string, Date>> m_pendingSchedule;
    std::mutex m_writeMutex; // taken before m_mutex, never the other way round
};

} // namespace tallyvane
