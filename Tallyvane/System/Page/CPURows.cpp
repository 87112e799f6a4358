/*
 * Builds the processor table's rows and its chart's time steps from live snapshots or from
 * archived buckets. Rows come first: namedApps picks from them the applications that get a column
 * of their own, and the step functions add up everything else as "Other". Rows are in percent and
 * steps in cores, a hundredth of that. CPU time that no process accounts for is handled separately
 * in each path. ArchiveStepCache gives the archive's steps while reusing the rows of buckets it
 * has already summed.
 */
#include "Tallyvane/System/Page/CPURows.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>

#include "MeterCore/ProcessAttribution.h"
#include "Tallyvane/System/Page/SystemFormat.h"

namespace tallyvane::CPURows {

namespace {

constexpr std::string_view kSystemName = ProcessAttribution::macOSGroup;

// Stable, so rows with equal CPU keep their earlier order and do not swap places between updates.
void sortBusiestFirst(std::vector<CPURow>& rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const CPURow& a, const CPURow& b) { return a.cpu > b.cpu; });
}

std::optional<std::string> busiestItem(const AppUsage& app)
{
    const ProcessItemUsage* busiest = nullptr;
    // The strict comparison keeps the first of equally busy items.
    for (const auto& item : app.items)
        if (!busiest || item.cpu > busiest->cpu)
            busiest = &item;
    if (!busiest)
        return std::nullopt;
    // An item is the group of an application's processes of one name: its share is theirs.
    return busiest->label + " " + SystemFormat::percent(busiest->cpu);
}

// The values of one time step, gathered without a map: the named applications take their slots,
// everything else adds up as "Other".
class StepValues {
public:
    explicit StepValues(const std::vector<std::string>& named)
        : m_named(named)
        , m_values(named.size(), 0.0)
    {
    }

    void add(std::string_view name, double percent)
    {
        for (std::size_t i = 0; i < m_named.size(); ++i)
            if (m_named[i] == name) {
                m_values[i] += percent;
                return;
            }
        m_other += percent;
    }

    // Adds a bucket's applications, ordered by name as the archive keeps them, matched against
    // the named ones in one pass: a week holds a thousand buckets of forty names each.
    void addOrdered(const std::map<std::string, ProcessUsageArchive::Entry>& apps)
    {
        // Built on the first call and kept for later buckets. Sorting pairs each name with its
        // original slot: for named { "b", "a" } the order is a with slot 1, then b with slot 0.
        if (m_order.size() != m_named.size()) {
            for (std::size_t i = 0; i < m_named.size(); ++i)
                m_order.emplace_back(m_named[i], i);
            std::sort(m_order.begin(), m_order.end());
        }
        // Both sequences ascend, so next does not have to go back. It stays on a match, and the
        // following, greater name moves it on.
        auto next = m_order.begin();
        for (const auto& [name, entry] : apps) {
            while (next != m_order.end() && next->first < name)
                ++next;
            if (next != m_order.end() && next->first == name)
                m_values[next->second] += entry.averageCPU();
            else
                m_other += entry.averageCPU();
        }
    }

    // Appends the step's row in cores, the named applications' then "Other", and starts the next.
    void flush(std::vector<double>& cores)
    {
        // Named values go out in slot order with "Other" last, the column order of emptySteps.
        // Zeroing each one lets the same object serve the next step.
        for (double& value : m_values) {
            cores.push_back(value / 100);
            value = 0;
        }
        cores.push_back(m_other / 100);
        m_other = 0;
    }

private:
    // A reference, and m_order holds views into its strings, so the vector must outlive this
    // object and stay unchanged.
    const std::vector<std::string>& m_named;
    std::vector<double> m_values;
    std::vector<std::pair<std::string_view, std::size_t>> m_order;
    double m_other = 0;
};

} // namespace

std::vector<CPURow> fromSnapshot(
    const std::vector<AppUsage>& apps, bool fromHelper, double unattributed, bool partialTable)
{
    std::vector<CPURow> rows;
    rows.reserve(apps.size() + 1);
    // One snapshot knows no history, so the peak starts as the current value; live replaces it.
    for (const auto& app : apps)
        rows.push_back({ app.name, app.cpu, app.cpu, busiestItem(app) });
    // Without the helper the unattributed share belongs to the system's row, and any positive
    // share creates that row if it is absent. With the helper it gets a row of its own, from 1
    // percent up. A share of 0.4 therefore shows in the first case and not in the second.
    if (!fromHelper) {
        const auto system
            = std::find_if(rows.begin(), rows.end(), [](const CPURow& r) { return r.name == kSystemName; });
        if (system != rows.end()) {
            system->cpu += unattributed;
            system->peak += unattributed;
            // A share of 1 or less leaves the system's busiest item as the row's detail.
            if (unattributed > 1)
                system->top = kSystemTop;
        } else if (unattributed > 0) {
            rows.push_back({ std::string(kSystemName), unattributed, unattributed, kSystemTop });
        }
    } else if (unattributed >= 1) {
        rows.push_back({ std::string(ProcessAttribution::unattributedGroup(partialTable)), unattributed, unattributed,
            partialTable ? kOutsideTop : kShortLivedTop });
    }
    sortBusiestFirst(rows);
    return rows;
}

