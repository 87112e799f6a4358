#include "Tallyvane/Models/UsageStore.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "MeterCore/StoredFile.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Platform/Qt/SleepNotifier.h"
#include "Tallyvane/Model/AppEvents.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Model/RefreshIntervals.h"
#include "Tallyvane/Models/ModelInsights.h"

namespace tallyvane {

namespace {

// The writer copies a snapshot before it encodes it and lets the snapshot go, so the store may
// change its lists in place again while the file is being encoded and written. Both lists are kept
// oldest first; a copy over the file's limit loses its oldest entries, as the next start would
// refuse the whole file.
template <class Snapshot> void writeCopy(Snapshot& snapshot, const std::filesystem::path& file, std::size_t maxBytes)
{
    std::vector copy(snapshot->begin(), snapshot->end());
    snapshot.reset();
    StoredFile::saveJsonIgnoringFailure(copy, file, maxBytes, [&copy] { return StoredFile::dropOldestQuarter(copy); });
}

template <class List>
std::optional<List> loadList(
    const std::optional<std::filesystem::path>& folder, const char* name, std::size_t maxBytes, Date now)
{
    if (!folder)
        return std::nullopt;
    return StoredFile::load<List>(*folder / name, maxBytes, now);
}

} // namespace

// What the load read, and who reads it: the first of the worker and a main-thread reader that asks
// before the worker began. Owns copies only: the store may end first.
struct UsageStore::LoadSlot {
    std::optional<std::filesystem::path> folder;
    Date now;
    // The model's readings at the store's start, recorded after the files on the main thread (the
    // kinds' names read the process-wide account list).
    ModelReadings readings;
    std::atomic<bool> claimed = false;
    std::mutex mutex;
    std::condition_variable ended;
    std::optional<UsageRecorder> loaded;

    // Reads both files, unless another thread began.
    void read()
    {
        if (claimed.exchange(true))
            return;
        UsageRecorder recorder(loadList<UsageRecorder::History>(folder, kHistoryFile, kMaxHistoryFileBytes, now)
                                   .value_or(UsageRecorder::History {}),
            loadList<UsageRecorder::Rows>(folder, kRowsFile, kMaxRowsFileBytes, now), now);
        {
            std::lock_guard lock(mutex);
            loaded.emplace(std::move(recorder));
        }
        ended.notify_all();
    }

