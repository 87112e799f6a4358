#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "MeterCore/GaugeArchive.h"
#include "Tallyvane/Kit/AnalysisExport.h"

namespace tallyvane {

class SystemMonitor;

// The gauge archive as comma-separated rows: one line per metric of every bucket, with the
// bucket's UTC start, its length, the key, the mean, a unit named after the key and the samples.
namespace SystemMeasurements {

inline constexpr const char* kFileName = "System-Measurements.csv";

// The unit of a metric key: "bytes", "percent", "dBm", "dB", "Mbps", "minutes",
// "runnable_processes", "channel_number", "level" for the memory-pressure level, else "fraction".
std::string_view unit(std::string_view key);

// "2024-03-14T09:26:00Z": the whole second at or before the instant, in UTC.
std::string utcStamp(Date date);

// The file's text: the header line, then per bucket in archive order one line per key of its
// sums in ascending key order. A key without a count (or a count of 0) has the mean 0.0 and the
// count 0. Built line by line into one string: an archive makes some hundred thousand lines.
std::string text(const std::vector<GaugeBucket>& buckets);

// Builds the text and hands it to the CSV saver with the suggested file name.
void systemMeasurementsCSV(
    const std::vector<GaugeBucket>& buckets, const std::string& fileName, const AnalysisExport::Panels& panels);

// The page export: the monitor's archive as it is now, offered as "System-Measurements.csv".
void exportSystemMeasurements(const SystemMonitor& monitor, const AnalysisExport::Panels& panels);

} // namespace SystemMeasurements

} // namespace tallyvane
