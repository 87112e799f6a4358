/*
 * Rations the calls to one loader and keeps its forecasts by rounded place, in memory and in an
 * optional state file. A request is answered from a fresh entry if there is one, else it joins a
 * load already running for that place, and only then is a new call checked, counted and run. One
 * mutex guards the stored state and the table of running loads; it is not held while the loader
 * runs or a caller waits. The caller that runs a load also settles it for those that joined, then
 * stores the forecast or sets a retry pause.
 */
#include "WeatherCore/SupplementalForecastCache.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include <fmt/format.h>

#include "MeterCore/Calendar.h"
#include "MeterCore/Clock.h"
#include "MeterCore/CountText.h"
#include "MeterCore/JsonFields.h"
#include "MeterCore/MeterError.h"
#include "MeterCore/StoredFile.h"

namespace tallyvane {

using namespace json_fields;

namespace {
constexpr Seconds kRetryPause { 1800 };
constexpr auto kJoinPoll = std::chrono::milliseconds(20);

std::string gapSentence(std::string_view name, double interval)
{
    // Rounds down to whole hours, or to whole minutes below one hour: 5,400 s counts as 1 hour and
    // 1,800 s as 30 minutes.
    const double hours = std::floor(interval / 3600);
    const std::string every = hours >= 1 ? CountText::of(static_cast<std::int64_t>(hours), "hour")
                                         : CountText::of(static_cast<std::int64_t>(std::floor(interval / 60)), "minute");
    return fmt::format(
        "{} refreshes every {} to stay within its free allowance. Other forecasts remain available.", name, every);
}
// Decodes one member; a member that does not decode is left as it was.
template <class T> void salvage(const nlohmann::json& j, std::string_view key, T& member)
{
    try {
        member = optional<typename T::value_type>(j, key);
    } catch (const std::exception&) {
    }
}

// The state file, read member by member when it does not decode as a whole: losing the month's
// call count to one undecodable forecast would let a restart overrun a paid budget.
SupplementalForecastState loadState(const std::filesystem::path& file)
{
    const Date now = Clock::system().now();
    const auto document = StoredFile::loadJson(file, SupplementalForecastCache::kMaxStateFileBytes, now);
    if (!document)
        return {};
    // Neither the whole nor the member-by-member reading can get anything from a document that is
    // not an object.
    if (!document->is_object()) {
        StoredFile::setAsideUndecodable(file, now);
        return {};
    }
    try {
        return document->get<SupplementalForecastState>();
    } catch (const std::exception&) {
    }
    SupplementalForecastState state;
    salvage(*document, "retryAfter", state.retryAfter);
    salvage(*document, "month", state.month);
    salvage(*document, "calls", state.calls);
    salvage(*document, "lastCall", state.lastCall);
    if (const auto entries = document->find("entries"); entries != document->end() && entries->is_object()) {
        for (const auto& [key, value] : entries->items()) {
            // Each entry is decoded on its own, so a bad one costs only its own place.
            try {
                state.entries.emplace(key, value.get<SupplementalForecastEntry>());
            } catch (const std::exception&) {
            }
        }
    }
    return state;
}

} // namespace

SupplementalForecastCache::SupplementalForecastCache(WeatherSource source, std::optional<std::filesystem::path> file,
    const Clock& clock, std::optional<std::int64_t> monthlyLimit, Gate gate, double minimumIntervalSeconds,
    Loader loader)
    : m_source(source)
    , m_file(std::move(file))
    , m_clock(clock)
    , m_monthlyLimit(monthlyLimit)
    , m_gate(std::move(gate))
    , m_minimumInterval(minimumIntervalSeconds)
    , m_loader(std::move(loader))
{
    // Uses the member because the parameter has been moved from by now.
    if (m_file)
        m_state = loadState(*m_file);
}

std::string SupplementalForecastCache::placeKey(const Place& place)
{
    // Three decimals are steps of about 110 metres in latitude: 52.5196 and 52.5204 both become
    // 52.520.
    return fmt::format("{:.3f},{:.3f}", place.latitude, place.longitude);
}

std::string SupplementalForecastCache::monthKey(Date instant)
{
    // UTC makes the rollover independent of the computer's time zone.
    const auto local = Calendar::utc().local(instant);
    return fmt::format("{}-{}", local.year, local.month);
}

SupplementalForecastCache::State SupplementalForecastCache::state() const
{
    std::lock_guard lock(m_mutex);
    return m_state;
}

std::optional<SourceForecast> SupplementalForecastCache::freshEntry(const std::string& key, Date now) const
{
    // The caller must hold the mutex. An entry past either limit stays in the map until a later
    // store replaces or evicts it.
    const auto found = m_state.entries.find(key);
    if (found == m_state.entries.end() || !(found->second.refreshAfter > now) || !found->second.forecast.isCurrent(now))
        return std::nullopt;
    return found->second.forecast;
}

// The refusals that cost no call, then the month rollover and the budget.
void SupplementalForecastCache::admitCall(Date now)
{
    const std::string name(displayName(m_source));
    // The gate runs with the mutex held, so it must not call forecast() or state() on this cache.
    if (!m_gate())
        throw MeterError::unavailable(name + " is paused for now. Other forecasts remain available.");
    // A last call later than now, as after the clock was set back, is ignored rather than blocking
    // until that time. With a gap of 3,600 s and a call at 10:00, 10:59 is refused and 11:00
    // passes.
    if (m_state.lastCall && *m_state.lastCall <= now && (now - *m_state.lastCall).count() < m_minimumInterval)
        throw MeterError::unavailable(gapSentence(name, m_minimumInterval));
    const std::string month = monthKey(now);
    // Must come before the budget test, or last month's count would refuse the first call of the
    // new month.
    if (m_state.month != month) {
        m_state.month = month;
        m_state.calls = 0;
    }
    // With a limit of 500, a count of 499 passes and becomes 500, and the next call is refused. An
    // absent count is treated as zero.
    if (m_monthlyLimit && (m_state.calls ? *m_state.calls >= *m_monthlyLimit : *m_monthlyLimit < 1))
        throw MeterError::unavailable(name
            + " has reached this computer's monthly limit and resumes next month. Other forecasts remain available.");
}

bool SupplementalForecastCache::isAcceptable(const SourceForecast& forecast) const
{
    const auto finite = [](const ForecastPoint& p) { return std::isfinite(p.temperature); };
    // Currency is judged at the time the load ends, not when the call was let through.
    return forecast.source == m_source && forecast.isCurrent(m_clock.now()) && !forecast.points.empty()
        && forecast.points.size() <= kMaxPoints && std::any_of(forecast.points.begin(), forecast.points.end(), finite);
}

void SupplementalForecastCache::store(const std::string& key, const SourceForecast& forecast)
{
    // The gap counts from the forecast's own fetch time, not from the moment of storing.
    m_state.entries[key] = Entry { forecast, forecast.fetchedAt + Seconds(m_minimumInterval) };
    m_state.retryAfter.reset();
    if (m_state.entries.size() <= kMaxEntries)
        return;
    std::vector<std::pair<Date, std::string>> byAge;
    for (const auto& [entryKey, entry] : m_state.entries)
        byAge.emplace_back(entry.forecast.fetchedAt, entryKey);
    std::sort(byAge.begin(), byAge.end());
    // Evicts the oldest fetches first. Adding on the left avoids an unsigned subtraction: with 13
    // entries only i = 0 satisfies 0 + 12 < 13.
    for (std::size_t i = 0; i + kMaxEntries < byAge.size(); ++i)
        m_state.entries.erase(byAge[i].second);
}

void SupplementalForecastCache::save() const
{
    if (m_file)
        StoredFile::saveJsonIgnoringFailure(m_state, *m_file, kMaxStateFileBytes);
}

SourceForecast SupplementalForecastCache::join(Load load, const std::stop_token& stop) const
{
    // A future cannot be woken by a stop token, so the wait is cut into short polls to notice this
    // caller's own cancellation.
    while (load.wait_for(kJoinPoll) != std::future_status::ready) {
        if (stop.stop_requested())
            throw Cancelled();
    }
    return load.get();
}

SourceForecast SupplementalForecastCache::forecast(const Place& place, std::stop_token stop)
{
    if (!Place::isValidCoordinate(place.latitude, place.longitude))
        throw MeterError::invalid("location");
    const std::string key = placeKey(place);
    std::optional<Call> abandoned;
    // A pass ends in a forecast or an exception; only a load abandoned by its runner leads to
    // another pass.
    for (;;) {
        std::optional<Load> running;
        std::promise<SourceForecast> promise;
        Call call;
        {
            // Look-up, admission and registration share one lock, so two callers for the same
            // place cannot both start a load.
            std::lock_guard lock(m_mutex);
            // The call a cancelled caller left still counts against the month, but it brought this
            // caller nothing: it does not make it wait out the gap. A call made since stands.
            if (abandoned && m_state.lastCall == abandoned->at)
                m_state.lastCall = abandoned->previous;
            const Date now = m_clock.now();
            // Tested before every refusal, so a fresh entry is served even while the gate is
            // closed or the budget is spent.
            if (auto fresh = freshEntry(key, now))
                return std::move(*fresh);
            // The pause belongs to the source, not to a place, and holds back joining as well as
            // calling.
            if (m_state.retryAfter && *m_state.retryAfter > now)
                throw MeterError::unavailable(
                    "This optional weather source will retry automatically. Other forecasts remain available.");
            // Joining skips admitCall and costs nothing from the budget.
            if (const auto found = m_inFlight.find(key); found != m_inFlight.end()) {
                running = found->second;
            } else {
                admitCall(now);
                // Must read the old last call before the next line overwrites it; runLoad needs it
                // to undo the gap after a cancellation.
                call = { now, m_state.lastCall };
                m_state.lastCall = now;
                m_state.calls = m_state.calls.value_or(0) + 1;
                // Written before the loader runs, so a call cut off by the program's end still
                // counts after a restart.
                save();
                m_inFlight[key] = promise.get_future().share();
            }
        }
        if (!running)
            return runLoad(place, key, stop, std::move(promise), call);
        try {
            return join(*running, stop);
        } catch (const AbandonedLoad& load) {
            // The caller that ran it was cancelled, not this one: ask again.
            if (stop.stop_requested())
                throw Cancelled();
            abandoned = load.call;
        }
    }
}

SourceForecast SupplementalForecastCache::runLoad(
    const Place& place, const std::string& key, std::stop_token stop, std::promise<SourceForecast> promise, Call call)
{
    // The caller's cancellation reaches the loader; joining callers see what the loader ends with.
    std::stop_source loadStop;
    // Runs at once if the stop was already requested. Declared after loadStop, it is destroyed
    // first and its reference stays valid.
    std::stop_callback forward(stop, [&loadStop] { loadStop.request_stop(); });
    std::exception_ptr failure;
    std::optional<SourceForecast> loaded;
    // Everything the loader throws is caught, so the table entry is removed and the promise
    // settled on failure too.
    try {
        loaded = m_loader(place, loadStop.get_token());
    } catch (...) {
        failure = std::current_exception();
    }

    std::lock_guard lock(m_mutex);
    // Out of the table before joiners wake, so one that asks again starts a load of its own.
    m_inFlight.erase(key);
    // Read once, so the joiners' outcome and the changes to the state below agree even if a stop
    // arrives in between.
    const bool cancelled = stop.stop_requested();
    if (loaded) {
        promise.set_value(*loaded);
    } else if (cancelled) {
        promise.set_exception(std::make_exception_ptr(AbandonedLoad { call }));
    } else {
        promise.set_exception(failure);
    }
    if (loaded && !cancelled) {
        if (isAcceptable(*loaded)) {
            store(key, *loaded);
            save();
            return std::move(*loaded);
        }
        failure = std::make_exception_ptr(MeterError::invalid("optional forecast"));
    }
    // A cancelled call sets no pause and writes nothing: the call is already on file. It brought no
    // caller a forecast, so it does not make the next caller wait out the gap either (one made since
    // stands).
    if (cancelled) {
        // For a call at 10:00 after one at 09:00, this restores 09:00. If another place made a
        // call at 10:05, the values differ and that one stays.
        if (!loaded && m_state.lastCall == call.at)
            m_state.lastCall = call.previous;
        // Still empty only when the loader returned a forecast despite the cancellation;
        // rethrowing below needs an exception.
        if (!failure)
            failure = std::make_exception_ptr(Cancelled());
    } else {
        // Reached when the loader failed or its forecast was not acceptable. The pause counts from
        // now, not from the start of the call, and the next successful store clears it.
        m_state.retryAfter = m_clock.now() + kRetryPause;
        save();
    }
    std::rethrow_exception(failure);
}

void to_json(nlohmann::json& j, const SupplementalForecastCache::Entry& entry)
{
    j = { { "forecast", entry.forecast }, { "refreshAfter", entry.refreshAfter } };
}

void from_json(const nlohmann::json& j, SupplementalForecastCache::Entry& entry)
{
    entry.forecast = required<SourceForecast>(j, "forecast");
    entry.refreshAfter = required<Date>(j, "refreshAfter");
}

void to_json(nlohmann::json& j, const SupplementalForecastCache::State& state)
{
    j = { { "entries", state.entries } };
    putOptional(j, "retryAfter", state.retryAfter);
    putOptional(j, "month", state.month);
    putOptional(j, "calls", state.calls);
    putOptional(j, "lastCall", state.lastCall);
}

void from_json(const nlohmann::json& j, SupplementalForecastCache::State& state)
{
    // One entry that does not decode fails the whole read, which is when loadState falls back to
    // reading member by member.
    state.entries = required<std::map<std::string, SupplementalForecastCache::Entry>>(j, "entries");
    state.retryAfter = optional<Date>(j, "retryAfter");
    state.month = optional<std::string>(j, "month");
    state.calls = optional<std::int64_t>(j, "calls");
    state.lastCall = optional<Date>(j, "lastCall");
}

} // namespace tallyvane
