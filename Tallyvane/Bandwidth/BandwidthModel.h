#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QFuture>
#include <QObject>
#include <QPointer>

#include "BandwidthCore/ActivityBucket.h"
#include "BandwidthCore/AppBandwidth.h"
#include "BandwidthCore/BandwidthEvent.h"
#include "BandwidthCore/BandwidthRatePoint.h"
#include "BandwidthCore/BandwidthUISettings.h"
#include "BandwidthCore/ConnectivityCheck.h"
#include "BandwidthCore/NetworkIdentity.h"
#include "BandwidthCore/ProcessOrigin.h"
#include "BandwidthCore/ProcessTraffic.h"
#include "BandwidthCore/SpeedTestResult.h"
#include "BandwidthCore/SpeedTestRunner.h"
#include "BandwidthCore/TrafficArchive.h"
#include "MeterCore/BoundedHTTP.h"
#include "MeterCore/Clock.h"
#include "Tallyvane/Bandwidth/ActivityBuckets.h"
#include "Tallyvane/Bandwidth/AppDayTotals.h"
#include "Tallyvane/Model/BandwidthStoreLink.h"
#include "Tallyvane/Model/CoalescingWriter.h"
#include "Tallyvane/Model/LoopGuard.h"
#include "Tallyvane/Model/LoopTask.h"

namespace tallyvane {

class AppModel;
class DesktopNotifications;
class SleepNotifier;

// What the store is built on besides the central model; all of it outlives the store.
struct BandwidthModelServices {
    const Clock& clock = Clock::system();
    // The active connections; none gives an empty list.
    std::function<std::vector<NetworkIdentity::Connection>()> readConnections = {};
    // Sleep and wake are logged as events; none where the system tells nothing.
    SleepNotifier* sleep = nullptr;
    // The client of the connectivity check and the public identity; none: one with the check's
    // 5 s time-outs.
    std::shared_ptr<BoundedHTTP> http = {};
    // Each finished connectivity check (success, milliseconds), for the system monitor's history.
    std::function<void(bool success, double milliseconds)> recordInternetCheck = {};
    // Where "Internet is back" goes; none shows nothing.
    DesktopNotifications* notifications = nullptr;
    // The speed-test tool and its time limit.
    SpeedTestRunner::Options speedTest = {};
};

// The bandwidth meter's store: per-application accounting over the central model's per-process
// rows, the long-term traffic archive, the network event log, and their four cache files. Main
// thread only; the cache files are read and decoded on one of the model's workers, and encoded
// and written on one ordered writer from copies.
class BandwidthModel : public QObject, public BandwidthStoreLink {
    Q_OBJECT
public:
    static constexpr const char* kInternetBackTitle = "Internet is back";
    static constexpr const char* kInternetBackBody = "Trafficor can reach the internet again.";
    static constexpr double kPauseAfterSuccess = 60;
    static constexpr double kPauseAfterFailure = 120;
    static constexpr double kIdentityAge = 900;
    static constexpr double kAutomaticTick = 60;

    static constexpr double kSaveEverySeconds = 300;
    static constexpr std::size_t kMaxSpeedTests = 100;
    static constexpr std::size_t kMaxEvents = 2'000;
    static constexpr double kEventSeconds = 2'592'000;
    static constexpr std::size_t kMaxCacheFileBytes = 64'000'000;

    // Starts loading the four caches on one of the model's workers, follows the model's samples
    // and rows and saves all caches once the load is in. Until then the store holds only what it
    // recorded since, and every save waits: an early one would replace the files with that.
    BandwidthModel(AppModel& model, BandwidthModelServices services = {}, QObject* parent = nullptr);
    ~BandwidthModel() override;

