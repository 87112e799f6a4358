/*
 * Sums the CPU and memory of each application over snapshots into ten-minute buckets, and adds
 * those buckets up again for a requested range. Figures pass the storage bounds before they are
 * added, because the JSON readers hold a loaded archive to such bounds. The sample count of a
 * bucket's unattributed share doubles as its number of snapshots: record keeps it in step, and
 * summaries turns it into the periodSamples that averageCPU divides by.
 */
#include "MeterCore/ProcessUsageArchive.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>
#include <string_view>
#include <unordered_map>

#include "MeterCore/JsonFields.h"
#include "MeterCore/StoredBounds.h"

namespace tallyvane {

using namespace json_fields;
using Entry = ProcessUsageArchive::Entry;

namespace {

// A NaN or infinity from a caller would otherwise make the whole file unwritable, and a value
// beyond what the file may hold would have it set aside at the next start.
double storableOrZero(double value, Total total)
{
    // A NaN fails both comparisons of the bound, so it becomes 0 just as a negative or oversized
    // value does.
    return StoredBounds::isStorableTotal(value, total) ? value : 0;
}
// Used for ordering only; unlike storableOrZero it lets negative and very large finite values
// through.
double finiteOrZero(double value)
{
    return std::isfinite(value) ? value : 0;
}

void addSample(Entry& entry, double cpu, double memory)
{
    entry.cpuSum += cpu;
    entry.memorySum += memory;
    entry.samples += 1;
    entry.peakCPU = std::max(entry.peakCPU, cpu);
}

// Indices of the first `limit` applications by memory and the first `limit` by CPU.
std::set<std::size_t> selected(const std::vector<AppUsage>& apps, std::size_t limit)
{
    std::vector<std::size_t> order(apps.size());
    std::set<std::size_t> result;
    // partial_sort needs its middle within the range: a limit of 8 with 3 applications takes 3.
    const auto count = std::min(limit, apps.size());
    const auto takeFirst = [&](auto larger) {
        std::iota(order.begin(), order.end(), 0);
        std::partial_sort(order.begin(), order.begin() + std::ptrdiff_t(count), order.end(), larger);
        // The set merges applications chosen by both passes, so a limit of 5 yields between 5 and
        // 10 indices when there are enough applications.
        result.insert(order.begin(), order.begin() + std::ptrdiff_t(count));
    };
    takeFirst([&](std::size_t a, std::size_t b) { return apps[a].memory() > apps[b].memory(); });
    // A NaN compares false with everything, which would break the strict ordering partial_sort
    // requires.
    takeFirst([&](std::size_t a, std::size_t b) { return finiteOrZero(apps[a].cpu) > finiteOrZero(apps[b].cpu); });
    return result;
}

} // namespace

double Entry::averageCPU() const
{
    // A stored entry has periodSamples 0 and falls back on its own samples. In a summary, a cpuSum
    // of 60 from 3 samples in a range of 12 snapshots gives 5, not 20.
    const auto count = std::max(samples, periodSamples);
    return count > 0 ? cpuSum / double(count) : 0;
}

double Entry::averageMemory() const
{
    return samples > 0 ? memorySum / double(samples) : 0;
}

void Entry::addTotals(const Entry& from, bool withMemory)
{
    cpuSum += from.cpuSum;
    if (withMemory)
        memorySum += from.memorySum;
    samples += from.samples;
    // Peaks are not additive, so the larger one is kept. periodSamples is left untouched for
    // summaries to set.
    peakCPU = std::max(peakCPU, from.peakCPU);
}

void ProcessUsageArchive::record(const ProcessUsageSnapshot& snapshot, std::size_t limit)
{
    const double time = unixSeconds(snapshot.time);
    if (!StoredBounds::isStorableDate(time))
        return;
    // Rounds down to the bucket's start: 1250 s gives floor(2.08) * 600 = 1200 s.
    const Date start = dateFromUnixSeconds(std::floor(time / bucketSeconds) * bucketSeconds);
    // Only the last bucket is compared: after the clock was set back a new bucket is opened.
    if (buckets.empty() || buckets.back().start != start)
        buckets.push_back(Bucket { .start = start, .apps = {}, .unattributedCPU = {} });
    auto& bucket = buckets.back();
    // Only a caller recording faster than any sampler fills a bucket; the file must stay readable.
    if (double(bucket.unattributedCPU.samples) >= StoredBounds::maximumSamples(bucketSeconds))
        return;

    const auto chosen = selected(snapshot.apps, limit);
    for (std::size_t i = 0; i < snapshot.apps.size(); ++i) {
        if (!chosen.contains(i))
            continue;
        const auto& app = snapshot.apps[i];
        // The first sample of a name creates a zeroed entry. A figure replaced by 0 still counts
        // as a sample and so lowers the average.
        addSample(bucket.apps[app.name], storableOrZero(app.cpu, Total::percent),
            storableOrZero(double(app.memory()), Total::bytes));
    }
    // Runs once for each recorded snapshot, even when no application was chosen, or the count of
    // snapshots would fall short.
    addSample(bucket.unattributedCPU, storableOrZero(snapshot.unattributedCPU, Total::percent), 0);

    // The cutoff follows the snapshot's time. All buckets are checked, since a clock set back can
    // leave their starts out of order.
    const Date oldest = snapshot.time - Seconds(retentionSeconds);
    std::erase_if(buckets, [&](const Bucket& b) { return b.start < oldest; });
}

std::map<std::string, Entry> ProcessUsageArchive::summaries(Date start, Date end) const
{
    // Summed by hash over views of the buckets' names: a week of buckets names the same few
    // hundred applications tens of thousands of times, and ordered lookups compare long names.
    std::unordered_map<std::string_view, Entry> totals;
    std::int64_t snapshots = 0;
    for (const auto& bucket : buckets) {
        // A bucket counts whole or not at all, by its start: a range from 900 s leaves out the
        // bucket of 600 s.
        if (bucket.start < start || bucket.start > end)
            continue;
        snapshots += bucket.unattributedCPU.samples;
        for (const auto& [name, entry] : bucket.apps)
            totals[name].addTotals(entry, true);
        totals[unattributedKey].addTotals(bucket.unattributedCPU, false);
    }
    std::map<std::string, Entry> result;
    for (auto& [name, entry] : totals) {
        // Set only after the loop, when the count covers the whole range; applications seen in a
        // single bucket get the same count.
        entry.periodSamples = snapshots;
        result.emplace(std::string(name), entry);
    }
    return result;
}

void to_json(nlohmann::json& j, const Entry& entry)
{
    j = { { "cpuSum", entry.cpuSum }, { "memorySum", entry.memorySum }, { "samples", entry.samples },
        { "peakCPU", entry.peakCPU }, { "periodSamples", entry.periodSamples } };
}

void from_json(const nlohmann::json& j, Entry& entry)
{
    // Both counts are read before the sums because they are passed on as the number of values each
    // sum may hold.
    entry.samples = requiredTotal<std::int64_t>(j, "samples", Total::count);
    entry.periodSamples = requiredTotal<std::int64_t>(j, "periodSamples", Total::count);
    entry.cpuSum = requiredSum<double>(j, "cpuSum", Total::percent, std::max(entry.samples, entry.periodSamples));
    entry.memorySum = requiredSum<double>(j, "memorySum", Total::bytes, entry.samples);
    entry.peakCPU = requiredTotal<double>(j, "peakCPU", Total::percent);
}

void to_json(nlohmann::json& j, const ProcessUsageArchive::Bucket& bucket)
{
    j = { { "start", bucket.start }, { "apps", bucket.apps }, { "unattributedCPU", bucket.unattributedCPU } };
}

void from_json(const nlohmann::json& j, ProcessUsageArchive::Bucket& bucket)
{
    bucket.start = required<Date>(j, "start");
    bucket.apps = requiredMap<Entry>(j, "apps");
    bucket.unattributedCPU = required<Entry>(j, "unattributedCPU");
    const auto recordable = [](const Entry& entry) {
        // 600 s at ten samples a second makes 6000. Exactly 6000 is accepted, as record stops
        // adding only once that count is reached.
        const double most = StoredBounds::maximumSamples(ProcessUsageArchive::bucketSeconds);
        return double(entry.samples) <= most && double(entry.periodSamples) <= most;
    };
    if (!recordable(bucket.unattributedCPU)
        || !std::ranges::all_of(bucket.apps, [&](const auto& app) { return recordable(app.second); }))
        fail(j, "more samples than a bucket's span holds");
}

void to_json(nlohmann::json& j, const ProcessUsageArchive& archive)
{
    j = { { "buckets", archive.buckets } };
}

void from_json(const nlohmann::json& j, ProcessUsageArchive& archive)
{
    // The order in the file is kept, and record goes on from the last bucket.
    archive.buckets = required<std::vector<ProcessUsageArchive::Bucket>>(j, "buckets");
}

} // namespace tallyvane
