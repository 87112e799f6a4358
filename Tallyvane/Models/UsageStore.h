#pragma once

#include <QObject>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "MeterCore/Clock.h"
#include "ModelsCore/ProviderStatus.h"
#include "ModelsCore/QuotaObservation.h"
#include "ModelsCore/UsageRecords.h"
#include "Tallyvane/Model/CoalescingWriter.h"
#include "Tallyvane/Model/LoopGuard.h"
#include "Tallyvane/Model/LoopTask.h"
#include "Tallyvane/Model/ModelKind.h"
#include "Tallyvane/Model/ModelReading.h"
#include "Tallyvane/Models/MenuBarReading.h"
#include "Tallyvane/Models/ModelSampleCache.h"
#include "Tallyvane/Models/ModelTimeFormat.h"
#include "Tallyvane/Models/ModelsPreferences.h"
#include "Tallyvane/Models/ProviderCardModel.h"
#include "Tallyvane/Models/UsageRecorder.h"
#include "Tallyvane/Models/WindowPair.h"

namespace tallyvane {

class AppEvents;
class SleepNotifier;
class AppModel;
class DefaultsStore;
struct ModelInsightSources;
struct LocalUsageLookup;

// The models meter's store over the central model. It records every new provider reading into
// the allowance rows ("cache/model-observations.json") and the short usage history
// ("cache/model-ui-history.json"), holds the models preferences, and turns the central model's
// state into the status item's text, status and warnings and into the provider cards. It
// re-announces every change of the central model as its own, so the models views follow the store
// alone. Main thread only; the cache files are read on one of the model's workers and encoded and
// written on one ordered worker from snapshots of the lists.
//
// Every reader of the lists joins the files' load: it takes the load in at once when the worker has
// finished (as it has by the time a view first asks, at a usual start), waits for the rest of it
// when the worker is still reading, and reads the files itself when no worker began. So no view
// ever sees the lists before the files are in, a reading recorded meanwhile is recorded after them,
// and no write replaces a file before it was read. The load's own delivery announces the lists as
// changed unless a recording already wrote them.
class UsageStore : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kRowsFile = "model-observations.json";
    static constexpr const char* kHistoryFile = "model-ui-history.json";
    // 50,000 rows and 12,000 entries take well under these.
    static constexpr std::size_t kMaxRowsFileBytes = 48'000'000;
    static constexpr std::size_t kMaxHistoryFileBytes = 16'000'000;
    // Readings further apart than this are a gap in the usage history.
    static constexpr double historyGapThreshold = 1'800;

    struct Services {
        AppModel& model;
        DefaultsStore& defaults;
        AppEvents& events;
        const Clock& clock = Clock::system();
        // The locale and zone of the texts; the user's unless a test names its own.
        ModelTimeFormat format = {};
        // Both files' writes are on disk before the machine sleeps; none in tests that need no sleep.
        SleepNotifier* sleep = nullptr;
    };

    // Starts loading both files on a worker; the model's current readings are recorded after what
    // they hold once the load is taken in.
    explicit UsageStore(Services services, QObject* parent = nullptr);
    // Takes the load in and writes what is still waiting.
    ~UsageStore() override;

    // ---- Readings and usage files
    const UsageRecorder::RowList& detailed() const { return recorder().rows(); }
    const UsageRecorder::EntryList& history() const { return recorder().history(); }
    // Grows with every change of `detailed`.
    std::uint64_t rowsVersion() const
    {
        joinLoad();
        return m_rowsVersion;
    }
    // Whether the files' load was taken in (by a reader or by its delivery).
    bool loaded() const { return m_load == nullptr; }
    // Records a readings dictionary (kind text to reading); the model's readings changes call it.
    void record(const ModelReadings& readings);
    // Waits until both files are written as asked so far (tests, before sleep, the end).
    void flushWrites();

    // ---- Provider status pages
    const ProviderStatusSnapshot& providerStatuses() const { return m_statuses; }
    // The status poller publishes each pass here.
    void setProviderStatuses(ProviderStatusSnapshot statuses);

    // ---- Reading texts and provider cards
    // "Updated 3:41 PM" for the latest observation of any reading, else "Not refreshed yet".
    std::string updatedText() const;
    // Asks the central model to refresh every kind at once (only connected, switched-on kinds
    // while models collection is on are refreshed).
    void refresh();
    WindowPair windowPair(const ModelKind& kind) const;
    // One card per switched-on kind, in kind order.
    std::vector<ProviderCardModel> providerCards(Date now) const;
    ProviderCardModel providerCard(const ModelKind& kind, Date now) const;
    BalanceDisplay balanceDisplay(const std::optional<UsageWindow>& window, const std::string& title, int minutes,
        Date now, UsageStatus status, const ModelKind& kind) const;

