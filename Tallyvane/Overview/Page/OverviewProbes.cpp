#include "Tallyvane/Overview/Page/OverviewProbes.h"

#include <QCoreApplication>

#include "Tallyvane/Model/LoopGuard.h"
#include "Tallyvane/Overview/Page/NetworkPathProbe.h"
#include "Tallyvane/Overview/Page/StatusPageProbe.h"

namespace tallyvane {

// The refresh is a free coroutine over a guard, so a probe that outlives its owner touches nothing.
struct OverviewProbesRefresh {
    // What one worker call brought back; a probe not due, or one that failed, brings nothing.
    struct Outcome {
        std::optional<std::vector<ProviderStatus>> providers;
        std::optional<NetworkPath> path;
    };

    static QCoro::Task<bool> run(LoopGuard<OverviewProbes> guard)
    {
        OverviewProbes* probes = guard.live();
        if (!probes || probes->m_running)
            co_return false;
        const Date now = probes->m_clock.now();
        const bool providersDue = now - probes->m_providersAt > OverviewProbes::kProviderInterval;
        const bool pathDue = now - probes->m_pathAt > OverviewProbes::kPathInterval;
        if (!providersDue && !pathDue)
            co_return false;
        probes->m_running = true;
        if (providersDue)
            probes->m_providersAt = now;
        if (pathDue)
            probes->m_pathAt = now;

        // Both probes in one worker call, the status pages first: every hand-over to the worker
        // and back costs the main thread a wake-up, which on a busy machine can keep it from its
        // events for milliseconds.
        auto probe
            = [targets = probes->m_targets, clock = &probes->m_clock, providersDue, pathDue](std::stop_token stop) {
                  Outcome outcome;
                  if (providersDue)
                      outcome.providers = attempt([&] { return StatusPageProbe::fetchProviders(*targets, stop); });
                  if (pathDue && !stop.stop_requested())
                      outcome.path = attempt([&] { return NetworkPathProbe::probePath(*targets, *clock, stop); });
                  return outcome;
              };
        auto outcome = co_await probes->m_worker.run(guard.stop(), probe);
        probes = guard.live();
        if (!probes)
            co_return false;
        probes->m_running = false;
        if (!outcome.ok())
            co_return false;
        bool stored = false;
        if (auto& providers = outcome.value().providers; providers && !providers->empty()) {
            probes->m_providers = std::move(*providers);
            stored = true;
        }
        if (auto& path = outcome.value().path) {
            probes->m_path = std::move(*path);
            stored = true;
        }
        co_return stored;
    }

    // A probe that throws (a stop does) brings nothing, and leaves the other probe its turn.
    template <class Probe> static auto attempt(const Probe& probe) -> std::optional<decltype(probe())>
    {
        try {
            return probe();
        } catch (...) {
            return std::nullopt;
        }
    }
};

OverviewProbes::OverviewProbes(LoopClock& clock, OverviewProbeTargets targets, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_targets(std::make_shared<const OverviewProbeTargets>(std::move(targets)))
{
}

OverviewProbes::~OverviewProbes()
{
    m_stop.request_stop();
}

OverviewProbes& OverviewProbes::shared()
{
    static QPointer<OverviewProbes> instance;
    if (!instance) {
        auto* application = QCoreApplication::instance();
        instance = new OverviewProbes(LoopClock::system(), OverviewProbeTargets::standard(), application);
        // Ended while the event loop still runs: a refresh waiting on a probe is woken by the stop
        // and ends at once, where the application's own teardown could no longer resume it.
        QObject::connect(application, &QCoreApplication::aboutToQuit, instance, [] { delete instance.data(); });
    }
    return *instance;
}

QCoro::Task<bool> OverviewProbes::refresh()
{
    return OverviewProbesRefresh::run(LoopGuard<OverviewProbes>(m_stop.get_token(), this));
}

} // namespace tallyvane