    // Each row with the place its own process ran in (AppBandwidth::place).
    const std::vector<AppBandwidth>& apps() const { return m_apps; }
    const std::vector<ActivityBucket>& buckets() const { return m_buckets.list(); }
    // Whether buckets() is known to be in time order, so a period is a binary search away.
    bool bucketsInTimeOrder() const { return m_buckets.sorted(); }
    const ActivityBuckets& activityBuckets() const { return m_buckets; }
    const std::vector<SpeedTestResult>& speedTests() const { return m_speedTests; }
    const TrafficArchive& archive() const { return m_archive; }
    const std::vector<BandwidthEvent>& events() const { return m_events; }
    const std::optional<bool>& internetAvailable() const { return m_internetAvailable; }
    const std::vector<NetworkIdentity::Connection>& networkConnections() const { return m_connections; }
    bool suspended() const { return m_suspended; }
    Date savedAt() const { return m_savedAt; }
    bool isRunningSpeedTest() const { return m_runningSpeedTest; }
    const std::optional<std::string>& speedTestMessage() const { return m_speedTestMessage; }
    const std::string& publicAddress() const { return m_publicAddress; }
    const std::string& publicLocation() const { return m_publicLocation; }
    bool identityTaskHeld() const { return m_identityTask.held(); }
    bool automaticTaskHeld() const { return m_automaticTask.held(); }

    // Readings for the views, computed on each read.
    double currentDownloadRate() const { return currentRate(true); }
    double currentUploadRate() const { return currentRate(false); }
    std::optional<Date> latestSampleDate() const;
    // `internetAvailable` when known, else whether any connection is active.
    bool internetLooksUp() const;
    // Bytes move in the shown rates: the machine has a link, whatever the connection list says.
    bool trafficFlows() const { return currentDownloadRate() + currentUploadRate() > 0; }
    // "Collection paused", "Internet down" after a failed internet check (local traffic may still
    // flow), or "Internet online".
    std::string statusText() const;
    const std::string& processMessage() const;
    std::vector<BandwidthRatePoint> ratePoints() const;
    // Received and sent bytes of the archive's minutes that start in the last 24 hours (and the
    // minute under way): the span the overview's 24-hour chart shows. One pass gives both.
    struct DayTotals {
        std::int64_t downloaded = 0;
        std::int64_t uploaded = 0;
        bool operator==(const DayTotals&) const = default;
    };
    DayTotals last24HourTotals() const;
    // Each of the two on its own, for a view that shows one.
    std::int64_t downloadedLast24Hours() const { return last24HourTotals().downloaded; }
    std::int64_t uploadedLast24Hours() const { return last24HourTotals().uploaded; }
    // The recent (30 days) result with the highest download + upload; the newer on a tie.
    std::optional<SpeedTestResult> bestSpeedTest() const;
    // Means over the 10 newest results (download, upload), Mb/s.
    std::optional<std::pair<double, double>> averageSpeed() const;

    // The stored record with the shown defaults for never-stored layout, font size and arrows,
    // the central settings' units and the live launch-at-login state.
    BandwidthUISettings settings() const;
    // A rate as the dropdown writes it: "2.00 MB/s", "16.0 Mbps".
    std::string rateText(double bytesPerSecond) const;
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

    // Re-lists the connections, takes an interface sample now and restarts the connectivity loop.
    void refresh();
    // Starts a speed test unless one runs, collection is off or the store is suspended.
    void runSpeedTest() { startSpeedTest(false); }
    // Starts the connectivity and the automatic speed-test loops that are not held, while
    // collection is on and the store runs.
    void startTasks() override;
    void restartIdentityTask();
    void clearSpeedTests();
    // The central model clears its history, which clears the store's usage history too.
    void clearTrafficHistory();

    void resume() override;
    void suspend() override;
    void stop() { suspend(); }
    void clearUsageHistory() override;
    // Compacts and hands copies of all four collections to the writer.
    void save();
    // Waits until every write asked for so far is on disk (tests, the end of the program).
    void flushWrites() { m_writer.flush(); }
    // Whether the caches' load is in (or there was nothing to load).
    bool loaded() const { return m_loaded; }
    // Waits for the caches' load and takes it in now, with any save it held back (before sleep,
    // at the end, tests); the load's own delivery at a later turn of the event loop does nothing.
    void finishLoading();

    static constexpr const char* kBucketsFile = "app-ui-history.json";
    static constexpr const char* kSpeedTestsFile = "speed-ui-history.json";
    static constexpr const char* kArchiveFile = "aggregate-ui-history.json";
    static constexpr const char* kEventsFile = "network-events.json";
    // What every view of the stored history says in place of its figures until the load is in: a
    // large history takes seconds, and an empty view would read as no traffic.
    static constexpr const char* kLoadingHistory = "Loading history\u2026";
    // The public address and location until the first lookup ends.
    static constexpr const char* kChecking = "Checking";

