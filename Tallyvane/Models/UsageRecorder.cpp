/*
 * Folds model readings into the allowance rows and the usage history, both kept oldest first.
 * record passes unseen fetches to recordRows, which merges them into rows already filtered or, the
 * first time after a legacy conversion, sends everything through recentRows. It then adds history
 * entries for new confirmed observations and prunes. Two key tables mirror the lists, so whatever
 * drops rows or entries must also drop their keys, or a later reading would wrongly pass for
 * known.
 */
#include "Tallyvane/Models/UsageRecorder.h"

#include <algorithm>
#include <iterator>

#include "MeterCore/UUID.h"
#include "ModelsCore/QuotaAnalysis.h"
#include "Tallyvane/Models/WindowPair.h"

namespace tallyvane {

namespace {

// Compares the fetch time only, so rows of one instant count as equal and the stable sort and
// merge keep their order.
bool earlierFetch(const QuotaObservation& a, const QuotaObservation& b)
{
    return a.fetchedAt < b.fetchedAt;
}

// The rows of one legacy entry: five-hour, then weekly, each when its percentage is there.
void appendConverted(const UsageHistoryEntry& entry, UsageRecorder::RowList& rows)
{
    // The capture time serves as both observation and fetch time, and the reset date stays empty
    // with the legacy text in its place.
    const auto add = [&](const char* window, const std::optional<double>& used) {
        if (used)
            rows.push_back({ std::string(rawValue(entry.provider)), window, *used, entry.capturedAt, entry.capturedAt,
                std::nullopt, std::string(UsageRecorder::kLegacyResetText), true });
    };
    add("5-hour", entry.primaryUsedPercent);
    add("Weekly", entry.secondaryUsedPercent);
}

} // namespace

std::size_t UsageRecorder::KeyHash::operator()(const FetchKey& key) const
{
    // Key equality compares the seconds exactly, so a key to look up must come from unixSeconds
    // just as the stored one did.
    return std::hash<std::string> {}(key.provider) * 31 + std::hash<double> {}(key.seconds);
}

std::size_t UsageRecorder::KeyHash::operator()(const ObservationKey& key) const
{
    return static_cast<std::size_t>(key.provider) * 31 + std::hash<double> {}(key.seconds);
}

UsageRecorder::UsageRecorder(History history, std::optional<Rows> rows, Date now)
    : m_history(std::make_move_iterator(history.begin()), std::make_move_iterator(history.end()))
{
    // Only missing rows lead to the conversion; a list that is present but empty stays empty.
    if (rows) {
        auto kept = QuotaAnalysis::recentRows(*rows, now);
        m_rows = RowList(std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end()));
    } else {
        for (const auto& entry : m_history)
            appendConverted(entry, m_rows);
        // An empty list already meets the order mergeRows relies on, so it needs no first pass
        // through recentRows.
        m_rowsKept = m_rows.empty();
    }
    rebuildRecordedFetches();
    rebuildObservationKeys();
}

UsageRecorder::Outcome UsageRecorder::record(const ModelReadings& readings, const std::vector<ModelKind>& kinds,
    Date now, const std::function<std::string()>& newID)
{
    // Points into kinds and readings, which outlive the call; nothing here may be kept beyond it.
    std::vector<std::pair<const ModelKind*, const ModelReading*>> present;
    for (const auto& kind : kinds) {
        const auto found = readings.find(kind.rawValue);
        if (found != readings.end())
            present.emplace_back(&kind, &found->second);
    }

    std::vector<std::pair<FetchKey, Rows>> fetches;
    for (const auto& [kind, reading] : present) {
        FetchKey key { kind->displayName(), unixSeconds(reading->readAt) };
        // The insert is also the test: a fetch already known, or met earlier in this loop, adds
        // nothing.
        if (!m_recordedFetches.insert(key).second)
            continue;
        Rows made;
        made.reserve(reading->windows.size());
        for (const auto& window : reading->windows)
            made.push_back({ key.provider, window.title, window.used, reading->observed, reading->readAt, window.reset,
                window.resetText, reading->confirmed });
        fetches.emplace_back(std::move(key), std::move(made));
    }
    Outcome outcome;
    if (!fetches.empty()) {
        recordRows(std::move(fetches), now);
        outcome.rowsChanged = true;
    }

    const Date cutoff = now - Seconds(kHistorySeconds);
    for (const auto& [kind, reading] : present) {
        // Unconfirmed readings have given their rows above but never enter the history.
        if (!reading->confirmed || !reading->observed || !(*reading->observed > cutoff))
            continue;
        const auto provider = providerKindFromRawValue(kind->displayName());
        // Claims the key with a count of 1 for the entry pushed below. A key already there keeps
        // its count, as no entry is added.
        if (!provider || !m_observationKeys.try_emplace({ *provider, unixSeconds(*reading->observed) }, 1).second)
            continue;
        const auto pair = WindowPair::of(reading);
        UsageHistoryEntry entry { newID ? newID() : newUUID(), *provider, *reading->observed };
        if (pair.fiveHour) {
            entry.primaryUsedPercent = pair.fiveHour->used;
            // Never below none: a reading over its allowance leaves nothing, not a negative share.
            entry.primaryRemainingPercent = std::max(0.0, 100 - pair.fiveHour->used);
        }
        if (pair.sevenDay) {
            entry.secondaryUsedPercent = pair.sevenDay->used;
            entry.secondaryRemainingPercent = std::max(0.0, 100 - pair.sevenDay->used);
        }
        entry.sourceLabel = kSourceLabel;
        m_history.push_back(std::move(entry));
    }

    pruneHistory(cutoff);
    return outcome;
}

