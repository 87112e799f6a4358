#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "BandwidthCore/ProcessOrigin.h"

namespace tallyvane {

// One application's (or one process's) row in the application lists.
struct AppBandwidth {
    // The per-process key ("812:Safari"), an activity bucket's id, or a grouped row's family name.
    std::string id;
    std::string displayName;
    // For a grouped row, the members' process names in ascending order joined by ", ".
    std::string processName;
    std::int32_t pid = 0; // for a grouped row, the first member's
    double downloadBps = 0; // current rates, bytes per second (0 for rows built from stored buckets)
    double uploadBps = 0;
    std::int64_t download24h = 0; // bytes in the last 24 hours, or in the span a query asked for
    std::int64_t upload24h = 0;
    std::int64_t sampledDownloadBytes = 0;
    std::int64_t sampledUploadBytes = 0;
    bool isActive = true;
    // Where its process ran, as far as the traffic source told this session; a grouped row ran as
    // a daemon when a member did (they are all in System Services then).
    ProcessPlace place {};

    bool operator==(const AppBandwidth&) const = default;
};

} // namespace tallyvane

template <> struct std::hash<tallyvane::AppBandwidth> {
    std::size_t operator()(const tallyvane::AppBandwidth& app) const;
};
