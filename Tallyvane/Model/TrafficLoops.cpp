#include "Tallyvane/Model/TrafficLoops.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <variant>

#include <fmt/format.h>

#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Model/SamplingThread.h"

namespace tallyvane::TrafficLoops {

namespace {

// One pass of the per-app sampler as its worker hands it back.
struct AppTrafficPass {
    std::vector<ProcessTraffic> rows;
    int interval = 0; // the pause before it
    std::optional<std::string> notice;
};

bool movedNothing(const std::vector<ProcessTraffic>& rows)
{
    return std::ranges::all_of(rows, [](const ProcessTraffic& row) {
        return row.receivedInInterval == 0 && row.sentInInterval == 0 && !(row.download > 0) && !(row.upload > 0);
    });
}

// What the per-app loop last published, as far as a later pass could change it: a quiet pass (no
// row moved a byte) shows the same as the quiet one before it when its status line is the same.
struct AppTrafficShown {
    bool quiet = false;
    bool noRows = false;
    int interval = 0;
    std::optional<std::string> notice;
    std::optional<std::string> error; // the failure's sentence, while the last pass failed

    static AppTrafficShown of(const AppTrafficPass& pass)
    {
        return { movedNothing(pass.rows), pass.rows.empty(), pass.interval, pass.notice, {} };
    }
    bool sameAs(const AppTrafficPass& pass) const
    {
        return !error && quiet && movedNothing(pass.rows) && noRows == pass.rows.empty() && interval == pass.interval
            && notice == pass.notice;
    }
};

// A connection that ends with the loop holding it.
class ScopedConnection {
public:
    explicit ScopedConnection(QMetaObject::Connection connection)
        : m_connection(std::move(connection))
    {
    }
    ~ScopedConnection() { QObject::disconnect(m_connection); }
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;

private:
    QMetaObject::Connection m_connection;
};

// On the sampling thread: one pass after a pause of `seconds`; none when it shows what was shown
// (the thread then runs it again after the interval, without the main thread).
std::optional<AppTrafficPass> sampleOnce(
    ProcessTrafficSampler& sampler, int seconds, const AppTrafficShown& shown, std::stop_token stop)
{
    AppTrafficPass pass;
    pass.interval = seconds;
    try {
        pass.rows = sampler.sample(stop);
    } catch (const std::exception& error) {
        if (!shown.error || *shown.error != error.what())
            throw;
        return std::nullopt;
    }
    pass.notice = sampler.notice();
    if (shown.sameAs(pass))
        return std::nullopt;
    return pass;
}

// The settings' sampling interval as the sampling thread reads it before each pause, kept current
// from the main thread while the loop holding it runs: a change applies from the next pause.
class WatchedInterval {
public:
    explicit WatchedInterval(BandwidthSettingsStore& settings)
        : m_seconds(std::make_shared<std::atomic<int>>(settings.current().samplingIntervalSeconds))
        , m_watch(QObject::connect(&settings, &BandwidthSettingsStore::changed,
              [seconds = m_seconds, &settings] { seconds->store(settings.current().samplingIntervalSeconds); }))
    {
    }
    const std::shared_ptr<std::atomic<int>>& seconds() const { return m_seconds; }

private:
    std::shared_ptr<std::atomic<int>> m_seconds;
    ScopedConnection m_watch;
};

} // namespace

std::string appTrafficMessage(bool noRows, int intervalSeconds, const std::optional<std::string>& notice)
{
    std::string message = "Establishing an app traffic baseline\u2026";
    if (!noRows)
        message
            = intervalSeconds == 1 ? "Updates every second" : fmt::format("Updates every {} seconds", intervalSeconds);
    // What the source cannot see in this session stands beside the status, for as long as it holds.
    if (notice)
        message += (noRows ? " " : ". ") + *notice;
    return message;
}

QCoro::Task<> runTrafficLoop(LoopGuard<AppModel> guard)
{
    AppModel* model = guard.live();
    if (!model)
        co_return;
    const WatchedInterval interval(model->bandwidthSettings());
    const std::function<Seconds()> again = [seconds = interval.seconds()] { return Seconds(seconds->load()); };
    // Each reading goes to the main thread by itself, so the read never yields and runs again after
    // every interval on the sampling thread alone: the loop waits here until its end. It goes at
    // once while a view shows the live rates, else at the tick.
    const auto apply = [](AppModel& owner, InterfaceSampler::Reading reading) { owner.trafficPass(reading); };
    const auto atOnce = guard.relay<InterfaceSampler::Reading>(apply);
    const auto atTick = guard.relay<InterfaceSampler::Reading>(apply, true);
    auto read = [sampler = model->interfaceSampler(), watches = model->liveRateWatches(), atOnce, atTick](
                    std::stop_token) -> std::optional<std::monostate> {
        const auto reading = sampler->read();
        (watches->load() > 0 ? atOnce : atTick)(reading);
        return std::nullopt;
    };
    // Only a failed read ends the wait by itself; the next one comes after the interval.
    for (bool first = true;; first = false) {
        co_await model->sampling().runUntil(first ? Seconds(0) : again(), again, guard.stop(), read);
        if (!(model = guard.live()))
            co_return;
    }
}

QCoro::Task<> runAppTrafficLoop(LoopGuard<AppModel> guard)
{
    AppModel* model = guard.live();
    if (!model)
        co_return;
    // A new loop starts from a new baseline: its first pass publishes no rows.
    auto sampler = model->trafficSampler();
    sampler->reset();
    const WatchedInterval watched(model->bandwidthSettings());
    const auto& interval = watched.seconds();
    // The pause before the pass that runs next, as the thread last read it (the first runs at once).
    auto pause = std::make_shared<std::atomic<int>>(interval->load());
    const std::function<Seconds()> again = [interval, pause] {
        pause->store(interval->load());
        return Seconds(pause->load());
    };
    AppTrafficShown shown;
    for (bool first = true;; first = false) {
        auto sample = [sampler, pause, shown](
                          std::stop_token stop) { return sampleOnce(*sampler, pause->load(), shown, std::move(stop)); };
        const Seconds wait = first ? Seconds(0) : again();
        auto result = co_await model->sampling().runUntil(wait, again, guard.stop(), sample);
        if (!(model = guard.live()))
            co_return;
        if (result.ok() && result.value()) {
            AppTrafficPass& pass = *result.value();
            const bool noRows = pass.rows.empty();
            const int seconds = model->bandwidthSettings().current().samplingIntervalSeconds;
            shown = AppTrafficShown::of(pass);
            model->publishProcesses(std::move(pass.rows), appTrafficMessage(noRows, seconds, pass.notice));
        } else if (!result.ok() && !result.isCancelled()) {
            shown.error = result.errorText();
            model->publishProcessMessage(*shown.error);
        }
    }
}

} // namespace tallyvane::TrafficLoops
