/*
 * Runs a one-shot check as two coroutines started by launch(): qualify() does the work and watch()
 * limits its time. qualify() asks two caches in turn on the workers, returning to this object
 * between the waits, and ends by storing a result or through fail(). watch() sleeps and, if it
 * gets to finish, cancels the work and stores a timed-out result. These paths meet in end(), where
 * m_finished lets the first one through to the quit callback.
 */
#include "Tallyvane/Model/WeatherKitQualification.h"

#include <fmt/format.h>

#include "MeterCore/AppFiles.h"
#include "MeterCore/MeterError.h"
#include "MeterCore/UUID.h"
#include "Platform/Qt/SystemJournal.h"
#include "WeatherCore/NativeWeatherKit.h"
#include "WeatherCore/WeatherIssueSentence.h"
#include "WeatherCore/WeatherKitService.h"

namespace tallyvane {

namespace {

using Cache = SupplementalForecastCache;

// Both caches get the same file, clock, place source and interval from here, so the loader is the
// one thing that differs between the first request and the restart.
std::shared_ptr<Cache> qualificationCache(const std::filesystem::path& file, const Clock& clock, Cache::Loader loader)
{
    return std::make_shared<Cache>(
        WeatherSource::apple, file, clock, std::nullopt, [] { return true; },
        WeatherKitQualification::kMinimumIntervalSeconds, std::move(loader));
}

} // namespace

const Place& WeatherKitQualification::testPlace()
{
    // A function-local static is initialised once even under concurrent first calls, which matters
    // because the worker calls use it too.
    static const Place kNairobi { "Nairobi", -1.2921, 36.8219 };
    return kNairobi;
}

WeatherKitQualification::WeatherKitQualification(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    if (!m_services.loader) {
        auto service = std::make_shared<UnavailableWeatherKitService>();
        // The lambda shares ownership of the service, which would otherwise end with this block.
        // The clock is held by reference, so it must outlive the loader and its copies.
        m_services.loader = [service, &clock = m_services.clock](const Place& place, std::stop_token stop) {
            return NativeWeatherKit::forecast(place, *service, clock, stop);
        };
    }
}

void WeatherKitQualification::launch()
{
    log(false, "Isolated WeatherKit qualification started");
    // The watchdog first: a qualification that fails before its first wait cancels it at once.
    m_watchdog.start([this](std::stop_token stop) { return watch(LoopGuard<WeatherKitQualification>(stop, this)); });
    m_task.start([this](std::stop_token stop) { return qualify(LoopGuard<WeatherKitQualification>(stop, this)); });
}

nlohmann::json WeatherKitQualification::result(bool ok, const std::optional<SourceForecast>& forecast,
    bool restartUsedCache, const std::optional<std::string>& error)
{
    nlohmann::json document = nlohmann::json::object();
    document["ok"] = ok;
    if (forecast)
        document["forecast"] = *forecast;
    document["restartUsedCache"] = restartUsedCache;
    if (error)
        document["error"] = *error;
    return document;
}

QCoro::Task<> WeatherKitQualification::qualify(LoopGuard<WeatherKitQualification> guard)
{
    WeatherKitQualification* self = guard.live();
    std::filesystem::path folder;
    try {
        folder = AppFiles::folder("qualification");
    } catch (...) {
        self->fail(WeatherIssueSentence::of(std::current_exception()));
        co_return;
    }
    // A new name for each run keeps the first cache from finding a file left by an earlier run and
    // answering without its loader.
    const auto stateFile = folder / ("weatherkit-cache-" + newUUID() + ".json");
    self->log(false, fmt::format("Qualification directory: {}", folder.string()));

    auto first = qualificationCache(stateFile, self->m_services.clock, self->m_services.loader);
    // The captured pointer keeps the cache alive for as long as the call exists, even if the
    // coroutine ends first.
    auto askFirst = [first](std::stop_token stop) { return first->forecast(testPlace(), stop); };
    auto fetched = co_await self->m_workers.run(guard.stop(), askFirst);
    // The pointer from before the wait may be stale, so it is fetched again; when there is none,
    // the coroutine leaves without touching the object or writing a result.
    if (!(self = guard.live()))
        co_return;
    if (!fetched.ok()) {
        self->fail(WeatherIssueSentence::of(fetched.error()));
        co_return;
    }

    // Created only now, so it reads the file the first cache wrote before its answer returned.
    auto second
        = qualificationCache(stateFile, self->m_services.clock, [](const Place&, std::stop_token) -> SourceForecast {
              // Reaching the loader turns the restart into a failed call, which is then reported
              // through fail().
              throw MeterError::invalid("cache restart attempted a native call");
          });
    auto askSecond = [second](std::stop_token stop) { return second->forecast(testPlace(), stop); };
    auto restarted = co_await self->m_workers.run(guard.stop(), askSecond);
    if (!(self = guard.live()))
        co_return;
    if (!restarted.ok()) {
        self->fail(WeatherIssueSentence::of(restarted.error()));
        co_return;
    }

    const auto& forecast = fetched.value();
    self->log(false, fmt::format("WeatherKit returned {} points; cache restart passed", forecast.points.size()));
    try {
        // Equal fetch times show that the second answer is the stored first one. The file is
        // written directly rather than through write(), which would reduce an exception to false
        // and lose its sentence for fail().
        AppFiles::writeJson(result(true, forecast, restarted.value().fetchedAt == forecast.fetchedAt, std::nullopt),
            folder / kResultFile);
    } catch (...) {
        self->fail(WeatherIssueSentence::of(std::current_exception()));
        co_return;
    }
    self->end();
}

QCoro::Task<> WeatherKitQualification::watch(LoopGuard<WeatherKitQualification> guard)
{
    WeatherKitQualification* self = guard.live();
    const bool elapsed = co_await self->m_services.loopClock.sleep(kWatchdog, guard.stop());
    (void)elapsed; // a sleep cut short counts as finished; only the watchdog's own stop ends it
    if (!(self = guard.live()))
        co_return;
    // The work is cancelled before the write so that it does not go on to replace the timed-out
    // result in the same file.
    self->m_task.cancel();
    self->write(result(false, std::nullopt, false, std::string(kTimedOut)));
    self->end(false);
}

void WeatherKitQualification::fail(const std::string& description)
{
    log(true, fmt::format("WeatherKit qualification failed: {}", description));
    // The returned flag is ignored: even when no result can be stored, the run still has to end
    // and quit.
    write(result(false, std::nullopt, false, description));
    end();
}

bool WeatherKitQualification::write(const nlohmann::json& document)
{
    try {
        AppFiles::writeJson(document, AppFiles::folder("qualification") / kResultFile);
        return true;
    } catch (const std::exception&) {
        return false; // nothing more can be said: the result file is the only report
    }
}

void WeatherKitQualification::end(bool stopWatchdog)
{
    if (m_finished)
        return;
    // Set before the cancel and the quit, so a call that comes back here from either returns at
    // once and quit is not called twice.
    m_finished = true;
    if (stopWatchdog)
        m_watchdog.cancel();
    if (m_services.quit)
        m_services.quit();
}

void WeatherKitQualification::log(bool error, const std::string& line) const
{
    if (m_services.log)
        m_services.log(error, line);
    else
        SystemJournal::send(
            error ? SystemJournal::Priority::error : SystemJournal::Priority::info, "WeatherKitQualification", line);
}

} // namespace tallyvane
