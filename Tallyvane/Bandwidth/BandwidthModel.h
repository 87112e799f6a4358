#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QObject>

#include "BandwidthCore/ActivityBucket.h"
#include "BandwidthCore/AppBandwidth.h"
#include "BandwidthCore/BandwidthEvent.h"
#include "BandwidthCore/BandwidthUISettings.h"
#include "BandwidthCore/NetworkIdentity.h"
#include "BandwidthCore/ProcessTraffic.h"
#include "BandwidthCore/SpeedTestResult.h"
#include "BandwidthCore/TrafficArchive.h"
#include "MeterCore/Clock.h"
#include "Tallyvane/Model/CoalescingWriter.h"

namespace tallyvane {

class AppModel;
class SleepNotifier;

// What the store is built on besides the central model; all of it outlives the store.
struct BandwidthModelServices {
    const Clock& clock = Clock::system();
    // The active connections; none gives an empty list.
    std::function<std::vector<NetworkIdentity::Connection>()> readConnections = {};
    // Sleep and wake are logged as events; none where the system tells nothing.
    SleepNotifier* sleep = nullptr;
};

// The bandwidth meter's store: per-application accounting over the central model's per-process
// rows, the long-term traffic archive, the network event log, and their four cache files. Main
// thread only; cache files are encoded and written on one ordered worker from copies.
class BandwidthModel : public QObject {
    Q_OBJECT
public:
    static constexpr double kSaveEverySeconds = 300;
    static constexpr std::size_t kMaxSpeedTests = 100;
    static constexpr std::size_t kMaxEvents = 2'000;
    static constexpr double kEventSeconds = 2'592'000;
    static constexpr std::size_t kMaxCacheFileBytes = 64'000'000;

    // Loads the four caches (the archive seeded from the model's history when its file cannot be
    // read), follows the model's samples and rows and saves all caches once.
    BandwidthModel(AppModel& model, BandwidthModelServices services = {}, QObject* parent = nullptr);
    ~BandwidthModel() override;

    const std::vector<AppBandwidth>& apps() const { return m_apps; }
    const std::vector<ActivityBucket>& buckets() const { return m_buckets; }
    const std::vector<SpeedTestResult>& speedTests() const { return m_speedTests; }
    const TrafficArchive& archive() const { return m_archive; }
    const std::vector<BandwidthEvent>& events() const { return m_events; }
    const std::optional<bool>& internetAvailable() const { return m_internetAvailable; }
    const std::vector<NetworkIdentity::Connection>& networkConnections() const { return m_connections; }
    bool suspended() const { return m_suspended; }
    Date savedAt() const { return m_savedAt; }

    // The stored record with the shown defaults for never-stored layout, font size and arrows,
    // the central settings' units and the live launch-at-login state.
    BandwidthUISettings settings() const;
    // Stores the record and mirrors its units into the central settings.
    void setSettings(const BandwidthUISettings& settings);

    // The per-application accounting of one published list of per-process rows.
    void updateApps(const std::vector<ProcessTraffic>& rows);
    // One row per bucket key with the bytes of the buckets from `since` on; no defined order.
    std::vector<AppBandwidth> appActivity(Date since) const;
    // The shown rate, bytes per second: the mean of the recent samples within the smoothing window.
    double currentRate(bool download) const;

    void recordEvent(std::string kind, std::string detail);
    void setNetworkConnections(std::vector<NetworkIdentity::Connection> connections);
    void setInternetAvailable(std::optional<bool> available);

    void resume();
    void suspend();
    void stop() { suspend(); }
    void clearUsageHistory();
    // Compacts and hands copies of all four collections to the writer.
    void save();
    // Waits until every write asked for so far is on disk (tests, the end of the program).
    void flushWrites() { m_writer.flush(); }

    static constexpr const char* kBucketsFile = "app-ui-history.json";
    static constexpr const char* kSpeedTestsFile = "speed-ui-history.json";
    static constexpr const char* kArchiveFile = "aggregate-ui-history.json";
    static constexpr const char* kEventsFile = "network-events.json";

signals:
    void changed();

private:
    void loadCaches();
    void trafficStep();
    void saveUnderRule(Date now);
    std::vector<AppBandwidth> periodRows(Date since) const;
    template <class T> void write(const char* name, T copy);

    AppModel& m_model;
    BandwidthModelServices m_services;
    std::vector<AppBandwidth> m_apps;
    std::vector<SpeedTestResult> m_speedTests;
    TrafficArchive m_archive;
    std::vector<BandwidthEvent> m_events;
    std::vector<ActivityBucket> m_buckets;
    Date m_savedAt;
    bool m_suspended = false;
    std::optional<bool> m_internetAvailable;
    std::vector<NetworkIdentity::Connection> m_connections;
    std::optional<std::filesystem::path> m_folder;
    // Its destructor writes what is still waiting; the jobs hold copies, never the store.
    CoalescingWriter m_writer;
};

} // namespace tallyvane
