#include "Tallyvane/ModelsUsage/LocalUsageStore.h"

#include <algorithm>
#include <system_error>

#include "MeterCore/AppFiles.h"
#include "MeterCore/Clock.h"
#include "MeterCore/JsonGuard.h"
#include "MeterCore/MeterError.h"
#include "MeterCore/StoredFile.h"
#include "ModelsCore/LocalUsageScanner.h"
#include "ModelsCore/UserFolders.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Platform/Qt/SleepNotifier.h"
#include "Tallyvane/Model/LoopClock.h"
#include "Tallyvane/Model/LoopGuard.h"
#include "Tallyvane/Model/LoopWorkers.h"
#include "Tallyvane/ModelsUsage/LocalUsageFolderRules.h"
#include "Tallyvane/ModelsUsage/LowPriorityWork.h"

namespace tallyvane {

// The timer and the scans; they reach the store only through their guards.
struct LocalUsageScans {
    static QCoro::Task<> timer(LoopGuard<LocalUsageStore> guard)
    {
        LocalUsageStore* store = guard.live();
        if (!store)
            co_return;
        bool elapsed
            = co_await store->m_services.clock.sleep(Seconds(LocalUsageStore::kFirstScanDelaySeconds), guard.stop());
        while (elapsed) {
            if (!(store = guard.live()))
                co_return;
            store->refresh(0);
            elapsed
                = co_await store->m_services.clock.sleep(Seconds(LocalUsageStore::kScanIntervalSeconds), guard.stop());
        }
    }

    // What a worker hands over: the ledger with the index built beside it.
    static LocalUsageStore::Published published(
        LocalUsageLedger ledger, const LocalUsageStore::IndexFunction& buildIndex)
    {
        auto index = ledger.isEmpty() ? nullptr : buildIndex(ledger);
        return { std::move(ledger), std::move(index), {} };
    }

    // A guard that fails once the tool's derived data is dropped, as the gate's generation moves.
    static LoopGuard<LocalUsageStore> gatedGuard(
        std::stop_token stop, LocalUsageStore* store, const std::shared_ptr<LocalUsageStore::CacheGate>& gate)
    {
        return LoopGuard<LocalUsageStore>(std::move(stop), store, Generation { gate->generation },
            [gate](const LocalUsageStore&) { return Generation { gate->generation }; });
    }

    // Whether every log the ledger counted lies below `folder`.
    static bool countedBelow(const LocalUsageLedger& ledger, const std::filesystem::path& folder)
    {
        const std::string prefix = (folder / "").string();
        return std::ranges::all_of(ledger.files, [&](const auto& file) { return file.first.starts_with(prefix); });
    }

    // `folder`: the granted folder. A cache of logs elsewhere is deleted (no scan or write of the
    // tool ran this session): its cursors name other paths, so scanning on from it would count the
    // same lines again wherever the folder is now reached under another path (moved, or granted
    // through a link).
    static QCoro::Task<> load(LoopGuard<LocalUsageStore> guard, LocalUsageTool tool, std::filesystem::path folder)
    {
        LocalUsageStore* store = guard.live();
        if (!store)
            co_return;
        // A cache that does not decode or holds another tool's ledger is set aside; the next scan
        // writes a new one.
        // Read back once the worker is done with it.
        auto countedElsewhere = std::make_shared<bool>(false);
        auto work = [tool, folder, file = LocalUsageStore::cacheURL(tool), buildIndex = store->m_services.buildIndex,
                        countedElsewhere](std::stop_token) -> std::optional<LocalUsageStore::Published> {
            const Date now = Clock::system().now();
            const auto document = StoredFile::loadJson(file, LocalUsageStore::kMaxCacheBytes, now);
            if (!document)
                return std::nullopt;
            std::optional<LocalUsageLedger> ledger;
            try {
                ledger = ledgerFromJson(*document);
            } catch (const std::exception&) {
            }
            if (!ledger || ledger->tool != tool) {
                StoredFile::setAsideUndecodable(file, now);
                return std::nullopt;
            }
            if (!countedBelow(*ledger, folder)) {
                std::error_code ignored;
                std::filesystem::remove(file, ignored);
                *countedElsewhere = true;
                return std::nullopt;
            }
            return published(std::move(*ledger), buildIndex);
        };
        auto result = co_await store->m_services.workers.run(guard.stop(), work);
        if (!(store = guard.live()))
            co_return;
        if (*countedElsewhere)
            emit store->ledgerDropped(tool, "countedElsewhere");
        store->loadEnded(tool, result.ok() ? std::move(result.value()) : std::nullopt);
    }

