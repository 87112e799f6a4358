#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "MeterCore/AppSettings.h"
#include "MeterCore/BoundedHTTP.h"
#include "MeterCore/Calendar.h"
#include "MeterCore/Clock.h"
#include "MeterCore/Date.h"
#include "WeatherCore/GlobalCache.h"
#include "WeatherCore/SourceForecast.h"
#include "WeatherCore/WeatherServiceConfiguration.h"

namespace tallyvane {

// The request counters of one client's lifetime.
struct GlobalWeatherAudit {
    std::int64_t requests = 0; // handed to the transport
    std::int64_t cacheHits = 0;
    std::int64_t bytes = 0; // body bytes received, whatever the status

    bool operator==(const GlobalWeatherAudit&) const = default;
};

// Fetches the global numerical models from their public servers, outside the weather client's
// cached GET: its own response cache, a daily attempt budget and a least gap between requests per
// host, and per-host cool-downs after failures, persisted in "global-weather.json".
// Thread-safe: the state sits behind one mutex that is never held across a wait or a request; a
// host's slot is taken before waiting, so concurrent fetches to one host line up one gap apart.
class GlobalForecastClient {
public:
    // The same seam as the weather client's: the default calls BoundedHTTP::data.
    using Transport = std::function<HttpResponse(
        const HttpRequest& request, const std::set<std::string>& hosts, std::int64_t limit, std::stop_token stop)>;
    // Throws to reject a body.
    using Validate = std::function<void(std::string_view body)>;
    // Waits for the duration or until stopped; the default counts time the machine sleeps.
    using Wait = std::function<void(Seconds duration, std::stop_token stop)>;

    // Formats an instant as the user's short time of day, without a date ("3:05 PM").
    using ShortTime = std::function<std::string(Date)>;

    struct Answer {
        std::string body;
        Date receivedAt; // the stored time for a cached answer, now for a network one
    };

    // Every request's own wait for the next byte, in place of the transport's shorter default.
    static constexpr std::chrono::seconds kRequestTimeout { 60 };

    static constexpr std::size_t kMaxCacheFileBytes = 11'999'999;

    // cacheFile: "global-weather.json", or none to keep everything in memory; read here when it is
    // small enough and decodes whole, else the cache starts empty. A negative or NaN spacing counts
    // as 0. `shortTime` writes the end of a cool-down (the program passes the locale's style); none:
    // 24-hour "15:05" in the calendar.
    GlobalForecastClient(std::optional<std::filesystem::path> cacheFile, const Clock& clock, Transport transport = {},
        double spacingSeconds = 1, WeatherServiceConfiguration configuration = {}, Wait wait = {},
        Calendar calendar = Calendar::current(), ShortTime shortTime = {});

    GlobalWeatherAudit audit() const;
    // The clock the client was built with: the weather fetch reads the GFS "now" from it.
    const Clock& clock() const { return m_clock; }
    // Drops expired bodies, then the oldest while they exceed 8,000,000 bytes or 2,048 entries, and
    // writes the file (failures ignored).
    void pruneCache();

    // One budgeted GET. A stored body still before its expiry is served when `validate` accepts it
    // (a rejected one is removed and fetched again). Throws Cancelled, MeterError (cool-down,
    // budget, HTTP status), the validator's error or the transport's error.
    Answer fetchData(const std::string& url, Date expires, const Validate& validate, std::stop_token stop = {});

    // The GFS model for the place: the newest 6-hourly run begun at least 5 hours ago, the current
    // hour and every 3 hours up to 48 hours ahead, one request per hour, strictly in order.
    SourceForecast gfsForecast(const Place& place, Date now, std::stop_token stop = {});
    // Parked: always throws MeterError::unavailable; nothing is requested.
    SourceForecast gdpsForecast() const;

    // The start of the current UTC hour and every multiple of the step (1 to 24 hours) up to 48 hours
    // after it, ascending.
    static std::vector<Date> forecastHours(Date now, int stepHours);

    GlobalCache cache() const;

private:
    struct HostRules {
        std::int64_t dailyAttempts;
        Seconds gap;
        std::int64_t byteLimit;
    };
    HostRules rules(const std::string& host) const;
    void pruneLocked();
    void coolDownLocked(const std::string& host);
    std::optional<Answer> cachedAnswer(const std::string& url, const Validate& validate);
    Answer request(
        const std::string& url, const std::string& host, Date expires, const Validate& validate, std::stop_token stop);

    std::optional<std::filesystem::path> m_cacheFile;
    const Clock& m_clock;
    Transport m_transport;
    Seconds m_spacing;
    WeatherServiceConfiguration m_configuration;
    Wait m_wait;
    ShortTime m_shortTime;

    mutable std::mutex m_mutex;
    GlobalCache m_cache;
    std::map<std::string, Date> m_nextRequest; // memory only
    GlobalWeatherAudit m_audit;
};

} // namespace tallyvane
