/*
 * Runs a forecast request as a set of steps on parallel threads and merges what they bring back in
 * a fixed order. Each step fills a WeatherResult of its own and leaves it in an Outcomes slot;
 * run() collects the slots group by group and reports a growing snapshot after each group. A
 * source's failure becomes an issue text inside attempt(), while a cancellation travels as an
 * exception through the slot to the caller.
 */
#include "WeatherCore/WeatherFetch.h"

#include <condition_variable>
#include <exception>
#include <iterator>
#include <mutex>
#include <optional>
#include <thread>

#include "MeterCore/MeterError.h"
#include "WeatherCore/KeyedWeather.h"
#include "WeatherCore/WeatherClientSteps.h"
#include "WeatherCore/WeatherIssueSentence.h"
#include "WeatherCore/WeatherParser.h"
#include "WeatherCore/WeatherRequests.h"

namespace tallyvane {

namespace {

// Adds one step's result to the run's.
void absorb(WeatherResult& into, WeatherResult part)
{
    std::move(part.forecasts.begin(), part.forecasts.end(), std::back_inserter(into.forecasts));
    // merge keeps the entry already present when both sides have the same key, so the earlier
    // step's issue stands.
    into.issues.merge(part.issues);
    // The flag guards the copy: a step that never tried the airport would otherwise wipe out an
    // observation found before it.
    if (part.airportAttempted) {
        into.airportAttempted = true;
        into.airportObservation = std::move(part.airportObservation);
    }
    if (part.airQualityAttempted) {
        into.airQualityAttempted = true;
        into.airQuality = std::move(part.airQuality);
    }
}

// What the steps' threads hand back, each in its own slot.
class Outcomes {
public:
    explicit Outcomes(std::size_t count)
        : m_slots(count)
    {
    }

    void finish(std::size_t index, WeatherResult result, std::exception_ptr failure)
    {
        {
            std::lock_guard lock(m_mutex);
            m_slots[index] = Slot { std::move(result), std::move(failure) };
        }
        m_finished.notify_all();
    }

    // Waits for the step at `index` to end; rethrows what it threw.
    WeatherResult take(std::size_t index)
    {
        // Each slot can be taken once, since its contents are moved out. A step that finished
        // earlier is not missed, because wait tests the slot before sleeping.
        std::unique_lock lock(m_mutex);
        m_finished.wait(lock, [&] { return m_slots[index].has_value(); });
        Slot slot = std::move(*m_slots[index]);
        if (slot.failure)
            std::rethrow_exception(slot.failure);
        return std::move(slot.result);
    }

private:
    struct Slot {
        WeatherResult result;
        std::exception_ptr failure;
    };
    std::mutex m_mutex;
    std::condition_variable m_finished;
    std::vector<std::optional<Slot>> m_slots;
};

} // namespace

WeatherResult WeatherClient::fetch(const Place& place, const std::set<WeatherSource>& sources, bool includeAirport,
    const Progress& progress, std::stop_token stop)
{
    if (!Place::isValidCoordinate(place.latitude, place.longitude))
        throw MeterError::invalid("location");
    return WeatherFetch(*this, place, sources, includeAirport, progress, std::move(stop)).run();
}

// The steps listen to m_stepsStop, which follows the caller's token but can also be stopped by
// run() alone. With a token already stopped, the callback fires during construction, so
// m_stepsStop has to be constructed before m_follow.
WeatherFetch::WeatherFetch(WeatherClient& client, const Place& place, const std::set<WeatherSource>& sources,
    bool includeAirport, const WeatherClient::Progress& progress, std::stop_token stop)
    : m_client(client)
    , m_place(place)
    , m_sources(sources)
    , m_includeAirport(includeAirport)
    , m_progress(progress)
    , m_cancel(std::move(stop))
    , m_follow(m_cancel, [this] { m_stepsStop.request_stop(); })
    , m_stop(m_stepsStop.get_token())
{
}

// A group is the unit of progress: its results appear together. There are four, or five when gfs
// is requested.
std::vector<std::vector<WeatherFetch::Step>> WeatherFetch::reports() const
{
    const auto step = [this](void (WeatherFetch::*member)(WeatherResult&) const) {
        return [this, member](WeatherResult& result) { (this->*member)(result); };
    };
    std::vector<Step> supplemental { step(&WeatherFetch::apple) };
    for (const WeatherSource source : KeyedWeather::sources())
        supplemental.push_back([this, source](WeatherResult& result) { keyedSource(source, result); });
    supplemental.push_back(step(&WeatherFetch::airQuality));
    supplemental.push_back(step(&WeatherFetch::airport));
    std::vector<std::vector<Step>> reports { { step(&WeatherFetch::metNorway) }, { step(&WeatherFetch::brightSky) },
        { step(&WeatherFetch::openMeteo), step(&WeatherFetch::nws) }, std::move(supplemental) };
    if (requested(WeatherSource::gfs))
        reports.push_back({ step(&WeatherFetch::globalModels) });
    return reports;
}

WeatherResult WeatherFetch::run()
{
    // The steps are called through pointers into groups, and the threads write to outcomes, so
    // both are declared before the threads and outlive them.
    const auto groups = reports();
    std::vector<const Step*> steps;
    for (const auto& group : groups) {
        for (const auto& step : group)
            steps.push_back(&step);
    }
    Outcomes outcomes(steps.size());
    std::vector<std::jthread> threads;
    // Declared after the threads, so it ends a run left early before they are joined.
    struct StopSteps {
        std::stop_source& steps;
        ~StopSteps() { steps.request_stop(); }
    } const stopSteps { m_stepsStop };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        threads.emplace_back([&outcomes, step = steps[i], i] {
            WeatherResult result;
            std::exception_ptr failure;
            // An exception leaving the thread function would end the program, so it is carried to
            // take() instead.
            try {
                (*step)(result);
            } catch (...) {
                failure = std::current_exception();
            }
            outcomes.finish(i, std::move(result), std::move(failure));
        });
    }

