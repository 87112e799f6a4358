#include "Tallyvane/System/Page/CPURows.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "MeterCore/ProcessAttribution.h"
#include "Tallyvane/System/Page/SystemFormat.h"

namespace tallyvane::CPURows {

namespace {

constexpr std::string_view kSystemName = ProcessAttribution::systemGroup;

void sortBusiestFirst(std::vector<CPURow>& rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const CPURow& a, const CPURow& b) { return a.cpu > b.cpu; });
}

std::optional<std::string> busiestItem(const AppUsage& app)
{
    const ProcessItemUsage* busiest = nullptr;
    for (const auto& item : app.items)
        if (!busiest || item.cpu > busiest->cpu)
            busiest = &item;
    if (!busiest)
        return std::nullopt;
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
        if (m_order.size() != m_named.size()) {
            for (std::size_t i = 0; i < m_named.size(); ++i)
                m_order.emplace_back(m_named[i], i);
            std::sort(m_order.begin(), m_order.end());
        }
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

    void flush(std::vector<CPUPoint>& points, Date time)
    {
        for (std::size_t i = 0; i < m_named.size(); ++i) {
            points.push_back({ time, m_named[i], m_values[i] / 100 });
            m_values[i] = 0;
        }
        points.push_back({ time, kOther, m_other / 100 });
        m_other = 0;
    }

private:
    const std::vector<std::string>& m_named;
    std::vector<double> m_values;
    std::vector<std::pair<std::string_view, std::size_t>> m_order;
    double m_other = 0;
};

} // namespace

std::vector<CPURow> fromSnapshot(
    const std::vector<AppUsage>& apps, bool hasFootprints, double unattributed, bool partialTable)
{
    std::vector<CPURow> rows;
    rows.reserve(apps.size() + 1);
    for (const auto& app : apps)
        rows.push_back({ app.name, app.cpu, app.cpu, busiestItem(app) });
    if (!hasFootprints) {
        const auto system
            = std::find_if(rows.begin(), rows.end(), [](const CPURow& r) { return r.name == kSystemName; });
        if (system != rows.end()) {
            system->cpu += unattributed;
            system->peak += unattributed;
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
    for (const auto& snapshot : live)
        for (const auto& row :
            fromSnapshot(snapshot.apps, snapshot.hasFootprints, snapshot.unattributedCPU, snapshot.partialTable)) {
            auto [entry, added] = peaks.try_emplace(row.name, row.cpu);
            if (!added)
                entry->second = std::max(entry->second, row.cpu);
        }
    auto rows = latest
        ? fromSnapshot(latest->apps, latest->hasFootprints, latest->unattributedCPU, latest->partialTable)
        : std::vector<CPURow> {};
    for (auto& row : rows)
        if (const auto peak = peaks.find(row.name); peak != peaks.end())
            row.peak = peak->second;
    return rows;
}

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

std::vector<CPUPoint> liveSeries(const std::vector<ProcessUsageSnapshot>& live, const std::vector<std::string>& named)
{
    std::vector<CPUPoint> points;
    points.reserve(live.size() * (named.size() + 1));
    StepValues step(named);
    for (const auto& snapshot : live) {
        for (const auto& app : snapshot.apps)
            step.add(app.name, app.cpu);
        // Counted as the system's whichever reader took the snapshot, unlike the rows.
        step.add(kSystemName, snapshot.unattributedCPU);
        step.flush(points, snapshot.time);
    }
    return points;
}

std::vector<CPUPoint> archiveSeries(
    const ProcessUsageArchive& archive, Date start, const std::vector<std::string>& named)
{
    std::vector<CPUPoint> points;
    StepValues step(named);
    for (const auto& bucket : archive.buckets) {
        if (bucket.start < start)
            continue;
        step.addOrdered(bucket.apps);
        step.add(kSystemName, bucket.unattributedCPU.averageCPU());
        step.flush(points, bucket.start);
    }
    return points;
}

} // namespace tallyvane::CPURows