    struct Request {
        LocalUsageTool tool;
        std::filesystem::path folder;
        // The published ledger the scan starts from (none: an empty one), copied on the worker.
        std::shared_ptr<const LocalUsageLedger> base;
        Date now;
        unsigned threads;
        std::shared_ptr<LocalUsageStore::CacheGate> gate;
        std::uint64_t generation;
    };

    static QCoro::Task<> scan(LoopGuard<LocalUsageStore> guard, Request request)
    {
        LocalUsageStore* store = guard.live();
        if (!store)
            co_return;
        const auto tool = request.tool;
        // Owns its copy of the ledger and a share of the writer; the cache is written on the writer,
        // in order with the deletions, and only while the grant it scanned holds.
        auto work = [scanFolder = store->m_services.scan, buildIndex = store->m_services.buildIndex,
                        writer = store->m_writer, shared = std::make_shared<Request>(std::move(request))](
                        std::stop_token stop) -> LocalUsageStore::Published {
            Request& job = *shared;
            LocalUsageLedger ledger = job.base ? *job.base : LocalUsageLedger(job.tool);
            job.base.reset();
            std::vector<std::string> unreadable;
            LowPriorityWork::run(
                [&] { unreadable = scanFolder(job.tool, job.folder, ledger, job.now, job.threads, stop); });
            if (job.gate->generation != job.generation)
                throw Cancelled();
            writer->submit("ledger-" + std::string(rawValue(job.tool)),
                [document = std::make_shared<const nlohmann::json>(ledger), gate = job.gate,
                    generation = job.generation, tool = job.tool] {
                    const auto file = AppFiles::folder("cache") / LocalUsageStore::cacheURL(tool).filename();
                    std::lock_guard lock(gate->mutex);
                    if (gate->generation != generation)
                        return;
                    StoredFile::save(
                        file, LocalUsageStore::kMaxCacheBytes, [&] { return StoredFile::encodeJson(*document); });
                    gate->written = generation;
                });
            auto result = published(std::move(ledger), buildIndex);
            result.unreadable = std::move(unreadable);
            // A failed write keeps the former file; the next scan writes again.
            writer->flush();
            return result;
        };
        auto result = co_await store->m_services.workers.run(guard.stop(), work);
        if (!(store = guard.live()))
            co_return;
        store->scanEnded(tool, result.ok() ? std::optional(std::move(result.value())) : std::nullopt);
    }
};

LocalUsageStore::LocalUsageStore(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    if (m_services.sleep)
        // Inside the emission: the sleep waits until the ledgers handed to the writer are on disk.
        connect(m_services.sleep, &SleepNotifier::willSleep, this, [this] { flushWrites(); });
    for (const auto tool : kLocalUsageTools) {
        m_gates[tool] = std::make_shared<CacheGate>();
        // A cache without a grant stays: preferences that could not be read were set aside, which
        // revokes nothing. Only Stop Reading deletes it.
        if (const auto folder = resolveBookmark(tool)) {
            m_folders[tool] = folder->string();
            startLoad(tool, *folder);
        } else {
            m_adoptable.insert(tool);
        }
    }
    m_timer.start(
        [this](std::stop_token stop) { return LocalUsageScans::timer(LoopGuard<LocalUsageStore>(stop, this)); });
}

LocalUsageStore::~LocalUsageStore() = default;

LocalUsageStore::Services LocalUsageStore::standardServices(
    DefaultsStore& defaults, LoopClock& clock, LoopWorkers& workers, SleepNotifier* sleep)
{
    return { defaults, clock, workers, UserFolders::home(),
        [](LocalUsageTool tool, const std::filesystem::path& folder, LocalUsageLedger& ledger, Date now,
            unsigned threads, std::stop_token stop) {
            return LocalUsageScanner::scan(tool, folder, ledger, now, threads, std::move(stop));
        },
        &LowPriorityWork::idleCores, &LocalUsageStore::makeIndex, sleep };
}

std::shared_ptr<const LocalUsageHourIndex> LocalUsageStore::makeIndex(const LocalUsageLedger& ledger)
{
    return std::make_shared<const LocalUsageHourIndex>(ledger);
}

std::filesystem::path LocalUsageStore::cacheURL(LocalUsageTool tool)
{
    return AppFiles::baseURL() / "cache" / ("local-usage-" + std::string(rawValue(tool)) + ".json");
}

std::string LocalUsageStore::grantKey(LocalUsageTool tool)
{
    return "localUsage." + std::string(rawValue(tool)) + ".bookmark";
}

std::optional<std::filesystem::path> LocalUsageStore::resolveBookmark(LocalUsageTool tool) const
{
    const auto stored = m_services.defaults.text(grantKey(tool));
    if (!stored || !LocalUsageFolderRules::resolves(*stored, m_services.home))
        return std::nullopt;
    return std::filesystem::path(*stored);
}

void LocalUsageStore::startLoad(LocalUsageTool tool, const std::filesystem::path& folder)
{
    m_loading.insert(tool);
    m_scans[tool].start([this, gate = m_gates[tool], tool, folder](std::stop_token stop) {
        return LocalUsageScans::load(LocalUsageScans::gatedGuard(stop, this, gate), tool, folder);
    });
}

void LocalUsageStore::loadEnded(LocalUsageTool tool, std::optional<Published> cached)
{
    m_loading.erase(tool);
    m_scans[tool].cancel();
    if (cached)
        publish(tool, std::move(*cached));
    if (m_scanAfterLoad.erase(tool))
        scan(tool);
    emit changed();
}

const LocalUsageLedger* LocalUsageStore::ledger(LocalUsageTool tool) const
{
    const auto found = m_ledgers.find(tool);
    return found != m_ledgers.end() && !found->second->isEmpty() ? found->second.get() : nullptr;
}

std::shared_ptr<const LocalUsageHourIndex> LocalUsageStore::hourIndex(LocalUsageTool tool) const
{
    const auto found = m_indexes.find(tool);
    return found == m_indexes.end() ? nullptr : found->second;
}

void LocalUsageStore::publish(LocalUsageTool tool, Published&& published)
{
    // Swaps, so `published` ends holding what it replaces.
    auto& ledger = m_ledgers[tool];
    auto replaced = std::exchange(ledger, std::make_shared<const LocalUsageLedger>(std::move(published.ledger)));
    auto& index = m_indexes[tool];
    std::swap(index, published.index);
    if (!index)
        m_indexes.erase(tool);
    // The replaced ledger (and the index, unless a page still holds it) is tens of thousands of
    // buckets to free: the writer's thread frees it, as it frees the copies it no longer needs.
    m_writer->submit("release-" + std::string(rawValue(tool)),
        [replaced = std::move(replaced), rest = std::make_shared<Published>(std::move(published))] {});
}

void LocalUsageStore::refresh(double maxAgeSeconds)
{
    const Date now = m_services.clock.now();
    for (const auto tool : kLocalUsageTools) {
        if (!hasFolder(tool))
            continue;
        const auto found = m_ledgers.find(tool);
        if (found == m_ledgers.end() || !found->second->scannedAt
            || now - *found->second->scannedAt >= Seconds(maxAgeSeconds))
            scan(tool);
    }
}

void LocalUsageStore::scan(LocalUsageTool tool)
{
    if (m_scanning.contains(tool))
        return;
    if (m_loading.contains(tool)) {
        m_scanAfterLoad.insert(tool);
        return;
    }
    auto folder = resolveBookmark(tool);
    if (!folder)
        return;
    m_scanning.insert(tool);
    // The scan copies the published ledger on its worker: a ledger of 50,000 buckets takes tens of
    // milliseconds to copy.
    const auto found = m_ledgers.find(tool);
    LocalUsageScans::Request request { tool, std::move(*folder), found != m_ledgers.end() ? found->second : nullptr,
        m_services.clock.now(), 1, m_gates[tool], m_gates[tool]->generation };
    if (!request.base || request.base->files.empty())
        request.threads = std::max(1u, m_services.coldScanThreads());
    m_scans[tool].start([this, request = std::move(request)](std::stop_token stop) mutable {
        const auto gate = request.gate;
        return LocalUsageScans::scan(LocalUsageScans::gatedGuard(stop, this, gate), std::move(request));
    });
    emit changed();
}

void LocalUsageStore::scanEnded(LocalUsageTool tool, std::optional<Published> scanned)
{
    m_scanning.erase(tool);
    m_scans[tool].cancel();
    if (hasFolder(tool)) {
        if (scanned) {
            noteUnreadable(tool, std::move(scanned->unreadable));
            publish(tool, std::move(*scanned));
            m_messages.erase(tool);
        } else {
            m_messages[tool] = "The " + std::string(displayName(tool))
                + " log folder could not be read. Choose it again in Settings ▸ Models.";
        }
    }
    emit changed();
}

const std::vector<std::string>& LocalUsageStore::unreadable(LocalUsageTool tool) const
{
    static const std::vector<std::string> none;
    const auto found = m_unreadable.find(tool);
    return found == m_unreadable.end() ? none : found->second;
}

void LocalUsageStore::noteUnreadable(LocalUsageTool tool, std::vector<std::string> paths)
{
    const auto folder = m_folders.find(tool);
    for (const auto& path : paths) {
        if (!m_named.insert(path).second)
            continue;
        // Below the granted folder, so the journal holds no more of the user's paths than it needs.
        std::string named = path;
        if (folder != m_folders.end() && path.starts_with(folder->second + "/"))
            named = path.substr(folder->second.size() + 1);
        emit unreadableLog(tool, named);
    }
    m_unreadable[tool] = std::move(paths);
}

void LocalUsageStore::dropDerived(LocalUsageTool tool, const std::string& reason)
{
    std::error_code unknown;
    if (m_ledgers.contains(tool) || std::filesystem::exists(cacheURL(tool), unknown))
        emit ledgerDropped(tool, reason);
    auto gate = m_gates[tool];
    const auto generation = ++gate->generation;
    m_scans[tool].cancel();
    m_scanning.erase(tool);
    m_loading.erase(tool);
    m_scanAfterLoad.erase(tool);
    m_ledgers.erase(tool);
    m_indexes.erase(tool);
    m_messages.erase(tool);
    m_unreadable.erase(tool);
    // On the writer, under the gate: after a write that passed its check, never before it.
    m_writer->submit("delete-" + std::string(rawValue(tool)), [gate, generation, file = cacheURL(tool)] {
        std::lock_guard lock(gate->mutex);
        if (gate->written >= generation)
            return;
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
    });
}

void LocalUsageStore::grantFolder(LocalUsageTool tool, const std::filesystem::path& folder)
{
    if (const auto refused = LocalUsageFolderRules::refusal(tool, folder, m_services.home)) {
        m_messages[tool] = *refused;
        emit changed();
        return;
    }
    if (!m_services.defaults.set(grantKey(tool), { folder.string() })) {
        m_messages[tool] = "Access to that folder could not be saved.";
        emit changed();
        return;
    }
    m_folders[tool] = folder.string();
    std::error_code ignored;
    if (m_adoptable.erase(tool) && std::filesystem::exists(cacheURL(tool), ignored)) {
        // The first grant since the start of a tool whose cache was kept without one (the
        // preferences were set aside, say): the cache is taken up again when its logs lie in the
        // folder, and the scan follows its load.
        startLoad(tool, folder);
        m_scanAfterLoad.insert(tool);
    } else {
        dropDerived(tool, "grantChanged");
        scan(tool);
    }
    emit changed();
}

void LocalUsageStore::chooseFolder(LocalUsageTool tool, const FolderQuestion& ask)
{
    if (const auto folder = ask(); folder && !folder->empty())
        grantFolder(tool, *folder);
}

void LocalUsageStore::stopReading(LocalUsageTool tool)
{
    m_adoptable.erase(tool);
    m_services.defaults.remove(grantKey(tool));
    m_folders.erase(tool);
    dropDerived(tool, "readingStopped");
    emit changed();
}

} // namespace tallyvane
