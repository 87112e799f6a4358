#include "BandwidthCore/InterfaceSampler.h"

namespace tallyvane {

InterfaceSampler::InterfaceSampler(std::shared_ptr<const InterfaceCounterSource> source, const Clock& clock)
    : m_source(std::move(source))
    , m_clock(clock)
{
}

InterfaceSampler::Reading InterfaceSampler::read()
{
    const std::lock_guard lock(m_mutex);
    const auto list = m_source->read();
    // A failed or empty list leaves the base alone, so the next good read still measures from it.
    if (!list || list->empty())
        return { std::nullopt, m_resets };

    std::uint64_t received = 0;
    std::uint64_t sent = 0;
    std::set<std::string> names;
    for (const auto& entry : *list) {
        if (!entry.up || entry.loopback || !entry.physical)
            continue;
        // A name listed twice counts once; the first entry wins.
        if (!names.insert(entry.name).second)
            continue;
        received += entry.received;
        sent += entry.sent;
    }
    // Another set of interfaces makes the totals incomparable: re-base.
    if (names != m_interfaces) {
        m_delta.reset();
        m_interfaces = std::move(names);
    }
    return { m_delta.update(m_clock.now(), received, sent), m_resets };
}

void InterfaceSampler::reset()
{
    const std::lock_guard lock(m_mutex);
    m_delta.reset();
    m_interfaces.clear();
    ++m_resets;
}

std::uint64_t InterfaceSampler::resets() const
{
    const std::lock_guard lock(m_mutex);
    return m_resets;
}

CounterDelta InterfaceSampler::delta() const
{
    const std::lock_guard lock(m_mutex);
    return m_delta;
}

std::set<std::string> InterfaceSampler::interfaces() const
{
    const std::lock_guard lock(m_mutex);
    return m_interfaces;
}

} // namespace tallyvane
