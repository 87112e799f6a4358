#include "Tallyvane/Overview/Page/OverviewProbes.h"

#include <QCoreApplication>

#include "Tallyvane/Model/LoopGuard.h"
#include "Tallyvane/Overview/Page/NetworkPathProbe.h"
#include "Tallyvane/Overview/Page/StatusPageProbe.h"

namespace tallyvane {

// The refresh is a free coroutine over a guard, so a probe that outlives its owner touches nothing.
struct OverviewProbesRefresh {
    static QCoro::Task<bool> run(LoopGuard<OverviewProbes> guard)
    {
        OverviewProbes* probes = guard.live();
        if (!probes || probes->m_running)
            co_return false;
        probes->m_running = true;
        bool stored = false;

        if (probes->m_clock.now() - probes->m_providersAt > OverviewProbes::kProviderInterval) {
            probes->m_providersAt = probes->m_clock.now();
            auto fetch = [targets = probes->m_targets](
                             std::stop_token stop) { return StatusPageProbe::fetchProviders(*targets, stop); };
            auto statuses = co_await probes->m_workers.run(guard.stop(), fetch);
            probes = guard.live();
            if (!probes)
                co_return false;
            if (statuses.ok() && !statuses.value().empty()) {
                probes->m_providers = std::move(statuses.value());
                stored = true;
            }
        }

        if (probes->m_clock.now() - probes->m_pathAt > OverviewProbes::kPathInterval) {
            probes->m_pathAt = probes->m_clock.now();
            auto probe = [targets = probes->m_targets, clock = &probes->m_clock](
                             std::stop_token stop) { return NetworkPathProbe::probePath(*targets, *clock, stop); };
            auto path = co_await probes->m_workers.run(guard.stop(), probe);
            probes = guard.live();
            if (!probes)
                co_return false;
            if (path.ok()) {
                probes->m_path = path.value();
                stored = true;
            }
        }
        probes->m_running = false;
        co_return stored;
    }
};

OverviewProbes::OverviewProbes(LoopClock& clock, OverviewProbeTargets targets, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_targets(std::make_shared<const OverviewProbeTargets>(std::move(targets)))
{
    // Made with the page, so no refresh pays for a worker thread's start.
    m_workers.keepOneThread();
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
