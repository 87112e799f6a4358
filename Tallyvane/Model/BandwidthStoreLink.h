#pragma once

namespace tallyvane {

// What the central model asks of the bandwidth store, which is built above it: the store follows
// the model's collection switch, its clearing of the traffic history and its reconcile passes.
class BandwidthStoreLink {
public:
    virtual void resume() = 0;
    virtual void suspend() = 0;
    virtual void clearUsageHistory() = 0;
    // Starts the store's background loops that are not running (nothing while it is suspended).
    virtual void startTasks() = 0;

protected:
    ~BandwidthStoreLink() = default;
};

} // namespace tallyvane
