#include "Tallyvane/ModelsUsage/ProviderStatusPoller.h"

#include "Tallyvane/Model/LoopClock.h"
#include "Tallyvane/Model/LoopGuard.h"
#include "Tallyvane/Model/LoopWorkers.h"

namespace tallyvane {

// The two coroutines; they reach the poller only through their guards.
struct ProviderStatusPasses {
    static QCoro::Task<> poll(LoopGuard<ProviderStatusPoller> guard)
    {
        for (;;) {
            ProviderStatusPoller* poller = guard.live();
            if (!poller)
                co_return;
            poller->refresh();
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
        auto fetch = poller->m_services.fetch;
        auto result = co_await poller->m_services.workers.run(guard.stop(), fetch);
        if (!(poller = guard.live()))
            co_return;
        if (result.ok())
            poller->apply(guard.generation(), std::move(result.value()));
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
    m_loop.start([this](std::stop_token stop) {
        return ProviderStatusPasses::poll(LoopGuard<ProviderStatusPoller>(stop, this));
    });
}

void ProviderStatusPoller::stop()
{
    m_loop.cancel();
    suspend();
}

void ProviderStatusPoller::refresh()
{
    if (m_suspended || !m_services.allowed() || m_request.held())
        return;
    const Generation taken = m_generation;
    m_request.start([this, taken](std::stop_token stop) {
        return ProviderStatusPasses::pass(LoopGuard<ProviderStatusPoller>(
            stop, this, taken, [](const ProviderStatusPoller& poller) { return poller.m_generation; }));
    });
}

void ProviderStatusPoller::suspend()
{
    m_suspended = true;
    m_generation.advance();
    m_request.cancel();
}

void ProviderStatusPoller::resume()
{
    m_suspended = false;
    refresh();
}

void ProviderStatusPoller::apply(Generation taken, ProviderStatusSnapshot snapshot)
{
    if (taken != m_generation || m_suspended || !m_services.allowed())
        return;
    m_statuses = std::move(snapshot);
    emit changed();
}

void ProviderStatusPoller::passEnded(Generation taken)
{
    // A newer pass may hold the slot once the generation moved on.
    if (taken == m_generation)
        m_request.cancel();
}

} // namespace tallyvane
