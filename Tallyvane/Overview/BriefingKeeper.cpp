/*
 * Builds the briefing on the first read after it went stale and returns the same object until
 * then, so a reference from briefing() dies with invalidate() or with changed probe results.
 */
#include "Tallyvane/Overview/BriefingKeeper.h"

namespace tallyvane {

BriefingKeeper::BriefingKeeper(std::function<BriefingSources()> sources, const Clock& clock, QObject* parent)
    : QObject(parent)
    , m_sources(std::move(sources))
    , m_clock(clock)
{
}

const OverviewBriefing& BriefingKeeper::briefing()
{
    if (!m_briefing) {
        auto sources = m_sources();
        // Set after the sources are read, so the kept probe results replace whatever the callback
        // put there.
        sources.providers = m_providers;
        sources.path = m_path;
        m_briefing.emplace(sources, m_clock.now());
    }
    return *m_briefing;
}

void BriefingKeeper::setProbeResults(std::vector<ProviderStatus> providers, std::optional<NetworkPath> path)
{
    if (providers == m_providers && path == m_path)
        return;
    m_providers = std::move(providers);
    m_path = std::move(path);
    invalidate();
}

void BriefingKeeper::invalidate()
{
    m_briefing.reset();
}

} // namespace tallyvane