    // ---- Preferences and the panel reading
    ModelsPreferences& preferences() { return m_preferences; }
    const ModelsPreferences& preferences() const { return m_preferences; }
    // "provider.<kind>.enabled" as the central model reads it.
    bool isEnabled(const ModelKind& kind) const;
    bool codexEnabled() const { return isEnabled(ModelKind::codex()); }
    bool claudeEnabled() const { return isEnabled(ModelKind::claude()); }
    bool geminiEnabled() const { return isEnabled(ModelKind::gemini()); }
    // Of Codex, Claude, Gemini: those switched on whose graph switch is not off.
    std::vector<ProviderKind> graphProviders() const;
    // The window whose figure the panel shows for the kind.
    std::optional<UsageWindow> menuBarWindow(const ModelKind& kind) const;
    // An incident on the provider's status page, or use ahead of pace on a fresh reading.
    bool showsWarning(const ModelKind& kind) const;
    UsageStatus menuBarStatus() const;
    // The item's text: "Cl 42%  C! 91%", "Icon only", "OK" or "QL".
    std::string menuBarItems() const;
    // "Cl 42%", "C! 91%", "G —", "Cl:W Ⅱ".
    std::string menuBarItemText(const ModelKind& kind) const;
    // The status, the three warnings and the text at once, as the functions above answer them now.
    // Asked on every status turn: kept until the store's content changes or the moment turns a
    // reading stale or a use ahead of pace.
    const MenuBarReading& menuBarReading() const;

    // ---- What the per-provider view model reads
    ModelInsightSources insightSources(const LocalUsageLookup& local) const;

    // The status-page provider of a kind: Claude for every Claude identity.
    static std::optional<ProviderKind> providerOf(const ModelKind& kind);

signals:
    // After any change the models views show: the central model's, a new record, a preference.
    void changed();
    // After `detailed` changed.
    void detailedChanged();

private:
    struct LoadSlot;
    static QCoro::Task<> awaitLoad(LoopGuard<UsageStore> guard, std::shared_ptr<LoadSlot> slot);
    // Takes the files' load in when it was not yet, without a signal; the saves it asks for wait
    // for saveLoaded.
    void joinLoad() const;
    const UsageRecorder& recorder() const
    {
        joinLoad();
        return m_recorder;
    }
    // Asks for the saves of a load taken in; true when there was one.
    bool saveLoaded();
    const ModelReading* reading(const ModelKind& kind) const;
    // The reading's observation and the models interval; no pace window.
    MenuBarTimes readingTimes(const ModelReading* reading) const;
    bool isFreshReading(const ModelReading* reading, Date now) const;
    MenuBarTimes menuBarTimes(const ModelKind& kind) const;
    bool showsWarning(const ModelKind& kind, Date now) const;
    std::string menuBarItems(Date now) const;
    std::string menuBarItemText(const ModelKind& kind, Date now) const;
    void preferencesChanged();
    void saveRows();
    void saveHistory();

    Services m_services;
    std::optional<std::filesystem::path> m_folder;
    ModelsPreferences m_preferences;
    // The files' load until it is taken in; then the recorder holds what it read.
    mutable std::shared_ptr<LoadSlot> m_load;
    mutable UsageRecorder m_recorder;
    mutable std::uint64_t m_rowsVersion = 0;
    // A load was taken in and its saves were not yet asked for; the rows file is due too.
    mutable std::optional<bool> m_loadedUnsaved;
    ProviderStatusSnapshot m_statuses;
    // Grows with every change the panel reading may follow: the central model's (but traffic),
    // a record, the provider statuses, any user default.
    mutable std::uint64_t m_panelVersion = 0;
    struct PanelCache {
        std::uint64_t version = 0;
        // The further Claude accounts the kinds and their labels come from (a process-wide list).
        std::vector<ModelKind::Account> accounts;
        // Each kind's times and their bits when `reading` was made.
        std::vector<std::pair<MenuBarTimes, std::uint8_t>> kinds;
        MenuBarReading reading;
    };
    mutable std::optional<PanelCache> m_panel;
    mutable ModelSampleCache m_samples;
    LoopTask m_loadTask;
    // Declared last: it is finished, with every write asked for, before the rest goes.
    CoalescingWriter m_writer { "tv-usage-save" };
};

} // namespace tallyvane
