/*
 * Fetches provider statuses in a repeating loop and keeps the last accepted snapshot. The loop
 * only asks for a refresh; the refresh starts a separate pass, which fetches on a worker, applies
 * the result and frees the request slot. A pass carries the generation it started with, and
 * suspension advances that number, so a late result no longer matches. The loop keeps ticking
 * while suspended, but its refreshes return early until a resume.
 */
#include "Tallyvane/ModelsUsage/ProviderStatusPoller.h"

#include "Tallyvane/Model/LoopClock.h"
#include "Tallyvane/Model/LoopGuard.h"
#include "Tallyvane/Model/LoopWorkers.h"

namespace tallyvane {

// The two coroutines; they reach the poller only through their guards.
struct ProviderStatusPasses {
    static QCoro::Task<> statusLoop(LoopGuard<ProviderStatusPoller> guard)
    {
        for (;;) {
            ProviderStatusPoller* poller = guard.live();
            if (!poller)
                co_return;
            poller->refreshProviderStatuses();
            const bool elapsed = co_await poller->m_services.clock.sleep(
                Seconds(ProviderStatusPoller::kIntervalSeconds), guard.stop());
            if (!elapsed)
                co_return;
        }
    }

    static QCoro::Task<> pass(LoopGuard<ProviderStatusPoller> guard)
    {
        ProviderStatusPoller* poller = guard.live();
        if (!poller)
            co_return;
        // Copied into the coroutine, so the call does not depend on the poller's member while the
        // worker runs.
        auto fetch = poller->m_services.fetch;
        auto result = co_await poller->m_services.workers.run(guard.stop(), fetch);
        if (!(poller = guard.live()))
            co_return;
        if (result.ok())
            poller->apply(guard.generation(), std::move(result.value()));
        // Reached after a failed fetch too: a slot left held would make later refreshes return
        // early.
        poller->passEnded(guard.generation());
    }
};

ProviderStatusPoller::ProviderStatusPoller(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
}

ProviderStatusPoller::~ProviderStatusPoller() = default;

void ProviderStatusPoller::start()
{
    m_statusTask.start([this](std::stop_token stop) {
        return ProviderStatusPasses::statusLoop(LoopGuard<ProviderStatusPoller>(stop, this));
    });
}

void ProviderStatusPoller::stop()
{
    m_statusTask.cancel();
    suspendStatusUpdates();
}

void ProviderStatusPoller::refreshProviderStatuses()
{
    if (m_statusSuspended || !m_services.allowed() || m_statusRequest.held())
        return;
    const Generation taken = m_statusGeneration;
    m_statusRequest.start([this, taken](std::stop_token stop) {
        return ProviderStatusPasses::pass(LoopGuard<ProviderStatusPoller>(
            stop, this, taken, [](const ProviderStatusPoller& poller) { return poller.m_statusGeneration; }));
    });
}

void ProviderStatusPoller::suspendStatusUpdates()
{
    m_statusSuspended = true;
    // Say a pass took generation 4 and this makes it 5: if a resume starts a new pass before the
    // old one ends, the old one can neither apply its result nor free the new one's slot.
    m_statusGeneration.advance();
    m_statusRequest.cancel();
}

void ProviderStatusPoller::resumeStatusUpdates()
{
    m_statusSuspended = false;
    refreshProviderStatuses();
}

void ProviderStatusPoller::apply(Generation taken, ProviderStatusSnapshot snapshot)
{
    // Permission can be withdrawn during the fetch without a suspension, as when only the warnings
    // are switched off.
    if (taken != m_statusGeneration || m_statusSuspended || !m_services.allowed())
        return;
    m_statuses = std::move(snapshot);
    emit changed();
}

void ProviderStatusPoller::passEnded(Generation taken)
{
    // A newer pass may hold the slot once the generation moved on.
    if (taken == m_statusGeneration)
        m_statusRequest.cancel();
}

} // namespace tallyvane
