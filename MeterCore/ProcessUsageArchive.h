#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "MeterCore/Date.h"
#include "MeterCore/DateJson.h"
#include "MeterCore/ProcessUsageSnapshot.h"

namespace tallyvane {

// Declared outside the archive so that it is a complete type wherever the JSON traits look at it.
// Running sums of one application (or of the unattributed share) over some snapshots.
struct ProcessUsageArchiveEntry {
    double cpuSum = 0;
    double memorySum = 0; // bytes; 0 for the unattributed share
    std::int64_t samples = 0; // snapshots that recorded it
    double peakCPU = 0;
    std::int64_t periodSamples = 0; // snapshots of a summary's whole range; 0 when stored

    // Mean over every snapshot of the range, those without the application counting as 0.
    double averageCPU() const;
    // Mean over the snapshots that recorded the application.
    double averageMemory() const;
    // Adds another range's sums (memory only for an application, not the unattributed share).
    void addTotals(const ProcessUsageArchiveEntry& from, bool withMemory);

    bool operator==(const ProcessUsageArchiveEntry&) const = default;
};

// A week of per-application CPU and memory history in ten-minute buckets. A plain value without
// locking or input and output of its own; the owner serialises access.
struct ProcessUsageArchive {
    static constexpr double bucketSeconds = 600;
    static constexpr double retentionSeconds = 604'800;
    // The key of the unattributed share in summaries.
    static constexpr const char* unattributedKey = "__unattributed";

    using Entry = ProcessUsageArchiveEntry;

    struct Bucket {
        Date start; // a whole multiple of 600 s since 1970; the bucket's identity
        std::map<std::string, Entry> apps;
        Entry unattributedCPU; // its samples count the snapshots recorded in the bucket

        bool operator==(const Bucket&) const = default;
    };

    std::vector<Bucket> buckets; // in the order they were opened

    // Adds the snapshot to the bucket of its ten minutes (a new bucket unless the last one is that
    // bucket), counting the first `limit` applications by memory and the first `limit` by CPU, then
    // drops buckets older than a week before the snapshot's time.
    void record(const ProcessUsageSnapshot& snapshot, std::size_t limit);

    // Per application, the totals of the buckets starting within [start, end], plus
    // unattributedKey; empty when no bucket lies in the range.
    std::map<std::string, Entry> summaries(Date start, Date end) const;

    bool operator==(const ProcessUsageArchive&) const = default;
};

void to_json(nlohmann::json& j, const ProcessUsageArchive::Entry& entry);
void from_json(const nlohmann::json& j, ProcessUsageArchive::Entry& entry);
void to_json(nlohmann::json& j, const ProcessUsageArchive::Bucket& bucket);
void from_json(const nlohmann::json& j, ProcessUsageArchive::Bucket& bucket);
void to_json(nlohmann::json& j, const ProcessUsageArchive& archive);
void from_json(const nlohmann::json& j, ProcessUsageArchive& archive);

} // namespace tallyvane
