#pragma once

#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

#include <QObject>

#include <QCoro/QCoroTask>

#include "Tallyvane/Model/LoopClock.h"
#include "Tallyvane/Model/LoopWorkerThread.h"
#include "Tallyvane/Overview/Page/OverviewProbeTargets.h"
#include "Tallyvane/Overview/ProbeResults.h"

namespace tallyvane {

// The outside facts of the overview page: the providers' status pages (read at most every 600 s)
// and a timing of the network path (at most every 60 s). Nothing runs by itself: the page calls
// refresh() when it appears and on its ticks, and only what is due is probed. The results stay in
// memory. Main thread only; the probes themselves run on workers.
class OverviewProbes : public QObject {
    Q_OBJECT
public:
    using Path = NetworkPath;

    static constexpr Seconds kProviderInterval { 600 };
    static constexpr Seconds kPathInterval { 60 };

    OverviewProbes(LoopClock& clock, OverviewProbeTargets targets, QObject* parent = nullptr);
    // Stops a refresh in flight; its workers end at their next look at the stop.
    ~OverviewProbes() override;

    // The program's instance, made on first use and deleted with the application object.
    static OverviewProbes& shared();

    // Probes what is due, the status pages first. True when this call stored a non-empty provider
    // list or a path; false at once while another refresh runs.
    QCoro::Task<bool> refresh();

    const std::vector<ProviderStatus>& providers() const { return m_providers; }
    const std::optional<Path>& path() const { return m_path; }
    Date providersAt() const { return m_providersAt; }
    Date pathAt() const { return m_pathAt; }
    bool running() const { return m_running; }

private:
    friend struct OverviewProbesRefresh;

    LoopClock& m_clock;
    std::shared_ptr<const OverviewProbeTargets> m_targets;
    // A thread of its own: a refresh hands its probes over without starting one.
    LoopWorkerThread m_worker { "tv-probes" };
    std::stop_source m_stop;
    std::vector<ProviderStatus> m_providers;
    std::optional<Path> m_path;
    // Stamped when a probe starts, so one that fails is not repeated before its interval.
    Date m_providersAt { Seconds(-1e12) };
    Date m_pathAt { Seconds(-1e12) };
    bool m_running = false;
};

} // namespace tallyvane
