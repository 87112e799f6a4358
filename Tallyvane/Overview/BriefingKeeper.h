#pragma once

#include <QObject>

#include <functional>
#include <optional>

#include "MeterCore/Clock.h"
#include "Tallyvane/Overview/OverviewBriefing.h"

namespace tallyvane {

// Keeps the latest overview briefing. Each store change asks for a new one; the asks of one turn
// of the event loop make a single build, read from the stores at that moment. Main thread only.
class BriefingKeeper : public QObject {
    Q_OBJECT
public:
    // `sources` reads the stores as they are when called; what it points into must stay valid
    // until the build it serves returns.
    BriefingKeeper(std::function<BriefingSources()> sources, const Clock& clock, QObject* parent = nullptr);

    // None until the first build.
    const std::optional<OverviewBriefing>& briefing() const { return m_briefing; }
    // Schedules one build on the next turn of the event loop unless one is pending.
    void invalidate();
    // Builds now.
    void rebuild();

signals:
    void changed();

private:
    std::function<BriefingSources()> m_sources;
    const Clock& m_clock;
    std::optional<OverviewBriefing> m_briefing;
    bool m_pending = false;
};

} // namespace tallyvane
