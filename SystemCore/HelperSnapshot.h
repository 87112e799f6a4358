#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "MeterCore/Date.h"
#include "MeterCore/ProcessReading.h"

namespace tallyvane {

// Per-process figures of one process, as the legacy helper's snapshot file or the built-in
// collector state them.
struct HelperRow {
    std::int32_t pid = 0;
    std::int64_t start = 0; // whole seconds since 1970
    std::uint32_t uid = 0;
    std::optional<std::uint64_t> footprint;
    std::optional<std::uint64_t> cpuNanos;
    std::optional<double> cpuPercent;
    std::optional<std::uint64_t> resident;
    std::optional<std::uint64_t> childNanos;

    // "<pid>:<start>", the same text as ProcessReading::identity.
    std::string identity() const;

    bool operator==(const HelperRow&) const = default;
};

struct HelperSnapshot {
    std::int64_t version = 1;
    std::string helperVersion;
    Date time;
    std::vector<HelperRow> processes;

    bool operator==(const HelperSnapshot&) const = default;
};

namespace HelperSnapshots {

inline constexpr std::string_view builtInVersion = "built-in";
inline constexpr std::size_t kMaxHelperVersionBytes = 64;
// The file is refused above this size before it is read.
inline constexpr std::size_t kMaxFileBytes = 8 * 1024 * 1024;
// A snapshot this far from now, either way, is stale.
inline constexpr double kFreshness = 45;

// The file's snapshot when it decodes strictly (every listed key present and of its type, dates
// as seconds since 1970), is of version 1 and is less than 45 s from `now` either way; else none.
// `helperVersion` is cut to 64 bytes (at a character boundary): it is shown, and the file is
// not ours.
std::optional<HelperSnapshot> decode(std::string_view bytes, Date now);

using RowIndex = std::unordered_map<ProcessKey, const HelperRow*>;

// Rows by identity (as a key: no text made per row); of two rows with one identity the first
// wins. Points into `snapshot`.
RowIndex index(const HelperSnapshot& snapshot);

// Lays `row` over `reading`. With the reading's own CPU time and resident size (`ownFigures`)
// only the footprint and child CPU time are taken; without them the row's resident size, CPU
// percent and footprint, and its child CPU time only when it has no resident size.
void overlay(ProcessReading& reading, const HelperRow& row, bool ownFigures);

} // namespace HelperSnapshots

} // namespace tallyvane
