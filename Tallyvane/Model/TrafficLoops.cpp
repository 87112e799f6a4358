#include "Tallyvane/Model/TrafficLoops.h"

#include <fmt/format.h>

#include "Tallyvane/Model/AppModel.h"

namespace tallyvane::TrafficLoops {

namespace {

Seconds samplingInterval(const AppModel& model)
{
    return Seconds(model.bandwidthSettings().current().samplingIntervalSeconds);
}

} // namespace

std::string appTrafficMessage(bool noRows, int intervalSeconds, const std::optional<std::string>& notice)
{
    std::string message = noRows ? std::string("Establishing an app traffic baseline\u2026")
                                 : fmt::format("Updates every {} seconds", intervalSeconds);
    // What the source cannot see in this session stands beside the status, for as long as it holds.
    if (notice)
        message += (noRows ? " " : ". ") + *notice;
    return message;
}

QCoro::Task<> runTrafficLoop(LoopGuard<AppModel> guard)
{
    for (;;) {
        AppModel* model = guard.live();
        if (!model)
            co_return;
        model->trafficPass();
        const bool elapsed = co_await model->loopClock().sleep(samplingInterval(*model), guard.stop());
        if (!elapsed)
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
    auto sample = [sampler](std::stop_token stop) { return sampler->sample(stop); };
    for (;;) {
        auto result = co_await model->workers().run(guard.stop(), sample);
        if (!(model = guard.live()))
            co_return;
        if (result.ok()) {
            const bool noRows = result.value().empty();
            const int interval = model->bandwidthSettings().current().samplingIntervalSeconds;
            model->publishProcesses(std::move(result.value()), appTrafficMessage(noRows, interval, sampler->notice()));
        } else {
            model->publishProcessMessage(result.errorText());
        }
        const bool elapsed = co_await model->loopClock().sleep(samplingInterval(*model), guard.stop());
        if (!elapsed || !(model = guard.live()))
            co_return;
    }
}

} // namespace tallyvane::TrafficLoops