    UsageRecorder take()
    {
        read();
        std::unique_lock lock(mutex);
        ended.wait(lock, [this] { return loaded.has_value(); });
        return std::move(*loaded);
    }
};

UsageStore::UsageStore(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_folder(m_services.model.cacheFolder())
    , m_preferences(m_services.defaults, [this] { preferencesChanged(); })
    , m_recorder(UsageRecorder::History {}, UsageRecorder::Rows {}, m_services.clock.now())
{
    connect(&m_services.model, &AppModel::changed, this, [this](AppModelField field) {
        if (field == AppModelField::modelReadings) {
            record(m_services.model.state().modelReadings);
        } else if (!isTrafficField(field)) {
            ++m_panelVersion;
            emit changed();
        }
    });
    // The providers' switches and the models preferences are read from the defaults.
    connect(&m_services.defaults, &DefaultsStore::changed, this, [this] { ++m_panelVersion; });
    if (m_services.sleep)
        connect(m_services.sleep, &SleepNotifier::willSleep, this, [this] { flushWrites(); });
    m_load = std::make_shared<LoadSlot>();
    m_load->folder = m_folder;
    m_load->now = m_services.clock.now();
    m_load->readings = m_services.model.state().modelReadings;
    m_loadTask.start(
        [this, slot = m_load](std::stop_token stop) { return awaitLoad(LoopGuard<UsageStore>(stop, this), slot); });
}

UsageStore::~UsageStore()
{
    joinLoad();
    saveLoaded();
}

QCoro::Task<> UsageStore::awaitLoad(LoopGuard<UsageStore> guard, std::shared_ptr<LoadSlot> slot)
{
    UsageStore* store = guard.live();
    if (!store)
        co_return;
    auto read = [slot](std::stop_token) { slot->read(); };
    co_await store->m_services.model.workers().run(guard.stop(), read);
    if (!(store = guard.live()))
        co_return;
    store->joinLoad();
    if (store->saveLoaded()) {
        emit store->changed();
        emit store->detailedChanged();
    }
}

void UsageStore::joinLoad() const
{
    if (!m_load)
        return;
    const auto slot = std::exchange(m_load, nullptr);
    m_recorder = slot->take();
    m_loadedUnsaved = m_recorder.record(slot->readings, ModelKind::all(), slot->now).rowsChanged;
    ++m_rowsVersion;
    ++m_panelVersion;
}

bool UsageStore::saveLoaded()
{
    const auto rowsDue = std::exchange(m_loadedUnsaved, std::nullopt);
    if (!rowsDue)
        return false;
    if (*rowsDue)
        saveRows();
    saveHistory();
    return true;
}

void UsageStore::flushWrites()
{
    joinLoad();
    saveLoaded();
    m_writer.flush();
}

void UsageStore::record(const ModelReadings& readings)
{
    joinLoad();
    saveLoaded();
    const auto outcome = m_recorder.record(readings, ModelKind::all(), m_services.clock.now());
    ++m_panelVersion;
    if (outcome.rowsChanged) {
        ++m_rowsVersion;
        saveRows();
    }
    saveHistory();
    emit changed();
    if (outcome.rowsChanged)
        emit detailedChanged();
}

void UsageStore::saveRows()
{
    if (!m_folder)
        return;
    m_writer.submit(kRowsFile, [rows = m_recorder.rowsSnapshot(), file = *m_folder / kRowsFile]() mutable {
        writeCopy(rows, file, kMaxRowsFileBytes);
    });
}

void UsageStore::saveHistory()
{
    if (!m_folder)
        return;
    m_writer.submit(kHistoryFile, [history = m_recorder.historySnapshot(), file = *m_folder / kHistoryFile]() mutable {
        writeCopy(history, file, kMaxHistoryFileBytes);
    });
}

void UsageStore::setProviderStatuses(ProviderStatusSnapshot statuses)
{
    m_statuses = std::move(statuses);
    ++m_panelVersion;
    emit changed();
}

void UsageStore::preferencesChanged()
{
    ++m_panelVersion;
    emit changed();
    emit m_services.events.meterPresentationChanged();
}

void UsageStore::refresh()
{
    for (const auto& kind : ModelKind::all())
        m_services.model.refreshModel(kind.rawValue);
}

bool UsageStore::isEnabled(const ModelKind& kind) const
{
    return m_services.model.isProviderEnabled(kind.rawValue);
}

const ModelReading* UsageStore::reading(const ModelKind& kind) const
{
    const auto& readings = m_services.model.state().modelReadings;
    const auto found = readings.find(kind.rawValue);
    return found == readings.end() ? nullptr : &found->second;
}

WindowPair UsageStore::windowPair(const ModelKind& kind) const
{
    return WindowPair::of(reading(kind));
}

MenuBarTimes UsageStore::readingTimes(const ModelReading* found) const
{
    return { .observed = found && found->confirmed ? found->observed : std::nullopt,
        .interval = double(RefreshIntervals::models(m_services.model.state().settings).count()),
        .pace = std::nullopt };
}

// Confirmed, observed, and younger than twice the models interval.
bool UsageStore::isFreshReading(const ModelReading* found, Date now) const
{
    return readingTimes(found).isFresh(now);
}

std::optional<ProviderKind> UsageStore::providerOf(const ModelKind& kind)
{
    return providerKindFromRawValue(ModelKind { kind.provider() }.displayName());
}

ModelInsightSources UsageStore::insightSources(const LocalUsageLookup& local) const
{
    joinLoad();
    m_samples.update(m_recorder.rows(), m_rowsVersion);
    return { m_services.model.state(), [this](const ModelKind& kind) { return isEnabled(kind); }, m_samples, local };
}

} // namespace tallyvane
