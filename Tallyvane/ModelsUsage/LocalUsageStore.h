#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include <QObject>

#include "ModelsCore/LocalUsageHourIndex.h"
#include "ModelsCore/LocalUsageLedger.h"
#include "Tallyvane/Model/CoalescingWriter.h"
#include "Tallyvane/Model/LoopTask.h"

namespace tallyvane {

class DefaultsStore;
class LoopClock;
class LoopWorkers;
class SleepNotifier;

// Read-only access to the usage logs of Codex and Claude Code in folders the user granted, and the
// ledger of each tool. A grant is the folder's absolute path under "localUsage.<tool>.bookmark";
// each ledger is kept in "cache/local-usage-<tool>.json", loaded on a worker at creation. Folders
// are scanned 20 s after creation and every 900 s on a worker at low priority, the first scan of a
// grant on the idle cores; a scan asked for while the tool's cache loads follows the load. The
// worker that loads or scans a ledger also builds its hour index, so the main thread publishes
// both by moving them in. A scan hands its ledger to the store's ordered writer, builds the index
// while it is written and ends once it is on disk; the sleep signal waits for that writer.
// "Stop Reading" removes access and the derived totals: a scan still running when the grant goes
// neither publishes nor writes its ledger, and a cache file is loaded only while its grant resolves.
// A cache is deleted only by Stop Reading, a new grant, or a grant whose path no longer holds the
// logs the cache counted (read anew, so that no line counts twice); never because no grant was
// found at start (the preferences may have been set aside). Main thread only.
class LocalUsageStore : public QObject {
    Q_OBJECT
public:
    static constexpr double kFirstScanDelaySeconds = 20;
    static constexpr double kScanIntervalSeconds = 900;
    static constexpr std::size_t kMaxCacheBytes = 64'000'000;

    // Returns the logs and folders it could not read (LocalUsageScanner::scan).
    using ScanFunction
        = std::function<std::vector<std::string>(LocalUsageTool tool, const std::filesystem::path& folder,
            LocalUsageLedger& ledger, Date now, unsigned threads, std::stop_token stop)>;
    using IndexFunction = std::function<std::shared_ptr<const LocalUsageHourIndex>(const LocalUsageLedger&)>;

    struct Services {
        DefaultsStore& defaults;
        LoopClock& clock;
        LoopWorkers& workers;
        // The user's home folder: never granted, nor any folder above it; shown as "~".
        std::filesystem::path home;
        // The scanner; tests hold it at will.
        ScanFunction scan;
        // Threads of a scan that starts from an empty ledger.
        std::function<unsigned()> coldScanThreads;
        // Builds the hour index of a ledger with buckets, on the worker that produced the ledger.
        IndexFunction buildIndex = &LocalUsageStore::makeIndex;
        // Before the machine sleeps, every ledger write asked for so far is on disk.
        SleepNotifier* sleep = nullptr;
    };

    // Restores each tool's grant and, while it resolves, starts loading its cached ledger; starts
    // the scan timer.
    explicit LocalUsageStore(Services services, QObject* parent = nullptr);
    ~LocalUsageStore() override;

    // The real scanner at low priority, on the idle cores for a cold scan.
    static Services standardServices(
        DefaultsStore& defaults, LoopClock& clock, LoopWorkers& workers, SleepNotifier* sleep = nullptr);

    const std::map<LocalUsageTool, std::shared_ptr<const LocalUsageLedger>>& ledgers() const { return m_ledgers; }
    const std::map<LocalUsageTool, std::string>& folders() const { return m_folders; }
    const std::set<LocalUsageTool>& scanning() const { return m_scanning; }
    // Tools whose cached ledger is still being loaded.
    const std::set<LocalUsageTool>& loading() const { return m_loading; }
    const std::map<LocalUsageTool, std::string>& messages() const { return m_messages; }
    // The logs and folders the tool's last scan could not read (skipped, the rest counted).
    const std::vector<std::string>& unreadable(LocalUsageTool tool) const;
    // The user's real home folder: dialogs start below it, views write it as "~".
    const std::filesystem::path& homeDirectory() const { return m_services.home; }

