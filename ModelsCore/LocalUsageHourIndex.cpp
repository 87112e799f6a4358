/*
 * Condenses a usage ledger into arrays sorted by hour and answers questions about time ranges from
 * them. The constructor does the sorting, replaces project, model and session texts by small
 * numbers, and adds up one total per hour. Queries that need names or token kinds walk the
 * entries, while plain totals and calendar views use the shorter hour list; both find their start
 * by binary search. The sorted order is therefore what all range queries depend on.
 */
#include "ModelsCore/LocalUsageHourIndex.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <unordered_map>

#include "MeterCore/Utf8Text.h"

namespace tallyvane {

namespace {

// Numbers texts in the order they are first met; views point into the ledger being indexed.
class NameTable {
public:
    explicit NameTable(std::vector<std::string>& names)
        : m_names(names)
    {
    }

    // The next number is the current length of the list, so names[id] gives the text back: "a",
    // "b", "a" yield 0, 1, 0. The map's keys view the caller's text rather than the stored copy,
    // because copies may move when the vector grows.
    LocalUsageHourIndex::NameId id(const std::string& text)
    {
        const auto [it, inserted] = m_ids.try_emplace(text, LocalUsageHourIndex::NameId(m_names.size()));
        if (inserted)
            m_names.push_back(text);
        return it->second;
    }

private:
    std::vector<std::string>& m_names;
    std::unordered_map<std::string_view, LocalUsageHourIndex::NameId> m_ids;
};

} // namespace

// Names must be numbered before they are made presentable, since the numbering compares the
// ledger's own spelling.
LocalUsageHourIndex::LocalUsageHourIndex(const LocalUsageLedger& ledger)
    : m_tool(ledger.tool)
    , m_scannedAt(ledger.scannedAt)
    , m_rates(ledger.sortedRates())
{
    // The hour beside each pointer: the sort never reaches into the scattered buckets.
    std::vector<std::pair<std::int64_t, const LocalUsageBucket*>> sorted;
    sorted.reserve(ledger.buckets.size());
    for (const auto& entry : ledger.buckets)
        sorted.emplace_back(entry.second.hour, &entry.second);
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    NameTable projects(m_projects);
    NameTable models(m_models);
    NameTable sessions(m_sessionNames);
    m_entries.reserve(sorted.size());
    for (const auto& [hour, bucket] : sorted) {
        m_entries.push_back(
            { bucket->hour, projects.id(bucket->project), models.id(bucket->model), sessions.id(bucket->session),
                bucket->tokens, bucket->cached, bucket->fresh, bucket->output, bucket->turns });
        // Equal hours are neighbours after the sort, so comparing with the last total is enough to
        // fold them into one.
        if (m_hours.empty() || m_hours.back().hour != bucket->hour)
            m_hours.push_back({ bucket->hour, 0, 0 });
        m_hours.back().tokens = saturatingAdd(m_hours.back().tokens, bucket->tokens);
        // Kept as a plain floating point sum beside the saturating one; weekdayHourGrid adds these
        // up.
        m_hours.back().plainTokens += double(bucket->tokens);
    }

    // The logs' folders, models and branches are shown: each on one line with its controls visible.
    for (auto* names : { &m_projects, &m_models })
        for (auto& name : *names)
            name = Utf8Text::visibleControls(name);
    // Only the sessions some bucket names are ever asked for.
    m_sessionRecords.reserve(m_sessionNames.size());
    // Session names were left as the ledger spells them, because they are the keys looked up here.
    // One record is added per name, even an empty one, so that a session's number also indexes
    // m_sessionRecords.
    for (const auto& name : m_sessionNames) {
        const auto record = ledger.sessions.find(name);
        auto& kept = m_sessionRecords.emplace_back(
            record == ledger.sessions.end() ? std::nullopt : std::optional<LocalSession>(record->second));
        if (kept) {
            kept->project = Utf8Text::visibleControls(kept->project);
            if (kept->branch)
                kept->branch = Utf8Text::visibleControls(*kept->branch);
        }
    }
}

// Returns a half-open pointer range in which the hours of both `from` and `to` are included whole.
// With entries at hours 10, 11, 11 and 13, asking from 11 to 11 gives positions 1 up to but not
// including 3. Without `to` the range runs to the end.
std::pair<const LocalUsageHourIndex::Entry*, const LocalUsageHourIndex::Entry*> LocalUsageHourIndex::entries(
    Date from, std::optional<Date> to) const
{
    const auto lo = hourNumber(from);
    const auto first = std::lower_bound(m_entries.begin(), m_entries.end(), lo,
        [](const Entry& entry, std::int64_t hour) { return entry.hour < hour; });
    auto last = m_entries.end();
    if (to) {
        const auto hi = hourNumber(*to);
        // Searching from `first` makes a range whose end lies before its start come out empty.
        last = std::upper_bound(
            first, m_entries.end(), hi, [](std::int64_t hour, const Entry& entry) { return hour < entry.hour; });
    }
    const Entry* base = m_entries.data();
    return { base + (first - m_entries.begin()), base + (std::max(first, last) - m_entries.begin()) };
}

// Gives the one-past-the-end pointer when no hour is late enough, so callers must compare before
// they read.
const LocalUsageHourIndex::HourTotal* LocalUsageHourIndex::firstHourFrom(Date from) const
{
    const auto lo = hourNumber(from);
    const auto first = std::lower_bound(m_hours.begin(), m_hours.end(), lo,
        [](const HourTotal& total, std::int64_t hour) { return total.hour < hour; });
    return m_hours.data() + (first - m_hours.begin());
}

std::int64_t LocalUsageHourIndex::totalTokens(Date from, std::optional<Date> to) const
{
    // Without an end the largest possible hour stands in, and the loop then stops only at the end
    // of the list.
    const auto hi = to ? hourNumber(*to) : std::numeric_limits<std::int64_t>::max();
    std::int64_t total = 0;
    for (const auto* hour = firstHourFrom(from); hour != m_hours.data() + m_hours.size() && hour->hour <= hi; ++hour)
        total = saturatingAdd(total, hour->tokens);
    return total;
}

// Groups by the ledger field the caller names; anything other than model or session is treated as
// the project.
std::vector<std::pair<std::string, std::int64_t>> LocalUsageHourIndex::groupedBuckets(
    Date since, std::string LocalUsageBucket::*field) const
{
    const bool byModel = field == &LocalUsageBucket::model;
    const bool bySession = field == &LocalUsageBucket::session;
    const auto& names = byModel ? m_models : bySession ? m_sessionNames : m_projects;
    const auto key = byModel ? &Entry::model : bySession ? &Entry::session : &Entry::project;

    // An empty slot means the name has no entry in the range. A name whose entries sum to zero is
    // still listed.
    std::vector<std::optional<std::int64_t>> sums(names.size());
    const auto [first, last] = entries(since);
    for (const auto* entry = first; entry != last; ++entry) {
        auto& sum = sums[entry->*key];
        sum = saturatingAdd(sum.value_or(0), entry->tokens);
    }
    std::vector<std::pair<std::string, std::int64_t>> result;
    for (NameId id = 0; id < sums.size(); ++id)
        if (sums[id])
            result.emplace_back(names[id], *sums[id]);
    // Largest sum first; equal sums are ordered by name, which keeps the result independent of the
    // numbering.
    std::sort(result.begin(), result.end(),
        [](const auto& a, const auto& b) { return a.second != b.second ? a.second > b.second : a.first < b.first; });
    return result;
}

// Adds the three token kinds separately over the entries from the hour of `since` onward.
LocalTokenMix LocalUsageHourIndex::tokenMix(Date since) const
{
    LocalTokenMix mix;
    const auto [first, last] = entries(since);
    for (const auto* entry = first; entry != last; ++entry) {
        mix.cached = saturatingAdd(mix.cached, entry->cached);
        mix.fresh = saturatingAdd(mix.fresh, entry->fresh);
        mix.output = saturatingAdd(mix.output, entry->output);
    }
    return mix;
}

// Recounts sessions from their entries in the range: one with 100 tokens in its record but 30
// since the start is returned with 30. Its turns and models are replaced likewise, the other
// fields come from the record.
std::vector<LocalSession> LocalUsageHourIndex::sessionsActive(Date since) const
{
    struct Recount {
        std::int64_t tokens = 0;
        std::int64_t turns = 0;
        std::vector<std::pair<NameId, std::int64_t>> models;
    };
    std::vector<std::optional<Recount>> recounts(m_sessionNames.size());
    const auto [first, last] = entries(since);
    for (const auto* entry = first; entry != last; ++entry) {
        // Entries whose session has no record in the ledger are left out, as there is nothing to
        // describe them with.
        if (!m_sessionRecords[entry->session])
            continue;
        auto& recount = recounts[entry->session];
        if (!recount)
            recount.emplace();
        recount->tokens = saturatingAdd(recount->tokens, entry->tokens);
        recount->turns = saturatingAdd(recount->turns, entry->turns);
        // A session uses a handful of models: a short list beats a map here.
        auto model = std::find_if(recount->models.begin(), recount->models.end(),
            [&](const auto& pair) { return pair.first == entry->model; });
        // Inserting may move the list's storage, so the returned iterator has to replace the old
        // one.
        if (model == recount->models.end())
            model = recount->models.insert(model, { entry->model, 0 });
        model->second = saturatingAdd(model->second, entry->tokens);
    }
    std::vector<LocalSession> result;
    for (NameId id = 0; id < recounts.size(); ++id) {
        if (!recounts[id])
            continue;
        // A copy, so the stored record stays untouched for later queries.
        LocalSession session = *m_sessionRecords[id];
        session.tokens = recounts[id]->tokens;
        session.turns = recounts[id]->turns;
        session.models.clear();
        for (const auto& [model, tokens] : recounts[id]->models)
            session.models.emplace(m_models[model], tokens);
        result.push_back(std::move(session));
    }
    std::sort(result.begin(), result.end(),
        [](const auto& a, const auto& b) { return a.tokens != b.tokens ? a.tokens > b.tokens : a.id < b.id; });
    return result;
}

std::map<Date, std::int64_t> LocalUsageHourIndex::dailyTotals(Date since, const Calendar& calendar) const
{
    std::map<Date, std::int64_t> result;
    for (const auto* hour = firstHourFrom(since); hour != m_hours.data() + m_hours.size(); ++hour) {
        // An hour's tokens count wholly toward the day in which the hour starts; hour 24 begins at
        // second 86400. Days without usage get no key.
        auto& total = result[calendar.startOfDay(dateFromUnixSeconds(double(hour->hour) * 3600.0))];
        total = saturatingAdd(total, hour->tokens);
    }
    return result;
}

WeekdayHourGrid LocalUsageHourIndex::weekdayHourGrid(Date since, const Calendar& calendar) const
{
    WeekdayHourGrid grid {};
    for (const auto* hour = firstHourFrom(since); hour != m_hours.data() + m_hours.size(); ++hour) {
        const LocalDateTime local = calendar.local(dateFromUnixSeconds(double(hour->hour) * 3600.0));
        // Shifts the weekday to a row: 2 goes to row 0, 7 to row 5 and 1 to row 6. The range check
        // keeps the indexes inside the grid.
        if (local.weekday >= 1 && local.weekday <= 7 && local.hour >= 0 && local.hour <= 23)
            grid[std::size_t((local.weekday + 5) % 7)][std::size_t(local.hour)] += hour->plainTokens;
    }
    return grid;
}

std::optional<Date> LocalUsageHourIndex::firstActivity() const
{
    if (m_entries.empty())
        return std::nullopt;
    // The entries are sorted by hour, so the first one is the earliest.
    return m_entries.front().start();
}

} // namespace tallyvane
