/*
 * Runs the store's background work as coroutines: a connectivity loop, a loop for automatic speed
 * tests and a single speed test. Slow calls go to workers, and their results reach the store after
 * the wait. The store may end during a wait, so the loops ask the guard for it again before
 * touching it.
 */
#include "Tallyvane/Bandwidth/BandwidthLoops.h"

#include <QCoro/QCoroFuture>

#include "BandwidthCore/ConnectivityCheck.h"
#include "BandwidthCore/NetworkIdentity.h"
#include "Tallyvane/Bandwidth/BandwidthModel.h"
#include "Tallyvane/Model/AppModel.h"

namespace tallyvane::BandwidthLoops {

QCoro::Task<> runConnectivityLoop(LoopGuard<BandwidthModel> guard)
{
    // The distant past: a new loop fetches the identity on its first successful check.
    std::optional<Date> lastIdentity;
    for (;;) {
        BandwidthModel* store = guard.live();
        if (!store)
            co_return;
        store->setNetworkConnections(store->readConnections());
        // Read before setInternetAvailable() replaces it, or a recovery could not be noticed.
        const auto previous = store->internetAvailable();
        // Captures the HTTP client instead of the store, so the worker does not touch the store.
        auto check = [http = store->http()](std::stop_token stop) { return ConnectivityCheck::run(*http, stop); };
        auto checked = co_await store->model().workers().run(guard.stop(), check);
        if (!(store = guard.live()))
            co_return;
        // A run without a value counts as a default outcome.
        const auto outcome = checked.ok() ? checked.value() : ConnectivityCheck::Outcome {};
        store->recordInternetCheck(outcome);
        store->setInternetAvailable(outcome.success);
        if (!outcome.success)
            store->publicIdentityUnreachable();
        double pause = BandwidthModel::kPauseAfterFailure;
        if (outcome.success) {
            const Date now = store->model().loopClock().now();
            // An unknown earlier state does not equal false, so the first successful check
            // announces nothing.
            const bool recovered = previous == false;
            if (recovered || !lastIdentity
                || unixSeconds(now) - unixSeconds(*lastIdentity) > BandwidthModel::kIdentityAge) {
                auto fetch = [http = store->http()](
                                 std::stop_token stop) { return NetworkIdentity::publicNetworkInfo(*http, stop); };
                auto identity = co_await store->model().workers().run(guard.stop(), fetch);
                if (!(store = guard.live()))
                    co_return;
                store->setPublicIdentity(identity.ok()
                        ? identity.value()
                        : NetworkIdentity::PublicNetworkInfo {
                            NetworkIdentity::kUnavailable, NetworkIdentity::kUnavailable });
                // Also set after a failed fetch, so the next try waits for the full age or a
                // recovery instead of following at the next check.
                lastIdentity = store->model().loopClock().now();
                if (recovered) {
                    auto handedOver = store->announceInternetBack();
                    co_await handedOver;
                    if (!(store = guard.live()))
                        co_return;
                }
            }
            pause = BandwidthModel::kPauseAfterSuccess;
        }
        // False means the sleep was cut short by a stop, which ends the loop.
        const bool elapsed = co_await store->model().loopClock().sleepCountingSuspend(Seconds(pause), guard.stop());
        if (!elapsed)
            co_return;
    }
}

QCoro::Task<> runAutomaticSpeedTestLoop(LoopGuard<BandwidthModel> guard)
{
    for (;;) {
        BandwidthModel* store = guard.live();
        if (!store)
            co_return;
        // The tick comes before the sleep, so a newly started loop looks for a due test at once.
        store->automaticTick();
        const bool elapsed = co_await store->model().loopClock().sleepCountingSuspend(
            Seconds(BandwidthModel::kAutomaticTick), guard.stop());
        if (!elapsed)
            co_return;
    }
}

QCoro::Task<> runSpeedTest(LoopGuard<BandwidthModel> guard, SpeedTestRunner::Options options, const Clock* clock)
{
    // The guard's owner pointer outlives cancellation: the end of a cancelled test is still told.
    QPointer<BandwidthModel> owner = guard.live();
    if (!owner)
        co_return;
    // The options are moved into the task, but the clock is a bare pointer and must outlive the
    // test.
    auto measure = [options = std::move(options), clock](
                       std::stop_token stop) { return SpeedTestRunner::run(std::nullopt, options, *clock, stop); };
    auto result = co_await owner->model().workers().run(guard.stop(), measure);
    if (!owner)
        co_return;
    // Tested before the result, so a test that finished just as it was cancelled is still told as
    // cancelled.
    if (guard.cancelled())
        owner->finishSpeedTest(std::nullopt, {}, true);
    else if (result.ok())
        owner->finishSpeedTest(std::move(result.value()), {}, false);
    else
        owner->finishSpeedTest(std::nullopt, result.errorText(), false);
}

} // namespace tallyvane::BandwidthLoops