void UsageRecorder::pruneHistory(Date cutoff)
{
    const auto old = [&](const UsageHistoryEntry& entry) { return entry.capturedAt < cutoff; };
    auto& history = m_history;
    // Entries are recorded in time order, so the old ones are mostly a prefix.
    const auto prefix = std::find_if_not(history.begin(), history.end(), old) - history.begin();
    // A stored history may be out of order, so old entries can also sit behind newer ones.
    const bool scattered = std::any_of(history.begin() + prefix, history.end(), old);
    // Signed, so that 11,990 entries give -10 instead of wrapping round.
    const auto beyond = std::ptrdiff_t(history.size()) - std::ptrdiff_t(kMaxHistoryEntries);
    if (prefix == 0 && !scattered && beyond <= 0)
        return;
    // A key goes only with its last entry: of two stored entries sharing one, dropping the first
    // leaves a count of 1 and the observation stays known.
    const auto forget = [&](const UsageHistoryEntry& entry) {
        const auto found = m_observationKeys.find({ entry.provider, unixSeconds(entry.capturedAt) });
        if (found != m_observationKeys.end() && --found->second == 0)
            m_observationKeys.erase(found);
    };
    // Must run before the erase, as it reads the entries being dropped.
    std::for_each(history.begin(), history.begin() + prefix, forget);
    history.eraseFront(static_cast<std::size_t>(prefix));
    if (scattered) {
        History all(history.begin(), history.end());
        // A partition rather than a remove, because the dropped entries must stay intact behind
        // kept for forget to read. Being stable, it leaves the rest in order.
        const auto kept = std::stable_partition(all.begin(), all.end(), [&](const auto& e) { return !old(e); });
        std::for_each(kept, all.end(), forget);
        all.erase(kept, all.end());
        history = EntryList(std::make_move_iterator(all.begin()), std::make_move_iterator(all.end()));
    }
    // Counted after the old entries have gone: 12,005 recent ones lose their 5 earliest.
    if (history.size() > kMaxHistoryEntries) {
        const auto excess = history.size() - kMaxHistoryEntries;
        std::for_each(history.begin(), history.begin() + std::ptrdiff_t(excess), forget);
        history.eraseFront(excess);
    }
}

void UsageRecorder::recordRows(std::vector<std::pair<FetchKey, Rows>> fetches, Date now)
{
    // mergeRows may only run on rows that recentRows has already ordered and filtered.
    if (m_rowsKept) {
        mergeRows(std::move(fetches), now);
        return;
    }
    Rows all(m_rows.begin(), m_rows.end());
    for (auto& fetch : fetches)
        all.insert(
            all.end(), std::make_move_iterator(fetch.second.begin()), std::make_move_iterator(fetch.second.end()));
    auto kept = QuotaAnalysis::recentRows(all, now);
    m_rows = RowList(std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end()));
    m_rowsKept = true;
    // recentRows may drop old or new rows, so the keys, including those record has just inserted,
    // are made again from what stayed.
    rebuildRecordedFetches();
}

