#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

#include <nlohmann/json.hpp>

#include "MeterCore/AppSettings.h"
#include "MeterCore/Clock.h"
#include "MeterCore/Date.h"
#include "MeterCore/DateJson.h"
#include "WeatherCore/SourceForecast.h"
#include "WeatherCore/WeatherSource.h"

namespace tallyvane {

// One place's stored forecast and the rationing state of a supplemental source. Declared outside
// the cache class so that they are complete types wherever the JSON traits look at them.
struct SupplementalForecastEntry {
    SourceForecast forecast {};
    Date refreshAfter {}; // served only before it

    bool operator==(const SupplementalForecastEntry&) const = default;
};

struct SupplementalForecastState {
    std::map<std::string, SupplementalForecastEntry> entries {}; // by place key
    std::optional<Date> retryAfter {};
    std::optional<std::string> month {}; // the month `calls` counts, e.g. "2026-5"
    std::optional<std::int64_t> calls {};
    std::optional<Date> lastCall {};

    bool operator==(const SupplementalForecastState&) const = default;
};

// Stands in front of one metered source (Apple Weather, a keyed source): serves the last good
// forecast per place while it is fresh, and lets a call through only when the gate is open, no
// retry pause runs, the minimum gap has passed and the month's budget is not spent. Budgets and
// forecasts live in one state file, so they survive a restart. Thread-safe.
class SupplementalForecastCache {
public:
    // The real call to the source; it should stop early when the token is triggered.
    using Loader = std::function<SourceForecast(const Place& place, std::stop_token stop)>;
    using Gate = std::function<bool()>;

    using Entry = SupplementalForecastEntry;
    using State = SupplementalForecastState;

    static constexpr std::size_t kMaxStateFileBytes = 3'999'999;
    static constexpr std::size_t kMaxEntries = 12;
    static constexpr std::size_t kMaxPoints = 240;

    // Reads the state file when it is given and smaller than 4,000,000 bytes; anything unreadable
    // starts empty.
    SupplementalForecastCache(WeatherSource source, std::optional<std::filesystem::path> file, const Clock& clock,
        std::optional<std::int64_t> monthlyLimit, Gate gate, double minimumIntervalSeconds, Loader loader);

    // The stored forecast while fresh, else one rationed call to the loader. Throws MeterError
    // (location, pause, gate, gap, budget, "optional forecast"), the loader's own error, or
    // Cancelled.
    SourceForecast forecast(const Place& place, std::stop_token stop = {});

    WeatherSource source() const { return m_source; }
    State state() const;

    // "%.3f,%.3f" of latitude and longitude: places that round alike share one entry.
    static std::string placeKey(const Place& place);
    // Year and month number in UTC without leading zeros: "2026-5".
    static std::string monthKey(Date instant);

private:
    using Load = std::shared_future<SourceForecast>;
    // A call let through: when, and the last call before it.
    struct Call {
        Date at {};
        std::optional<Date> previous {};
    };
    // What callers that joined a load see when the caller that ran it was cancelled: the load says
    // nothing about the source, so they ask again.
    struct AbandonedLoad {
        Call call;
    };

    std::optional<SourceForecast> freshEntry(const std::string& key, Date now) const;
    void admitCall(Date now);
    bool isAcceptable(const SourceForecast& forecast) const;
    void store(const std::string& key, const SourceForecast& forecast);
    void save() const;
    SourceForecast join(Load load, const std::stop_token& stop) const;
    // Runs the loader for a call registered under `key` and settles the load its joiners wait on.
    SourceForecast runLoad(const Place& place, const std::string& key, std::stop_token stop,
        std::promise<SourceForecast> promise, Call call);

    const WeatherSource m_source;
    const std::optional<std::filesystem::path> m_file;
    const Clock& m_clock;
    const std::optional<std::int64_t> m_monthlyLimit;
    const Gate m_gate;
    const double m_minimumInterval;
    const Loader m_loader;

    mutable std::mutex m_mutex;
    State m_state;
    std::map<std::string, Load> m_inFlight;
};

void to_json(nlohmann::json& j, const SupplementalForecastCache::Entry& entry);
void from_json(const nlohmann::json& j, SupplementalForecastCache::Entry& entry);
void to_json(nlohmann::json& j, const SupplementalForecastCache::State& state);
// "entries" is required (it may be empty); the other members are optional.
void from_json(const nlohmann::json& j, SupplementalForecastCache::State& state);

} // namespace tallyvane