    WeatherResult merged;
    // Counts through the flat step list across the groups: sizes 1, 1 and 2 take slot 0, slot 1,
    // then slots 2 and 3. A fast brightSky waits in slot 1 until metNorway's slot 0 is merged.
    std::size_t next = 0;
    for (const auto& group : groups) {
        for (std::size_t i = 0; i < group.size(); ++i)
            absorb(merged, outcomes.take(next++));
        // A cancelled run reports nothing more, also when its steps happened to complete.
        throwIfCancelled();
        if (m_progress)
            m_progress(merged);
    }
    return merged;
}

void WeatherFetch::throwIfCancelled() const
{
    if (m_stop.stop_requested())
        throw Cancelled();
}

// Returns true if the step ran through. Otherwise the error's sentence, after the prefix, is
// stored under the key, replacing an issue already there, and whatever the step had put in the
// result stays.
bool WeatherFetch::attempt(
    WeatherResult& result, const std::string& key, const std::function<void()>& step, const std::string& prefix) const
{
    try {
        step();
        return true;
    } catch (...) {
        // A failure in a cancelled fetch is the cancellation's doing: it is not the source's issue.
        throwIfCancelled();
        result.issues[key] = prefix + WeatherIssueSentence::of(std::current_exception());
        return false;
    }
}

void WeatherFetch::metNorway(WeatherResult& result) const
{
    if (!requested(WeatherSource::metNorway))
        return;
    attempt(result, "metNorway", [&] {
        constexpr double kTimeToLive = 1'800;
        const auto& services = m_client.configuration();
        const auto answer = m_client.get(
            WeatherRequests::metNorwayURL(m_place.latitude, m_place.longitude, services), { services.metNorwayHost },
            false, [](std::string_view body, Date receivedAt) { WeatherParser::metNorway(body, receivedAt); },
            kTimeToLive, m_stop);
        // Comes last in the step, so a failed request or parse leaves an issue and no forecast.
        result.forecasts.push_back(WeatherParser::metNorway(answer.body, answer.receivedAt));
    });
}

void WeatherFetch::openMeteo(WeatherResult& result) const
{
    if (!requested(WeatherSource::openMeteo))
        return;
    attempt(result, "openMeteo", [&] {
        // The time is read as the step runs, on its own thread.
        result.forecasts.push_back(
            WeatherClientSteps::openMeteoForecast(m_client, m_place, m_client.clock().now(), m_stop));
    });
}

} // namespace tallyvane
