/*
 * Keeps the traffic archive, the application buckets, the speed tests and the events, and answers
 * questions about them. AppModel's changes feed the archive and the buckets, while the loops bring
 * connectivity and speed test results. The files are read on a worker; until takeLoaded() joins
 * them with what came meanwhile, saves are only noted in m_saveHeld. After that save() compacts
 * and queues copies for the writer. suspend() cancels the tasks, waits for a running load, saves
 * and flushes; resume() starts the loops again.
 */
#include "Tallyvane/Bandwidth/BandwidthModel.h"

#include <QPromise>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "BandwidthCore/AppGrouper.h"
#include "BandwidthCore/ByteFormat.h"
#include "BandwidthCore/Retention.h"
#include "MeterCore/JsonRecordStream.h"
#include "MeterCore/MeterError.h"
#include "MeterCore/StoredFile.h"
#include "Platform/Linux/NetworkInterfaceReader.h"
#include "Platform/Linux/WirelessLinkSource.h"
#include "Platform/Qt/SleepNotifier.h"
#include "Tallyvane/Bandwidth/AppRowFold.h"
#include "Tallyvane/Bandwidth/BandwidthLoops.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Model/BandwidthSettingsStore.h"
#include "Tallyvane/StatusItems/DesktopNotifications.h"