void UsageRecorder::mergeRows(std::vector<std::pair<FetchKey, Rows>> fetches, Date now)
{
    // The kept rows are recentRows' own result: oldest fetch first, valid, one per identity. So
    // the rows out of its 30 days are a prefix, and a new row can only repeat the identity of a
    // kept row fetched at the same instant.
    const Date cutoff = now - Seconds(QuotaAnalysis::kRecentSeconds);
    auto& rows = m_rows;
    // Fetches that may have lost their rows. They are checked at the end, since other rows of the
    // same fetch may remain.
    std::vector<FetchKey> gone;
    const auto firstKept = std::partition_point(
        rows.begin(), rows.end(), [&](const QuotaObservation& row) { return row.fetchedAt < cutoff; });
    for (auto it = rows.begin(); it != firstKept; ++it)
        gone.push_back({ it->provider, unixSeconds(it->fetchedAt) });
    rows.eraseFront(static_cast<std::size_t>(firstKept - rows.begin()));

    Rows incoming;
    std::unordered_set<std::string> seen;
    for (auto& fetch : fetches) {
        // record has already inserted this key, yet each of the fetch's rows may be turned away
        // below.
        gone.push_back(fetch.first);
        for (auto& row : fetch.second) {
            if (!(row.fetchedAt >= cutoff && isValidPercent(row.used)))
                continue;
            const auto id = row.id();
            // Catches repeats among the new rows; the search after it catches repeats of kept
            // ones.
            if (!seen.insert(id).second)
                continue;
            const auto [from, to] = std::equal_range(rows.begin(), rows.end(), row, earlierFetch);
            if (std::any_of(from, to, [&](const QuotaObservation& kept) { return kept.id() == id; }))
                continue;
            incoming.push_back(std::move(row));
        }
    }
    // Fetches arrive in the order of the kinds, not of their read times.
    std::stable_sort(incoming.begin(), incoming.end(), earlierFetch);
    // New rows no earlier than the last kept one just go at the back, and an equal time counts.
    // With the last kept row at 10:00, a first new one at 10:00 is appended and one at 9:59 is
    // merged.
    if (rows.empty() || incoming.empty() || !(incoming.front().fetchedAt < rows.back().fetchedAt)) {
        rows.append(std::make_move_iterator(incoming.begin()), std::make_move_iterator(incoming.end()));
    } else {
        // Only the rows fetched after the earliest new one move.
        const auto from = std::upper_bound(rows.begin(), rows.end(), incoming.front(), earlierFetch);
        Rows merged;
        merged.reserve(static_cast<std::size_t>(rows.end() - from) + incoming.size());
        // On equal times the kept rows come first. With kept rows at 9:00, 9:10 and 9:20 and new
        // ones at 9:05 and 9:15, merged holds 9:05, 9:10, 9:15 and 9:20, and only 9:00 stays in
        // place. The tail must be copied here before truncate drops it.
        std::merge(from, rows.end(), std::make_move_iterator(incoming.begin()), std::make_move_iterator(incoming.end()),
            std::back_inserter(merged), earlierFetch);
        rows.truncate(static_cast<std::size_t>(from - rows.begin()));
        rows.append(std::make_move_iterator(merged.begin()), std::make_move_iterator(merged.end()));
    }
    if (rows.size() > QuotaAnalysis::kMaximumRows) {
        // The first row to stay; the ones before it are the oldest beyond the limit.
        const auto excess = rows.end() - std::ptrdiff_t(QuotaAnalysis::kMaximumRows);
        for (auto it = rows.begin(); it != excess; ++it)
            gone.push_back({ it->provider, unixSeconds(it->fetchedAt) });
        rows.eraseFront(static_cast<std::size_t>(excess - rows.begin()));
    }
    // The keys are those of the kept rows: a fetch none of whose rows stayed is forgotten.
    for (const auto& key : gone)
        if (!hasRowsOf(key))
            m_recordedFetches.erase(key);
}

bool UsageRecorder::hasRowsOf(const FetchKey& key) const
{
    const auto& rows = m_rows;
    // The rows are ordered by fetch time, so a binary search finds the first of that instant, and
    // only rows sharing it are compared by provider.
    const auto from = std::partition_point(rows.begin(), rows.end(),
        [&](const QuotaObservation& row) { return unixSeconds(row.fetchedAt) < key.seconds; });
    for (auto it = from; it != rows.end() && unixSeconds(it->fetchedAt) == key.seconds; ++it)
        if (it->provider == key.provider)
            return true;
    return false;
}

bool UsageRecorder::knowsFetch(const std::string& provider, Date readAt) const
{
    return m_recordedFetches.contains({ provider, unixSeconds(readAt) });
}

void UsageRecorder::rebuildRecordedFetches()
{
    m_recordedFetches.clear();
    // An upper bound, as the rows of one fetch share a key.
    m_recordedFetches.reserve(m_rows.size());
    for (const auto& row : m_rows)
        m_recordedFetches.insert({ row.provider, unixSeconds(row.fetchedAt) });
}

void UsageRecorder::rebuildObservationKeys()
{
    m_observationKeys.clear();
    m_observationKeys.reserve(m_history.size());
    // Counts instead of marking, so that forget in pruneHistory can tell when the last entry of a
    // key goes.
    for (const auto& entry : m_history)
        ++m_observationKeys[{ entry.provider, unixSeconds(entry.capturedAt) }];
}

} // namespace tallyvane
