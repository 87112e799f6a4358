#pragma once

#include <functional>
#include <stop_token>

#include <QObject>

#include "MeterCore/Generation.h"
#include "ModelsCore/ProviderStatus.h"
#include "Tallyvane/Model/LoopTask.h"

namespace tallyvane {

class LoopClock;
class LoopWorkers;

// Polls the providers' public status pages every 300 s while it may (models collection and
// incident warnings on) and publishes the last snapshot read. At most one pass is in flight; a
// suspension drops every pass started before it, even one that ends after a resume. Suspending,
// stopping and switching warnings off leave the last snapshot in place. Main thread only.
class ProviderStatusPoller : public QObject {
    Q_OBJECT
public:
    static constexpr double kIntervalSeconds = 300;

    struct Services {
        LoopClock& clock;
        LoopWorkers& workers;
        // Whether a pass may run and its result be applied, asked before and after each pass.
        std::function<bool()> allowed;
        // Reads all pages on a worker thread; never throws, honours the stop.
        std::function<ProviderStatusSnapshot(std::stop_token)> fetch;
    };

    explicit ProviderStatusPoller(Services services, QObject* parent = nullptr);
    ~ProviderStatusPoller() override;

    // Starts the polling loop; its first pass runs at once.
    void start();
    // Ends the loop and suspends.
    void stop();
    // One pass, unless suspended, not allowed, or a pass is running.
    void refreshProviderStatuses();
    // Drops the pass in flight and every later result until resume.
    void suspendStatusUpdates();
    // Lifts a suspension and refreshes.
    void resumeStatusUpdates();

    const ProviderStatusSnapshot& statuses() const { return m_statuses; }
    bool passRunning() const { return m_statusRequest.held(); }
    bool statusSuspended() const { return m_statusSuspended; }

signals:
    // After statuses() holds a new snapshot.
    void changed();

private:
    void apply(Generation taken, ProviderStatusSnapshot snapshot);
    void passEnded(Generation taken);

    Services m_services;
    ProviderStatusSnapshot m_statuses;
    LoopTask m_statusTask;
    LoopTask m_statusRequest;
    bool m_statusSuspended = false;
    Generation m_statusGeneration;

    friend struct ProviderStatusPasses;
};

} // namespace tallyvane
