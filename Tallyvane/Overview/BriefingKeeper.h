#pragma once

#include <QObject>

#include <functional>
#include <optional>

#include "MeterCore/Clock.h"
#include "Tallyvane/Overview/OverviewBriefing.h"

namespace tallyvane {

// Keeps the overview briefing for whoever reads it. A store change makes it stale, and nothing
// more: the briefing is built only when it is read while stale, from the stores as they are then,
// so nothing is built while no view shows it. The overview page reads it on its own tick; no
// signal announces a change. A QObject so the stores' connections to it end with it. Main thread
// only.
class BriefingKeeper : public QObject {
public:
    // `sources` reads the stores as they are when called; what it points into must stay valid
    // until the build it serves returns.
    BriefingKeeper(std::function<BriefingSources()> sources, const Clock& clock, QObject* parent = nullptr);

    // Built now when stale.
    const OverviewBriefing& briefing();
    // Marks it stale.
    void invalidate();
    // The overview probes' latest results, copied into every briefing built from now on; stale
    // when they differ from the last.
    void setProbeResults(std::vector<ProviderStatus> providers, std::optional<NetworkPath> path);

private:
    std::function<BriefingSources()> m_sources;
    const Clock& m_clock;
    std::optional<OverviewBriefing> m_briefing;
    std::vector<ProviderStatus> m_providers;
    std::optional<NetworkPath> m_path;
};

} // namespace tallyvane
