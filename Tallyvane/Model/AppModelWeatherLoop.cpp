// The weather task: one pass after another for the configured place.
#include <algorithm>
#include <stop_token>

#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Model/RefreshIntervals.h"
#include "Tallyvane/Model/RemoteSwitches.h"
#include "WeatherCore/WeatherIssueSentence.h"

namespace tallyvane {

namespace {

constexpr double kRetrySeconds = 90;
constexpr std::int64_t kRetrySpreadSeconds = 30;
constexpr std::int64_t kIntervalSpreadSeconds = 60;
constexpr Seconds kKeyringWait { 3 };

} // namespace

QCoro::Task<> AppModel::runWeatherLoop(LoopGuard<AppModel> guard)
{
    for (;;) {
        AppModel* model = guard.live();
        if (!model)
            co_return;
        const auto place = model->m_state.settings.place;
        if (!place)
            co_return;
        // The pass does not wait for the fix; a moved place restarts the task through the settings.
        model->requestFollowingFix();
        model->publish(AppModelField::weatherBusy, model->m_state.weatherBusy, true);

        // The remote switch, at most once a day; a build without a document fetches nothing.
        if (const auto url = RemoteSwitches::configURL();
            url && RemoteSwitches::isDue(model->m_services.defaults, model->m_services.loopClock.now())) {
            auto check = [url = *url](std::stop_token stop) {
                BoundedHTTP::Options options;
                options.requestTimeout = RemoteSwitches::kTimeout;
                options.resourceTimeout = RemoteSwitches::kTimeout;
                BoundedHTTP http(options);
                return RemoteSwitches::fetch(http, url, stop);
            };
            auto checked = co_await model->m_workers.run(guard.stop(), check);
            model = guard.live();
            if (!model)
                co_return;
            if (checked.ok())
                RemoteSwitches::record(model->m_services.defaults, checked.value(), model->m_services.loopClock.now());
        }

        // The first pass waits a little for the keyring's answer (asked at the start), so a keyed
        // source is asked from the start. A keyring that does not answer (none running, one waiting
        // to be unlocked) may take minutes: the keyless sources and the user's Refresh go on
        // without it, and the answer asks again when it deploys more.
        if (!model->m_deployedSources) {
            std::stop_source answered;
            const std::stop_callback cancelled(guard.stop(), [answered]() mutable { answered.request_stop(); });
            model->m_keyringAnswered = answered;
            const bool elapsed = co_await model->m_services.loopClock.sleep(kKeyringWait, answered.get_token());
            (void)elapsed; // answered, cancelled or waited long enough: the checks below tell
            model = guard.live();
            if (!model)
                co_return;
            if (!model->m_deployedSources)
                model->m_sourcesAskedWithoutKeys = model->enabledWeatherSources();
        }

        auto progress = guard.relay<WeatherResult>(
            [place = *place](AppModel& live, WeatherResult report) { live.applyWeatherResult(report, place); });
        auto fetch = [client = model->m_weatherClient, place = *place, sources = model->enabledWeatherSources(),
                         airport = model->airportEnabled(), progress](
                         std::stop_token stop) { return client->fetch(place, sources, airport, progress, stop); };
        auto result = co_await model->m_workers.run(guard.stop(), fetch);
        model = guard.live();
        if (!model)
            co_return;
        if (result.ok()) {
            model->applyWeatherResult(result.value(), *place);
        } else {
            model->setWeatherOutcome(WeatherIssueSentence::of(result.error()), true);
        }
        model->publish(AppModelField::weatherBusy, model->m_state.weatherBusy, false);

        auto& clock = model->m_services.loopClock;
        const Date now = clock.now();
        const auto& forecasts = model->m_state.forecasts;
        const bool anyCurrent = std::any_of(
            forecasts.begin(), forecasts.end(), [&](const SourceForecast& f) { return f.isCurrent(now); });
        const auto interval = RefreshIntervals::weather(model->m_state.settings).count();
        const Seconds wait = anyCurrent ? Seconds(double(interval + clock.spread(0, kIntervalSpreadSeconds)))
                                        : Seconds(kRetrySeconds + double(clock.spread(0, kRetrySpreadSeconds)));
        const bool elapsed = co_await clock.sleep(wait, guard.stop());
        (void)elapsed; // a cut-short sleep ends at the next pass's check
    }
}

} // namespace tallyvane
