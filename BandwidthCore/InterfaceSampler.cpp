#include "BandwidthCore/InterfaceSampler.h"

#include <algorithm>

namespace tallyvane {

namespace {

bool isWayOut(const InterfaceCounters& entry)
{
    return entry.up && !entry.loopback && entry.defaultRoute;
}

} // namespace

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

    // The way out is what the machine's traffic crosses: the interfaces of the default route,
    // whatever their kind (a container's veth, a bridge, a tunnel). Counting the cards beneath a
    // bridge or a tunnel as well would count its bytes twice; only without any default route do
    // the hardware interfaces stand in.
    const auto counts = [routed = std::ranges::any_of(*list, isWayOut)](const InterfaceCounters& entry) {
        return entry.up && !entry.loopback && (routed ? entry.defaultRoute : entry.physical);
    };
    std::uint64_t received = 0;
    std::uint64_t sent = 0;
    std::set<std::string> names;
    for (const auto& entry : *list) {
        if (!counts(entry))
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
