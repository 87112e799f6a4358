#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "MeterCore/Date.h"
#include "ModelsCore/QuotaObservation.h"
#include "ModelsCore/UsageRecords.h"
#include "Tallyvane/Model/ModelKind.h"
#include "Tallyvane/Model/ModelReading.h"
#include "Tallyvane/Models/ChunkedList.h"

namespace tallyvane {

// The models store's two kept lists: the allowance rows (one per reported window per fetch, as
// QuotaAnalysis::recentRows keeps them) and the short usage history (one entry per confirmed
// observation of Claude, Codex or Gemini, seven days, at most 12,000), with the keys that make a
// repeated notification cheap. A plain value; main thread only.
//
// Both lists are chunked lists (rows leave at the front as they age, new ones join at the back, so
// a change costs what changed, not the whole list): a writer on another thread takes a snapshot
// that shares their chunks, and a change copies only a chunk at an end that a snapshot still holds.
class UsageRecorder {
public:
    using Rows = std::vector<QuotaObservation>;
    using History = std::vector<UsageHistoryEntry>;
    using RowList = ChunkedList<QuotaObservation>;
    using EntryList = ChunkedList<UsageHistoryEntry>;

    static constexpr double kHistorySeconds = 604'800;
    static constexpr std::size_t kMaxHistoryEntries = 12'000;
    static constexpr const char* kSourceLabel = "Tallyvane owned session";
    static constexpr const char* kLegacyResetText = "Legacy history \u00b7 reset not stored";

    // The history as stored; the rows through recentRows, or without readable rows the history
    // converted into rows (five-hour and weekly per entry, kept in memory as they are).
    UsageRecorder(History history, std::optional<Rows> rows, Date now);

    struct Outcome {
        bool rowsChanged = false; // a fetch not seen before: the rows file is due
    };
    // Rows of every fetch not seen yet, then history entries of new confirmed observations of the
    // last seven days; the history is pruned on every call.
    Outcome record(const ModelReadings& readings, const std::vector<ModelKind>& kinds, Date now,
        const std::function<std::string()>& newID = {});

    const RowList& rows() const { return m_rows; }
    const EntryList& history() const { return m_history; }
    std::shared_ptr<const RowList> rowsSnapshot() const { return std::make_shared<const RowList>(m_rows); }
    std::shared_ptr<const EntryList> historySnapshot() const { return std::make_shared<const EntryList>(m_history); }
    // Whether a fetch (display name, read time) has rows among the kept ones.
    bool knowsFetch(const std::string& provider, Date readAt) const;

private:
    struct FetchKey {
        std::string provider;
        double seconds;
        bool operator==(const FetchKey&) const = default;
    };
    struct ObservationKey {
        ProviderKind provider;
        double seconds;
        bool operator==(const ObservationKey&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const FetchKey& key) const;
        std::size_t operator()(const ObservationKey& key) const;
    };

    void recordRows(std::vector<std::pair<FetchKey, Rows>> fetches, Date now);
    // The incremental form of recentRows over rows that already are its result.
    void mergeRows(std::vector<std::pair<FetchKey, Rows>> fetches, Date now);
    bool hasRowsOf(const FetchKey& key) const;
    void rebuildRecordedFetches();
    void rebuildObservationKeys();
    // Drops the entries older than the cutoff and the earliest beyond the count, with their keys.
    void pruneHistory(Date cutoff);

    RowList m_rows;
    EntryList m_history;
    // False while the rows are the history's conversion, which recentRows has not seen yet.
    bool m_rowsKept = true;
    std::unordered_set<FetchKey, KeyHash> m_recordedFetches;
    // Entries per key: a stored history may repeat one.
    std::unordered_map<ObservationKey, int, KeyHash> m_observationKeys;
};

} // namespace tallyvane