    // Scans every granted tool without a ledger or whose last scan is at least `maxAgeSeconds` old.
    void refresh(double maxAgeSeconds = 0);
    // Starts one scan of the tool's granted folder unless one runs or the grant does not resolve;
    // during the load of the tool's cache, once the load ended.
    void scan(LocalUsageTool tool);
    bool hasFolder(LocalUsageTool tool) const { return m_folders.contains(tool); }
    // The tool's ledger when it has at least one bucket.
    const LocalUsageLedger* ledger(LocalUsageTool tool) const;
    // The hour index of that ledger, built once each time the ledger changes and never changed;
    // what the pages and the briefing read. Published together with its ledger.
    std::shared_ptr<const LocalUsageHourIndex> hourIndex(LocalUsageTool tool) const;
    // Grants a folder the user chose: refused ones only set the tool's message; an accepted one
    // replaces the grant, drops the former ledger and its cache and is scanned from nothing. The
    // first grant of a tool that had none at the start takes up the cache kept for it instead,
    // when the logs it counted lie in that folder, and scans on from it.
    void grantFolder(LocalUsageTool tool, const std::filesystem::path& folder);
    // The window's folder dialog for the tool's log folder; none when the user cancels.
    using FolderQuestion = std::function<std::optional<std::filesystem::path>()>;
    // Asks for the tool's log folder and grants the answer; a cancel changes nothing.
    void chooseFolder(LocalUsageTool tool, const FolderQuestion& ask);
    // Removes the grant, the ledger, the message and the cache file; a running scan is dropped.
    void stopReading(LocalUsageTool tool);

    static std::shared_ptr<const LocalUsageHourIndex> makeIndex(const LocalUsageLedger& ledger);
    static std::filesystem::path cacheURL(LocalUsageTool tool);
    static std::string grantKey(LocalUsageTool tool);
    // Waits until every ledger write and cache deletion asked for so far is done (sleep, tests).
    void flushWrites() { m_writer->flush(); }

signals:
    // After ledgers, folders, scanning, messages or the unreadable logs changed.
    void changed();
    // Once a run for each log or folder a scan could not read, named below the granted folder.
    void unreadableLog(LocalUsageTool tool, const std::string& path);
    // The tool's ledger and its cache file were dropped, and why: "grantChanged" (another folder
    // was granted, whose logs are counted afresh), "readingStopped", or "countedElsewhere" (the
    // cache found at the start counted logs outside the granted folder).
    void ledgerDropped(LocalUsageTool tool, const std::string& reason);

private:
    // Guards a tool's cache file: a scan's write runs only while the generation it started with
    // holds, under the lock that a deletion takes too. A deletion leaves a file that a scan of its
    // own generation or a later one wrote: a write replacing an earlier one on the writer takes
    // that one's place, which may be before the deletion.
    struct CacheGate {
        std::mutex mutex;
        std::atomic<std::uint64_t> generation = 0;
        std::uint64_t written = 0; // the generation of the last write, under the mutex
    };

    // A ledger and, when it has buckets, its hour index, as a worker hands them over.
    struct Published {
        LocalUsageLedger ledger;
        std::shared_ptr<const LocalUsageHourIndex> index;
        std::vector<std::string> unreadable; // a scan's
    };

    std::optional<std::filesystem::path> resolveBookmark(LocalUsageTool tool) const;
    // Loads the tool's cache when the logs it counted lie in the granted `folder`.
    void startLoad(LocalUsageTool tool, const std::filesystem::path& folder);
    // Ends the tool's load or scan and everything it would still write, and deletes the cache file.
    void dropDerived(LocalUsageTool tool, const std::string& reason);
    void loadEnded(LocalUsageTool tool, std::optional<Published> cached);
    void scanEnded(LocalUsageTool tool, std::optional<Published> scanned);
    // Keeps the scan's unreadable logs and names each new one once.
    void noteUnreadable(LocalUsageTool tool, std::vector<std::string> paths);
    void publish(LocalUsageTool tool, Published&& published);

    Services m_services;
    // Shared and never changed: a scan takes its starting ledger without copying it here.
    std::map<LocalUsageTool, std::shared_ptr<const LocalUsageLedger>> m_ledgers;
    std::map<LocalUsageTool, std::shared_ptr<const LocalUsageHourIndex>> m_indexes;
    std::map<LocalUsageTool, std::string> m_folders;
    std::set<LocalUsageTool> m_scanning;
    std::set<LocalUsageTool> m_loading;
    std::set<LocalUsageTool> m_scanAfterLoad;
    // Tools without a grant since the start: a first grant takes their kept cache up again.
    std::set<LocalUsageTool> m_adoptable;
    std::map<LocalUsageTool, std::string> m_messages;
    std::map<LocalUsageTool, std::vector<std::string>> m_unreadable;
    std::set<std::string> m_named; // the unreadable logs already said this run
    std::map<LocalUsageTool, std::shared_ptr<CacheGate>> m_gates;
    std::map<LocalUsageTool, LoopTask> m_scans;
    LoopTask m_timer;
    // Writes and deletes the cache files in the order they were asked for. Shared with the scans'
    // workers, which hand it their ledger and wait for the write: a scan may outlive the store.
    std::shared_ptr<CoalescingWriter> m_writer = std::make_shared<CoalescingWriter>("tv-local-usage");

    friend struct LocalUsageScans;
};

} // namespace tallyvane