    // For the loops, on the main thread.
    AppModel& model() const { return m_model; }
    const std::shared_ptr<BoundedHTTP>& http() const { return m_http; }
    std::vector<NetworkIdentity::Connection> readConnections() const;
    void recordInternetCheck(const ConnectivityCheck::Outcome& outcome);
    void setPublicIdentity(const NetworkIdentity::PublicNetworkInfo& identity);
    // A failed check: no lookup can succeed, so an identity still being checked reads "Unavailable"
    // rather than waiting for a network that may not come back this session.
    void publicIdentityUnreachable();
    // Shows "Internet is back" when the desktop's notification server answers; finished once the
    // server took it, refused it, or is not there.
    QFuture<void> announceInternetBack();
    // The automatic loop's tick: a test when automatic tests are on, the internet looks up and the
    // interval passed since the newest result or the last failed automatic attempt.
    void automaticTick();
    // The speed test's end: `error` empty for a success; `cancelled` when suspend stopped it.
    void finishSpeedTest(std::optional<SpeedTestResult> result, std::string error, bool cancelled);

signals:
    void changed();

private:
    void startSpeedTest(bool automatic);
    struct LoadedCaches;
    struct LoadSlot;
    static QCoro::Task<> awaitLoad(LoopGuard<BandwidthModel> guard, std::shared_ptr<LoadSlot> slot);
    void startLoading();
    void takeLoaded(std::optional<LoadedCaches> caches);
    void trafficStep();
    void saveUnderRule(Date now);
    // Drops the hourly activity and traffic older than the retention; the first step of a save.
    void compactBuckets();
    std::vector<AppBandwidth> periodRows(Date since) const;
    void placeRows(std::vector<AppBandwidth>& rows) const;
    template <class T> void write(const char* name, T copy);

    AppModel& m_model;
    BandwidthModelServices m_services;
    std::vector<AppBandwidth> m_apps;
    // Where each process that moved traffic within the retention ran, by its row id ("812:curl"),
    // with when it last moved some; nothing known for a process not seen since the start.
    struct SeenPlace {
        ProcessPlace place;
        Date seen;
    };
    std::unordered_map<std::string, SeenPlace> m_places;
    std::vector<SpeedTestResult> m_speedTests;
    TrafficArchive m_archive;
    std::vector<BandwidthEvent> m_events;
    ActivityBuckets m_buckets;
    // The last day's sums each pass of the sampler looks up.
    AppDayTotals m_dayTotals;
    Date m_savedAt;
    // The load under way: set from construction until the caches are taken in.
    std::shared_ptr<LoadSlot> m_load;
    bool m_loaded = false;
    // A save came while loading (done once loaded); the load failed, so the files stay as they are.
    bool m_saveHeld = false;
    bool m_keepFiles = false;
    // What the user cleared while loading stays cleared; the samples since the start are replayed
    // into the loaded archive.
    bool m_usageClearedWhileLoading = false;
    bool m_speedTestsClearedWhileLoading = false;
    std::vector<TrafficSample> m_samplesWhileLoading;
    LoopTask m_loadTask;
    bool m_suspended = false;
    std::optional<bool> m_internetAvailable;
    std::vector<NetworkIdentity::Connection> m_connections;
    std::optional<std::filesystem::path> m_folder;
    std::shared_ptr<BoundedHTTP> m_http;
    bool m_runningSpeedTest = false;
    bool m_automaticSpeedTest = false;
    std::optional<Date> m_automaticFailedAt;
    std::optional<std::string> m_speedTestMessage;
    std::string m_publicAddress = kChecking;
    std::string m_publicLocation = kChecking;
    LoopTask m_identityTask;
    LoopTask m_automaticTask;
    LoopTask m_speedTask;
    // Its destructor writes what is still waiting; the jobs hold copies, never the store.
    CoalescingWriter m_writer { "tv-rates-save" };
};

} // namespace tallyvane
