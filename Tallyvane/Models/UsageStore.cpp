#include "Tallyvane/Models/UsageStore.h"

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

UsageStore::UsageStore(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_folder(m_services.model.cacheFolder())
    , m_preferences(m_services.defaults, [this] { preferencesChanged(); })
    , m_recorder(loadList<UsageRecorder::History>(m_folder, kHistoryFile, kMaxHistoryFileBytes, m_services.clock.now())
                     .value_or(UsageRecorder::History {}),
          loadList<UsageRecorder::Rows>(m_folder, kRowsFile, kMaxRowsFileBytes, m_services.clock.now()),
          m_services.clock.now())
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
    record(m_services.model.state().modelReadings);
    if (m_services.sleep)
        connect(m_services.sleep, &SleepNotifier::willSleep, this, [this] { flushWrites(); });
}

UsageStore::~UsageStore() = default;

void UsageStore::record(const ModelReadings& readings)
{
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
    m_samples.update(detailed(), m_rowsVersion);
    return { m_services.model.state(), [this](const ModelKind& kind) { return isEnabled(kind); }, m_samples, local };
}

} // namespace tallyvane