std::vector<CPURow> fromSummaries(const PeriodSummaries::Summary& summaries)
{
    std::vector<CPURow> rows;
    rows.reserve(summaries.size());
    // The unattributed entry is held back here, since it is merged into the system's row below and
    // would otherwise count twice.
    for (const auto& [name, entry] : summaries)
        if (name != ProcessUsageArchive::unattributedKey)
            rows.push_back({ name, entry.averageCPU(), entry.peakCPU, std::nullopt });
    if (const auto unattributed = summaries.find(ProcessUsageArchive::unattributedKey);
        unattributed != summaries.end()) {
        const double average = unattributed->second.averageCPU();
        const auto system
            = std::find_if(rows.begin(), rows.end(), [](const CPURow& r) { return r.name == kSystemName; });
        if (system != rows.end()) {
            // The peaks are added as they stand, although the two may not have peaked together.
            system->cpu += average;
            system->peak += unattributed->second.peakCPU;
            system->top.reset();
        } else {
            rows.push_back({ std::string(kSystemName), average, unattributed->second.peakCPU, std::nullopt });
        }
    }
    sortBusiestFirst(rows);
    return rows;
}

std::vector<CPURow> live(
    const std::optional<ProcessUsageSnapshot>& latest, const std::vector<ProcessUsageSnapshot>& live)
{
    std::unordered_map<std::string, double> peaks;
    // Each snapshot goes through fromSnapshot, so a peak includes the unattributed share in the
    // same way as the row it is set on.
    for (const auto& snapshot : live)
        for (const auto& row :
            fromSnapshot(snapshot.apps, snapshot.fromHelper, snapshot.unattributedCPU, snapshot.partialTable)) {
            auto [entry, added] = peaks.try_emplace(row.name, row.cpu);
            if (!added)
                entry->second = std::max(entry->second, row.cpu);
        }
    auto rows = latest ? fromSnapshot(latest->apps, latest->fromHelper, latest->unattributedCPU, latest->partialTable)
                       : std::vector<CPURow> {};
    // A name that appears in none of the live snapshots keeps its own value as the peak.
    for (auto& row : rows)
        if (const auto peak = peaks.find(row.name); peak != peaks.end())
            row.peak = peak->second;
    return rows;
}

// Takes the first seven rows of at least 3 percent in the order given, so the rows must be sorted
// busiest first for these to be the busiest.
std::vector<std::string> namedApps(const std::vector<CPURow>& rows)
{
    std::vector<std::string> named;
    for (const auto& row : rows) {
        if (named.size() == 7)
            break;
        if (row.cpu >= 3)
            named.push_back(row.name);
    }
    return named;
}

namespace {

CPUSteps emptySteps(const std::vector<std::string>& named)
{
    CPUSteps steps;
    steps.names = named;
    steps.names.emplace_back(kOther);
    return steps;
}

} // namespace

// The cells lie step by step, one for each name. NaN marks a name without a value at that time and
// gives no point, whereas a zero does.
std::vector<CPUPoint> pointsOf(const CPUSteps& steps)
{
    std::vector<CPUPoint> points;
    points.reserve(steps.cores.size());
    for (std::size_t t = 0; t < steps.times.size(); ++t)
        for (std::size_t n = 0; n < steps.names.size(); ++n)
            if (const double cores = steps.at(t, n); !std::isnan(cores))
                points.push_back({ steps.times[t], steps.names[n], cores });
    return points;
}

CPUSteps stepsOf(const std::vector<CPUPoint>& points)
{
    CPUSteps steps;
    std::unordered_map<std::string, std::size_t> index;
    // All names are gathered before any cell is placed, because the width of a step must be final
    // for the index below to hold.
    for (const auto& point : points)
        if (index.try_emplace(point.name, steps.names.size()).second)
            steps.names.push_back(point.name);
    for (std::size_t p = 0; p < points.size(); ++p) {
        // A step begins where the time differs from the previous point's, so points of one time
        // must stand next to each other.
        if (p == 0 || points[p].time != points[p - 1].time) {
            steps.times.push_back(points[p].time);
            steps.cores.resize(steps.cores.size() + steps.names.size(), NAN);
        }
        double& value = steps.cores[(steps.times.size() - 1) * steps.names.size() + index.at(points[p].name)];
        // The first value replaces NaN, and a repeated name at the same time adds up: 0.5 and 0.25
        // give 0.75.
        value = std::isnan(value) ? points[p].cores : value + points[p].cores;
    }
    return steps;
}