namespace tallyvane {

namespace {

constexpr double kDaySeconds = 86'400;
constexpr double kRecentSpeedTestSeconds = 2'592'000;
constexpr std::size_t kAveragedSpeedTests = 10;
constexpr std::size_t kSmoothingSamples = 12;
constexpr const char* kSystemServices = "System Services";

// Counts beyond the signed range become its maximum; a plain cast would turn 2^63 negative.
std::int64_t signedBytes(std::uint64_t bytes)
{
    constexpr auto most = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return static_cast<std::int64_t>(std::min(bytes, most));
}

// Cuts to the range rather than wrapping to what could be another process's number.
std::int32_t clampedPid(std::int64_t pid)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        pid, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// 125.7 s gives 120 s, so passes within one minute share the buckets of that minute.
Date startOfMinute(Date now)
{
    return dateFromUnixSeconds(std::floor(unixSeconds(now) / 60) * 60);
}

// setNetworkConnections() compares this text with the last recorded event, so a change of order or
// wording counts as a change of interfaces.
std::string interfacesDetail(const std::vector<NetworkIdentity::Connection>& connections)
{
    std::string detail;
    for (const auto& connection : connections) {
        if (!detail.empty())
            detail += ", ";
        detail += connection.type + " (" + connection.id + ")";
    }
    return detail.empty() ? "No active interface" : detail;
}

// Reads place.daemon, so placeRows() has to run on the rows first.
void dropSystemServices(std::vector<AppBandwidth>& rows)
{
    std::erase_if(rows, [](const AppBandwidth& row) { return row.displayName == kSystemServices || row.place.daemon; });
}

// What a copy too large for its file drops first: the archive and the events are kept oldest
// first, the speed tests newest first; a single record too large keeps the former file.
bool dropOldestRecords(TrafficArchive& archive)
{
    // Works on a copy of the buckets and builds a new archive from it, carrying over the time last
    // recorded.
    auto buckets = archive.buckets();
    const bool dropped = StoredFile::dropOldestQuarter(buckets);
    archive = TrafficArchive(std::move(buckets), archive.lastRecorded());
    return dropped;
}

bool dropOldestRecords(std::vector<BandwidthEvent>& events)
{
    return StoredFile::dropOldestQuarter(events);
}

bool dropOldestRecords(std::vector<SpeedTestResult>& tests)
{
    // False tells the caller that nothing more can be dropped.
    if (tests.size() < 2)
        return false;
    // The oldest are at the end: 40 tests become 30, and 2 or 3 lose one, since a quarter would
    // round to none.
    tests.resize(tests.size() - std::max<std::size_t>(1, tests.size() / 4));
    return true;
}

} // namespace

BandwidthModel::BandwidthModel(AppModel& model, BandwidthModelServices services, QObject* parent)
    : QObject(parent)
    , m_model(model)
    , m_services(std::move(services))
    , m_folder(model.cacheFolder())
    , m_http(m_services.http ? m_services.http : std::make_shared<BoundedHTTP>(ConnectivityCheck::options()))
{
    if (!m_services.readConnections)
        m_services.readConnections
            = [] { return NetworkIdentity::connections(NetworkInterfaceReader(), WirelessLinkSource()); };
    // Read at once, so internetLooksUp() has something to go by before the first check has ended.
    m_connections = m_services.readConnections();
    // Must come before the first trafficStep() and updateApps(), which depend on whether a load is
    // under way.
    startLoading();
    if (auto* notifier = m_services.sleep) {
        connect(notifier, &SleepNotifier::willSleep, this,
            [this] { recordEvent("Sleep", "Monitoring interval boundary"); });
        connect(
            notifier, &SleepNotifier::didWake, this, [this] { recordEvent("Wake", "Monitoring interval boundary"); });
    }
    // The store's own state is updated first, so whoever hears changed() reads the new values.
    connect(&model, &AppModel::changed, this, [this](AppModelField field) {
        if (field == AppModelField::traffic)
            trafficStep();
        else if (field == AppModelField::processes)
            updateApps(m_model.state().processes);
        emit changed();
    });
    // The values current now are delivered at once, so construction ends with one save.
    trafficStep();
    updateApps(m_model.state().processes);
    // Registered last, once the store is filled and can be asked.
    m_model.setBandwidthStore(this);
}

BandwidthModel::~BandwidthModel()
{
    // Another store may have registered since; its entry must stay.
    if (m_model.bandwidthStore() == this)
        m_model.setBandwidthStore(nullptr);
}

// What the worker read; a file that is missing or was set aside reads as nothing.
struct BandwidthModel::LoadedCaches {
    std::vector<ActivityBucket> buckets;
    std::vector<SpeedTestResult> speedTests;
    // None makes takeLoaded() build the archive from the samples in the model's history.
    std::optional<TrafficArchive> archive;
    std::vector<BandwidthEvent> events;
};

// Shared by the worker and the store: the main thread may wait for it before the delivery comes.
struct BandwidthModel::LoadSlot {
    std::mutex mutex;
    std::condition_variable ended;
    // Set after a failed load too; without it finishLoading() would wait forever.
    bool done = false;
    std::optional<LoadedCaches> caches; // none when the load failed
};

namespace {

// The file decoded by `decode`, one record at a time; one that does not decode is set aside.
template <class Decode> auto readCacheFile(const std::filesystem::path& file, Date now, Decode decode)
{
    const auto bytes = StoredFile::loadBytes(file, BandwidthModel::kMaxCacheFileBytes, now);
    // Takes the optional type `decode` returns, so a missing file gives an empty value.
    decltype(decode(std::string_view())) value;
    if (!bytes)
        return value;
    value = decode(*bytes);
    if (!value)
        StoredFile::setAsideUndecodable(file, now);
    return value;
}

} // namespace

void BandwidthModel::startLoading()
{
    // Without a folder there is nothing to wait for, and the store counts as loaded from the
    // start.
    if (!m_folder) {
        m_loaded = true;
        return;
    }
    // Made before the task starts, because both the task and a waiting main thread need the same
    // slot.
    m_load = std::make_shared<LoadSlot>();
    m_loadTask.start(
        [this, slot = m_load](std::stop_token stop) { return awaitLoad(LoopGuard<BandwidthModel>(stop, this), slot); });
}

QCoro::Task<> BandwidthModel::awaitLoad(LoopGuard<BandwidthModel> guard, std::shared_ptr<LoadSlot> slot)
{
    BandwidthModel* store = guard.live();
    if (!store)
        co_return;
    // Owns copies only: the store may end first, and then nothing takes the result.
    auto read = [slot, folder = *store->m_folder, now = store->m_services.clock.now()](std::stop_token) {
        std::optional<LoadedCaches> caches;
        try {
            caches.emplace(LoadedCaches {
                .buckets = readCacheFile(folder / kBucketsFile, now, &json_records::decodeList<ActivityBucket>)
                               .value_or(std::vector<ActivityBucket> {}),
                .speedTests = readCacheFile(folder / kSpeedTestsFile, now, &json_records::decodeList<SpeedTestResult>)
                                  .value_or(std::vector<SpeedTestResult> {}),
                .archive = readCacheFile(folder / kArchiveFile, now, &decodeTrafficArchive),
                .events = readCacheFile(folder / kEventsFile, now, &json_records::decodeList<BandwidthEvent>)
                              .value_or(std::vector<BandwidthEvent> {}),
            });
        } catch (...) {
            // Out of memory, say: nothing is known of the files, and the store must still end its load.
            caches.reset();
        }
        {
            // Result and flag change under one lock, so a waiter that sees `done` also sees the
            // caches.
            std::lock_guard lock(slot->mutex);
            slot->caches = std::move(caches);
            slot->done = true;
        }
        // Notified after the lock is released, so the woken thread does not block on it.
        slot->ended.notify_all();
    };
    co_await store->m_model.workers().run(guard.stop(), read);
    // m_load no longer matches when suspend() has already taken the result, which then must not be
    // taken twice.
    if ((store = guard.live()) && store->m_load == slot)
        store->finishLoading();
}

// Called on delivery, when the slot is done, or by suspend(), when it may block until the worker
// ends.
void BandwidthModel::finishLoading()
{
    if (!m_load)
        return;
    // Clearing m_load first makes a second call return at once.
    const auto slot = std::exchange(m_load, nullptr);
    std::unique_lock lock(slot->mutex);
    slot->ended.wait(lock, [&] { return slot->done; });
    auto caches = std::move(slot->caches);
    // takeLoaded() emits changed() and may save, so the slot's lock is not held through it.
    lock.unlock();
    takeLoaded(std::move(caches));
}

void BandwidthModel::takeLoaded(std::optional<LoadedCaches> caches)
{
    // Set first, because save() and write() hold back until it is true.
    m_loaded = true;
    if (!caches) {
        // Nothing known of the files: they stay as they are for this session, said once each.
        m_keepFiles = true;
        for (const char* name : { kBucketsFile, kSpeedTestsFile, kArchiveFile, kEventsFile })
            StoredFile::keptUnloaded(*m_folder / name);
        emit changed();
        return;
    }
    // What was recorded while loading is newer than anything loaded.
    if (!m_usageClearedWhileLoading) {
        // Loaded buckets go in front of the new ones to keep time order. assign() then checks that
        // order and finds the settled hours again.
        auto buckets = std::move(caches->buckets);
        buckets.insert(buckets.end(), m_buckets.list().begin(), m_buckets.list().end());
        m_buckets.assign(std::move(buckets));
        if (caches->archive) {
            m_archive = std::move(*caches->archive);
        } else {
            // Without an archive file the model's sample history is the source.
            m_archive = TrafficArchive {};
            for (const auto& sample : m_model.state().history.samples())
                m_archive.record(sample);
        }
        // The samples were recorded in the archive just replaced, so they are recorded again in
        // this one.
        for (const auto& sample : m_samplesWhileLoading)
            m_archive.record(sample);
    }
    m_samplesWhileLoading.clear();
    if (!m_speedTestsClearedWhileLoading) {
        // Newest first: loaded tests go behind those made while loading, and the resize cuts off
        // the oldest.
        m_speedTests.insert(m_speedTests.end(), caches->speedTests.begin(), caches->speedTests.end());
        if (m_speedTests.size() > kMaxSpeedTests)
            m_speedTests.resize(kMaxSpeedTests);
    }
    auto events = std::move(caches->events);
    events.insert(events.end(), m_events.begin(), m_events.end());
    // Events are oldest first, so the surplus leaves from the front.
    if (events.size() > kMaxEvents)
        events.erase(events.begin(), events.end() - static_cast<std::ptrdiff_t>(kMaxEvents));
    m_events = std::move(events);
    emit changed();
    // Carries out the save asked for while loading; clearing the flag keeps it to one.
    if (std::exchange(m_saveHeld, false))
        save();
}

// The stored settings with central values laid over them: units and launch at login belong to
// AppModel. Three menu settings get their own defaults while nothing is stored for them.
BandwidthUISettings BandwidthModel::settings() const
{
    auto& stored = m_model.bandwidthSettings();
    auto shown = stored.current();
    shown.units = m_model.state().settings.bitsPerSecond ? UnitPreference::bits : UnitPreference::bytes;
    shown.launchAtLogin = m_model.state().loginAtLaunch;
    // has() tells a choice never made from a stored one that happens to equal a default.
    if (!stored.has("menuLayout"))
        shown.menuLayout = MenuLayout::stacked;
    if (!stored.has("menuFontSize"))
        shown.menuFontSize = 12;
    if (!stored.has("showMenuArrows"))
        shown.showMenuArrows = false;
    return shown;
}

std::string BandwidthModel::rateText(double bytesPerSecond) const
{
    const auto shown = settings();
    return ByteFormat::rate(shown.units, shown.unitScale, false, bytesPerSecond);
}

void BandwidthModel::setSettings(const BandwidthUISettings& settings)
{
    const bool launchAtLogin = this->settings().launchAtLogin;
    m_model.bandwidthSettings().save(settings);
    const bool bits = settings.units == UnitPreference::bits;
    // Passed on only if it differs, so saving an unrelated setting does not set the central ones
    // again.
    if (m_model.state().settings.bitsPerSecond != bits) {
        auto central = m_model.state().settings;
        central.bitsPerSecond = bits;
        m_model.setSettings(central);
    }
    if (settings.launchAtLogin != launchAtLogin)
        m_model.setLoginAtLaunch(settings.launchAtLogin);
    // Tasks already held are passed over, so calling this after each change starts no second loop.
    startTasks();
    emit changed();
    m_model.announcePresentationChange();
}

void BandwidthModel::trafficStep()
{
    const auto& sample = m_model.state().traffic;
    if (!sample)
        return;
    m_archive.record(*sample);
    // Kept aside as well, because takeLoaded() replaces m_archive with the one from the file.
    if (!m_loaded)
        m_samplesWhileLoading.push_back(*sample);
    saveUnderRule(m_services.clock.now());
}

void BandwidthModel::saveUnderRule(Date now)
{
    if (unixSeconds(now) - unixSeconds(m_savedAt) <= kSaveEverySeconds)
        return;
    save();
    // The clock is read again so the interval counts from the end of the save. It restarts even
    // when save() only noted the request during a load.
    m_savedAt = m_services.clock.now();
}

// Ages out old buckets, adds each row's interval bytes to the current minute, then builds the
// shown rows from the processes moving data now, with their sums over the last day.
void BandwidthModel::updateApps(const std::vector<ProcessTraffic>& rows)
{
    const Date now = m_services.clock.now();
    const auto chosen = m_model.bandwidthSettings().current();
    // A retention of 7 days puts the cutoff 604,800 s before now.
    const Date cutoff = now - Seconds(chosen.retentionDays * kDaySeconds);
    m_buckets.dropBefore(cutoff);
    // A place is seen no earlier than the minute of the bucket added with it, so it lasts at least
    // as long as that bucket.
    std::erase_if(m_places, [cutoff](const auto& entry) { return entry.second.seen < cutoff; });

    // Every row carries what it moved since the sampler's previous pass; the sampler alone keeps
    // the baseline, so every byte of every row (a process's first interval included) is added.
    const Date minute = startOfMinute(now);
    for (const auto& row : rows) {
        const auto download = signedBytes(row.receivedInInterval);
        const auto upload = signedBytes(row.sentInInterval);
        // Idle processes would otherwise add an empty bucket every minute.
        if (download == 0 && upload == 0)
            continue;
        m_buckets.add(minute, row.id(), row.name, clampedPid(row.pid), download, upload);
        // A row without an origin leaves the place learned earlier in force.
        if (row.origin != ProcessOrigin {})
            m_places.insert_or_assign(row.id(), SeenPlace { row.origin.place(), now });
    }

    // Runs after the buckets were added, so this pass's bytes are in the sums; `minute` marks the
    // one that can still grow.
    auto period = m_dayTotals.rows(m_buckets, now - Seconds(kDaySeconds), minute);
    placeRows(period);
    // The keys are views into the ids of `period`, which must not be changed while this map is in
    // use.
    std::unordered_map<std::string_view, std::pair<std::int64_t, std::int64_t>> totals;
    for (const auto& row : period)
        totals.try_emplace(row.id, row.download24h, row.upload24h);

    std::vector<AppBandwidth> apps;
    for (const auto& row : rows) {
        // A process without a current rate is left out of the shown rows, though its bytes are
        // already in the buckets. The negated comparison also leaves out a rate that is not a
        // number.
        if (!(row.download > 0) && !(row.upload > 0))
            continue;
        AppBandwidth app { .id = row.id(),
            .displayName = AppGrouper::displayName(row.name),
            .processName = row.name,
            .pid = clampedPid(row.pid),
            .downloadBps = row.download,
            .uploadBps = row.upload };
        if (const auto it = totals.find(app.id); it != totals.end())
            std::tie(app.download24h, app.upload24h) = it->second;
        apps.push_back(std::move(app));
    }
    placeRows(apps);
    if (chosen.groupApps) {
        apps = AppGrouper::group(apps);
        // A family's period totals are those of its buckets grouped alike, summed here directly
        // (grouping the rows would also join and sort their names).
        std::unordered_map<std::string, std::pair<std::int64_t, std::int64_t>> familyTotals;
        for (const auto& row : period) {
            auto& [download, upload] = familyTotals[AppGrouper::family(row)];
            download += row.download24h;
            upload += row.upload24h;
        }
        // The shown rows lack the members that are idle now. If an active one moved 300 bytes in
        // the day and an idle one 200, the family shows 500.
        for (auto& app : apps) {
            if (const auto it = familyTotals.find(app.id); it != familyTotals.end())
                std::tie(app.download24h, app.upload24h) = it->second;
        }
    }
    if (chosen.hideSystemServices)
        dropSystemServices(apps);
    m_apps = std::move(apps);
    emit changed();
    saveUnderRule(now);
}

// Rows folded from buckets carry no place, so it is looked up by id; a row whose id is unknown
// here stays as it is.
void BandwidthModel::placeRows(std::vector<AppBandwidth>& rows) const
{
    for (auto& row : rows) {
        if (const auto found = m_places.find(row.id); found != m_places.end())
            row.place = found->second.place;
    }
}

std::vector<AppBandwidth> BandwidthModel::periodRows(Date since) const
{
    AppRowFold fold;
    const auto& buckets = m_buckets.list();
    for (auto i = m_buckets.firstAtOrAfter(since); i < buckets.size(); ++i) {
        // Needed for an unsorted list, where firstAtOrAfter() returns 0 and older buckets may turn
        // up anywhere.
        if (!(buckets[i].minute < since))
            fold.add(buckets[i]);
    }
    return fold.take();
}

std::vector<AppBandwidth> BandwidthModel::appActivity(Date since) const
{
    const auto chosen = m_model.bandwidthSettings().current();
    auto rows = periodRows(since);
    // Comes before the grouping, while the row ids are still those m_places is keyed by.
    placeRows(rows);
    if (chosen.groupApps)
        rows = AppGrouper::group(rows);
    if (chosen.hideSystemServices)
        dropSystemServices(rows);
    return rows;
}

double BandwidthModel::currentRate(bool download) const
{
    const auto& state = m_model.state();
    // Without collection the latest sample is no longer current, so the rate is 0.
    if (!state.settings.bandwidth.collect || !state.traffic)
        return 0;
    const auto& latest = *state.traffic;
    const auto chosen = m_model.bandwidthSettings().current();
    const int window = chosen.rateSmoothingSeconds;
    // A window of one second or less needs no average.
    if (window <= 1)
        return download ? latest.download : latest.upload;
    // The loop's ticks land a little late or early, so the sample one step back is 3.05 s old as
    // often as 2.95 s: a sample whose age on the sampling schedule (its age to the nearest whole
    // step) is within the window counts, or a 3 s window would mostly hold the latest sample alone.
    const double step = std::max(1, chosen.samplingIntervalSeconds);
    // With 1 s steps a 3 s window reaches 3.5 s back; with 3 s steps a 6 s window reaches 7.5 s.
    // The maximum keeps the reach from falling below the window: 5 s with 3 s steps would give 4.5
    // s, so 5 s is used.
    const double reach = std::max(double(window), (std::floor(window / step) + 0.5) * step);
    const auto& samples = state.history.samples();
    // The smaller of the two sizes keeps the unsigned subtraction from wrapping: 20 samples start
    // at index 8, 5 samples at 0.
    const auto first = samples.size() - std::min(samples.size(), kSmoothingSamples);
    double sum = 0;
    std::size_t count = 0;
    for (auto i = first; i < samples.size(); ++i) {
        const double age = unixSeconds(latest.time) - unixSeconds(samples[i].time);
        if (!(age <= reach))
            continue;
        sum += download ? samples[i].download : samples[i].upload;
        ++count;
    }
    // The guard avoids dividing by zero when no sample lies within reach.
    return count == 0 ? 0 : sum / static_cast<double>(count);
}

void BandwidthModel::recordEvent(std::string kind, std::string detail)
{
    m_events.push_back({ m_services.clock.now(), std::move(kind), std::move(detail) });
    const Date oldest = m_services.clock.now() - Seconds(kEventSeconds);
    // An event exactly at the age limit goes too.
    std::erase_if(m_events, [&](const BandwidthEvent& event) { return !(event.time > oldest); });
    // Age is dealt with first, so the cap takes still valid events only when too many are left.
    if (m_events.size() > kMaxEvents)
        m_events.erase(m_events.begin(), m_events.end() - static_cast<std::ptrdiff_t>(kMaxEvents));
    emit changed();
    // The list is copied for the writer. During a load this only notes that a save is due.
    write(kEventsFile, m_events);
}

void BandwidthModel::setNetworkConnections(std::vector<NetworkIdentity::Connection> connections)
{
    m_connections = std::move(connections);
    const auto detail = interfacesDetail(m_connections);
    // Searches from the newest event back, so only the latest interface state counts.
    const auto last = std::find_if(
        m_events.rbegin(), m_events.rend(), [](const BandwidthEvent& event) { return event.kind == "Interfaces"; });
    // The connectivity loop calls this on every round; without the comparison each round would add
    // an event.
    if (last == m_events.rend() || last->detail != detail)
        recordEvent("Interfaces", detail);
    emit changed();
}

void BandwidthModel::setInternetAvailable(std::optional<bool> available)
{
    const auto before = std::exchange(m_internetAvailable, available);
    emit changed();
    // The first known answer counts as a change from unknown and is recorded; a repeated answer or
    // a return to unknown is not.
    if (available && before != available)
        recordEvent("Connectivity", *available ? "HTTP check reachable" : "HTTP check failed");
}

void BandwidthModel::resume()
{
    // Cleared first, because startTasks() returns early while it is set.
    m_suspended = false;
    startTasks();
}

void BandwidthModel::suspend()
{
    // Set before the cancellations, so that startTasks() cannot bring the loops back meanwhile.
    m_suspended = true;
    m_identityTask.cancel();
    m_automaticTask.cancel();
    // The test's own task ends at the next turn and tells it was cancelled.
    m_speedTask.cancel();
    // The sampler holds the only baseline: the next pass after a restart only lays a new one.
    if (const auto& sampler = m_model.existingTrafficSampler())
        sampler->reset();
    // The rates in these rows stop being current once sampling ends.
    m_apps.clear();
    emit changed();
    // Suspended before sleep and at the end: the four files are on disk when this returns, with
    // the loaded history in them.
    finishLoading();
    // Has to follow finishLoading(): during a load it would only note the request, and the flush
    // would not write it.
    save();
    m_writer.flush();
}

void BandwidthModel::clearUsageHistory()
{
    // Tells takeLoaded() to leave out the usage in the files, which would otherwise bring back
    // what was cleared. Samples arriving later are already in m_archive.
    m_usageClearedWhileLoading = !m_loaded;
    m_archive = TrafficArchive {};
    m_buckets.clear();
    // Bytes counted against the old baseline do not enter the emptied history.
    if (const auto& sampler = m_model.existingTrafficSampler())
        sampler->reset();
    save();
    emit changed();
}

void BandwidthModel::compactBuckets()
{
    // One time and one retention serve both, so buckets and archive are cut at the same point.
    const Date now = m_services.clock.now();
    const int retention = m_model.bandwidthSettings().current().retentionDays;
    m_buckets.compact(retention, now);
    m_archive.compact(retention, now);
}

void BandwidthModel::save()
{
    // Saving before the load has ended would replace the files with the little recorded so far.
    if (!m_loaded || m_keepFiles) {
        // Held only for a running load; files kept for the whole session get no later save.
        m_saveHeld = !m_loaded;
        return;
    }
    // Comes before the copies are taken, so what is written is already compacted.
    compactBuckets();
    // Every file stays under the limit the next start reads: a copy too large loses its oldest
    // records first (the archive and the events are kept oldest first, the speed tests newest first).
    write(kArchiveFile, m_archive);
    write(kEventsFile, m_events);
    if (m_folder)
        m_writer.submit(kBucketsFile, [buckets = m_buckets.snapshot(), file = *m_folder / kBucketsFile] {
            // The snapshot is shared with the store: copied only when it must be trimmed.
            std::optional<std::vector<ActivityBucket>> trimmed;
            // The first callback encodes the list, the second shortens it when the result is too
            // large, and the encoding then reads the shortened copy.
            StoredFile::saveIgnoringFailure(
                file, kMaxCacheFileBytes, [&] { return json_records::encodeList(trimmed ? *trimmed : *buckets); },
                [&] {
                    // Copied on the first trim only; further trims shorten the same copy.
                    if (!trimmed)
                        trimmed.emplace(*buckets);
                    return StoredFile::dropOldestQuarter(*trimmed);
                });
        });
    write(kSpeedTestsFile, m_speedTests);
}

template <class T> void BandwidthModel::write(const char* name, T copy)
{
    if (!m_folder || !m_loaded || m_keepFiles) {
        // Keeps a request noted earlier and adds this one if the load is still running.
        m_saveHeld = m_saveHeld || !m_loaded;
        return;
    }
    // The closure owns its copy and is mutable because trimming shortens it on the writer's side,
    // while the store goes on changing its own list.
    m_writer.submit(name, [copy = std::move(copy), file = *m_folder / name]() mutable {
        StoredFile::saveJsonIgnoringFailure(copy, file, kMaxCacheFileBytes, [&] { return dropOldestRecords(copy); });
    });
}

std::vector<NetworkIdentity::Connection> BandwidthModel::readConnections() const
{
    return m_services.readConnections();
}

std::optional<Date> BandwidthModel::latestSampleDate() const
{
    const auto& traffic = m_model.state().traffic;
    return traffic ? std::optional<Date>(traffic->time) : std::nullopt;
}

bool BandwidthModel::internetLooksUp() const
{
    // Until a check has answered, an active connection counts as the internet being up.
    return m_internetAvailable ? *m_internetAvailable : !m_connections.empty();
}

std::string BandwidthModel::statusText() const
{
    if (!m_model.state().settings.bandwidth.collect)
        return "Collection paused";
    // An unknown state does not equal false and so reads as online.
    return m_internetAvailable == false ? "Internet down" : "Internet online";
}

const std::string& BandwidthModel::processMessage() const
{
    return m_model.state().processMessage;
}

std::vector<BandwidthRatePoint> BandwidthModel::ratePoints() const
{
    std::vector<BandwidthRatePoint> points;
    for (const auto& sample : m_model.state().history.samples())
        points.push_back({ sample.time, sample.download, sample.upload });
    return points;
}

namespace {

std::int64_t wholeBytes(double sum)
{
    constexpr double most = static_cast<double>(std::numeric_limits<std::int64_t>::max());
    // The negated comparison also turns a sum that is not a number into 0.
    if (!(sum > 0))
        return 0;
    // The largest 64-bit integer rounds up to 2^63 as a double, so equality must be caught as
    // well: casting 2^63 would overflow.
    return sum >= most ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(sum);
}

} // namespace

BandwidthModel::DayTotals BandwidthModel::last24HourTotals() const
{
    // The archive's minutes, as the page and the overview total a span: the samples' history is
    // capped (60,000 samples, 17 hours at one a second) and so would miss the start of the day.
    const Date now = m_services.clock.now();
    // The end lies past now so that the minute still being recorded is inside the span.
    const auto [received, sent]
        = m_archive.bytesInRange(now - Seconds(kDaySeconds), now + Seconds(TrafficArchive::kMinute));
    return { wholeBytes(received), wholeBytes(sent) };
}

std::optional<SpeedTestResult> BandwidthModel::bestSpeedTest() const
{
    std::optional<SpeedTestResult> best;
    for (const auto& result : m_speedTests) {
        // Counts only tests from the last 2,592,000 s, that is 30 days of 86,400 s.
        if (!(unixSeconds(m_services.clock.now()) - unixSeconds(result.timestamp) < kRecentSpeedTestSeconds))
            continue;
        // Both directions count alike: 100 + 20 beats 90 + 25. On a tie the earlier entry stays,
        // which is the newer test.
        if (!best || result.downloadMbps + result.uploadMbps > best->downloadMbps + best->uploadMbps)
            best = result;
    }
    return best;
}

std::optional<std::pair<double, double>> BandwidthModel::averageSpeed() const
{
    if (m_speedTests.empty())
        return std::nullopt;
    // The list is newest first, so these are the latest ten, or all of them when there are fewer.
    const auto count = std::min(m_speedTests.size(), kAveragedSpeedTests);
    double download = 0;
    double upload = 0;
    for (std::size_t i = 0; i < count; ++i) {
        download += m_speedTests[i].downloadMbps;
        upload += m_speedTests[i].uploadMbps;
    }
    return std::pair { download / static_cast<double>(count), upload / static_cast<double>(count) };
}

void BandwidthModel::refresh()
{
    setNetworkConnections(readConnections());
    m_model.sampleTrafficNow();
    // The loop keeps the identity's age in a local variable, so a restart makes it fetch the
    // identity again after its first successful check.
    restartIdentityTask();
}

void BandwidthModel::startTasks()
{
    if (!m_model.state().settings.bandwidth.collect || m_suspended)
        return;
    // Each task is checked by itself, so one that was cancelled can start again while the other
    // runs on.
    if (!m_identityTask.held())
        m_identityTask.start([this](std::stop_token stop) {
            return BandwidthLoops::runConnectivityLoop(LoopGuard<BandwidthModel>(stop, this));
        });
    if (!m_automaticTask.held())
        m_automaticTask.start([this](std::stop_token stop) {
            return BandwidthLoops::runAutomaticSpeedTestLoop(LoopGuard<BandwidthModel>(stop, this));
        });
}

void BandwidthModel::restartIdentityTask()
{
    if (!m_model.state().settings.bandwidth.collect || m_suspended)
        return;
    // startTasks() passes over a held task, so the old one is cancelled first.
    m_identityTask.cancel();
    startTasks();
}

void BandwidthModel::clearSpeedTests()
{
    // As with the usage, a load still running must not bring back the cleared tests.
    m_speedTestsClearedWhileLoading = !m_loaded;
    m_speedTests.clear();
    emit changed();
    save();
}

void BandwidthModel::clearTrafficHistory()
{
    m_model.clearTrafficHistory();
}

void BandwidthModel::recordInternetCheck(const ConnectivityCheck::Outcome& outcome)
{
    // The callback is optional and may be unset.
    if (m_services.recordInternetCheck)
        m_services.recordInternetCheck(outcome.success, outcome.milliseconds);
}

void BandwidthModel::setPublicIdentity(const NetworkIdentity::PublicNetworkInfo& identity)
{
    m_publicAddress = identity.ipAddress;
    m_publicLocation = identity.location;
    emit changed();
}

void BandwidthModel::publicIdentityUnreachable()
{
    // Replaces only the initial text; an address already known stays on show through an outage.
    if (m_publicAddress == kChecking)
        setPublicIdentity({ NetworkIdentity::kUnavailable, NetworkIdentity::kUnavailable });
}

QFuture<void> BandwidthModel::announceInternetBack()
{
    // Shared by the callbacks; dropped unfinished (the notifier gone), it cancels, which also ends
    // the wait.
    auto handedOver = std::make_shared<QPromise<void>>();
    handedOver->start();
    auto future = handedOver->future();
    // Guarded, as the notifier may be gone by the time the availability answer comes.
    QPointer<DesktopNotifications> desktop = m_services.notifications;
    if (!desktop) {
        // Finished at once, so the connectivity loop does not wait for a notification nobody can
        // show.
        handedOver->finish();
        return future;
    }
    // Only where a server answers; asking for permission is not this loop's business.
    desktop->checkAvailability([desktop, handedOver](DesktopNotifications::Availability availability, const QString&) {
        if (availability != DesktopNotifications::Availability::available || !desktop) {
            handedOver->finish();
            return;
        }
        // The callback ignores whether sending succeeded: the loop waits only for the end of the
        // attempt.
        desktop->send(QString::fromUtf8(kInternetBackTitle), QString::fromUtf8(kInternetBackBody),
            [handedOver](bool) { handedOver->finish(); });
    });
    return future;
}

void BandwidthModel::automaticTick()
{
    const auto chosen = settings();
    if (!chosen.automaticSpeedTestsEnabled || !internetLooksUp())
        return;
    // The newest result, or a failed automatic attempt after it: a test costs the user data.
    double last
        = m_speedTests.empty() ? -std::numeric_limits<double>::infinity() : unixSeconds(m_speedTests.front().timestamp);
    // A failed attempt postpones the next by a whole interval. With 6 hours, a result at 08:00 and
    // a failure at 14:00, the next test is due at 20:00.
    if (m_automaticFailedAt)
        last = std::max(last, unixSeconds(*m_automaticFailedAt));
    const double elapsed = unixSeconds(m_services.clock.now()) - last;
    if (elapsed >= settings().speedTestIntervalHours * 3'600.0)
        startSpeedTest(true);
}

void BandwidthModel::startSpeedTest(bool automatic)
{
    if (m_runningSpeedTest || !m_model.state().settings.bandwidth.collect || m_suspended)
        return;
    // Set before the task starts, so a second request meanwhile returns above. finishSpeedTest()
    // clears it.
    m_runningSpeedTest = true;
    // Remembered for finishSpeedTest(), where only an automatic test's failure delays the next
    // one.
    m_automaticSpeedTest = automatic;
    emit changed();
    m_speedTask.start([this](std::stop_token stop) {
        return BandwidthLoops::runSpeedTest(
            LoopGuard<BandwidthModel>(stop, this), m_services.speedTest, &m_services.clock);
    });
}

void BandwidthModel::finishSpeedTest(std::optional<SpeedTestResult> result, std::string error, bool cancelled)
{
    // A cancellation leaves m_automaticFailedAt alone and so does not postpone the next automatic
    // test.
    if (cancelled) {
        m_speedTestMessage = MeterError::cancelled().sentence();
    } else if (!result) {
        m_speedTestMessage = std::move(error);
        if (m_automaticSpeedTest)
            m_automaticFailedAt = m_services.clock.now();
    } else {
        // Inserted at the front: automaticTick() and averageSpeed() rely on the newest coming
        // first.
        m_speedTests.insert(m_speedTests.begin(), std::move(*result));
        if (m_speedTests.size() > kMaxSpeedTests)
            m_speedTests.resize(kMaxSpeedTests);
        m_speedTestMessage.reset();
        save();
    }
    // Reached after success, failure and cancellation alike; if it stayed set, no further test
    // could start.
    m_runningSpeedTest = false;
    emit changed();
}

} // namespace tallyvane