CPUSteps liveSteps(const std::vector<ProcessUsageSnapshot>& live, const std::vector<std::string>& named)
{
    auto steps = emptySteps(named);
    // The names already include "Other", so this is the exact number of cells.
    steps.cores.reserve(live.size() * steps.names.size());
    StepValues step(named);
    for (const auto& snapshot : live) {
        for (const auto& app : snapshot.apps)
            step.add(app.name, app.cpu);
        // Counted as the system's whichever reader took the snapshot, unlike the rows.
        step.add(kSystemName, snapshot.unattributedCPU);
        step.flush(steps.cores);
        steps.times.push_back(snapshot.time);
    }
    return steps;
}

std::vector<CPUPoint> liveSeries(const std::vector<ProcessUsageSnapshot>& live, const std::vector<std::string>& named)
{
    return pointsOf(liveSteps(live, named));
}

CPUSteps archiveSteps(const ProcessUsageArchive& archive, Date start, const std::vector<std::string>& named)
{
    auto steps = emptySteps(named);
    StepValues step(named);
    for (const auto& bucket : archive.buckets) {
        if (bucket.start < start)
            continue;
        step.addOrdered(bucket.apps);
        // Lands in the system's column if that is named, else in "Other".
        step.add(kSystemName, bucket.unattributedCPU.averageCPU());
        step.flush(steps.cores);
        steps.times.push_back(bucket.start);
    }
    return steps;
}

std::vector<CPUPoint> archiveSeries(
    const ProcessUsageArchive& archive, Date start, const std::vector<std::string>& named)
{
    return pointsOf(archiveSteps(archive, start, named));
}

// Stores numbers in place of names and no columns, so a kept row stays usable when the named
// applications change. A name keeps the number it first got, and a new one takes the current size
// of m_ids.
ArchiveStepCache::Row ArchiveStepCache::row(const ProcessUsageArchive::Bucket& bucket)
{
    Row made { bucket.start, bucket.unattributedCPU.samples, {}, bucket.unattributedCPU.averageCPU() };
    made.apps.reserve(bucket.apps.size());
    for (const auto& [name, entry] : bucket.apps)
        made.apps.emplace_back(m_ids.try_emplace(name, std::uint32_t(m_ids.size())).first->second, entry.averageCPU());
    ++m_bucketsSummed;
    return made;
}

CPUSteps ArchiveStepCache::steps(const ProcessUsageArchive& archive, Date start, const std::vector<std::string>& named)
{
    m_bucketsSummed = 0;
    auto steps = emptySteps(named);
    const std::size_t other = named.size();
    // The column of each name's number: a named application's own, else "Other"; the names first
    // seen in the buckets below are not named.
    for (const auto& name : named)
        m_ids.try_emplace(name, std::uint32_t(m_ids.size()));
    // Names known from earlier calls but not named now point to "Other". Numbers given out later
    // in this call lie past the end and are sent there too.
    std::vector<std::size_t> column(m_ids.size(), other);
    std::size_t systemColumn = other;
    for (std::size_t i = 0; i < named.size(); ++i) {
        column[m_ids.at(named[i])] = i;
        if (named[i] == kSystemName)
            systemColumn = i;
    }
    // Collects the rows that the next call may reuse; those of buckets no longer shown are left
    // behind.
    std::vector<Row> kept;
    kept.reserve(m_closed.size() + 1);
    auto next = m_closed.begin();
    std::vector<double> values(named.size() + 1);
    for (std::size_t b = 0; b < archive.buckets.size(); ++b) {
        const auto& bucket = archive.buckets[b];
        if (bucket.start < start)
            continue;
        // A closed bucket counts as unchanged when its start, its sample count and its number of
        // applications all agree; otherwise it is summed again.
        const auto same = [&bucket](const Row& row) {
            return row.start == bucket.start && row.snapshots == bucket.unattributedCPU.samples
                && row.apps.size() == bucket.apps.size();
        };
        // Holds the last bucket's row for this pass only. It does not enter kept, so the next call
        // sums that bucket afresh.
        std::optional<Row> open;
        const Row* shown = nullptr;
        if (b + 1 == archive.buckets.size()) {
            // The last bucket may still take in readings.
            shown = &open.emplace(row(bucket));
        } else if (const auto found = std::find_if(next, m_closed.end(), same); found != m_closed.end()) {
            // Rows and buckets run in the same order, so the search resumes after the match, which
            // also keeps it off the row just moved from. A failed search leaves next in place for
            // the following bucket.
            next = found + 1;
            shown = &kept.emplace_back(std::move(*found));
        } else {
            shown = &kept.emplace_back(row(bucket));
        }
        std::ranges::fill(values, 0.0);
        // Several applications may share the "Other" column, hence the addition.
        for (const auto& [id, cpu] : shown->apps)
            values[id < column.size() ? column[id] : other] += cpu;
        values[systemColumn] += shown->unattributed;
        for (const double value : values)
            steps.cores.push_back(value / 100);
        steps.times.push_back(bucket.start);
    }
    // Replaced at the end, since the loop still searches and moves from the old rows.
    m_closed = std::move(kept);
    return steps;
}

} // namespace tallyvane::CPURows
