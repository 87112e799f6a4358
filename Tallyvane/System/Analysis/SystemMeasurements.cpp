#include "Tallyvane/System/Analysis/SystemMeasurements.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "MeterCore/Text.h"
#include "SystemCore/MetricKeys.h"
#include "Tallyvane/System/SystemMonitor.h"

namespace tallyvane::SystemMeasurements {

std::string_view unit(std::string_view key)
{
    using namespace MetricKeys;
    // The pressure level is a level (1, 2, 4), not a byte count, though it sits among the memory keys.
    if (key == memoryPressureLevel)
        return "level";
    if (key.starts_with(memoryFamily) || key.starts_with(storageFamily))
        return "bytes";
    if (key.starts_with(cpuFamily) || key == batteryCharge)
        return "percent";
    if (key == wifiRSSI || key == wifiNoise)
        return "dBm";
    if (key == wifiSNR)
        return "dB";
    if (key == wifiRate)
        return "Mbps";
    if (key == batteryMinutes)
        return "minutes";
    if (key.starts_with(loadFamily))
        return "runnable_processes";
    if (key == wifiChannel)
        return "channel_number";
    return "fraction";
}

std::string utcStamp(Date date)
{
    using namespace std::chrono;
    const double seconds = std::floor(unixSeconds(date));
    // Far outside any bucket time a double no longer fits the calendar; such an instant reads as 1970.
    const auto whole = sys_seconds(std::chrono::seconds(
        std::isfinite(seconds) && std::fabs(seconds) < 1e15 ? static_cast<long long>(seconds) : 0));
    const auto day = floor<days>(whole);
    const year_month_day ymd(day);
    const hh_mm_ss time(whole - day);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", int(ymd.year()), unsigned(ymd.month()),
        unsigned(ymd.day()), time.hours().count(), time.minutes().count(), time.seconds().count());
}

std::string text(const std::vector<GaugeBucket>& buckets)
{
    // About 80 bytes a line; one reservation spares the copies of a growing string.
    std::size_t lines = 1;
    for (const GaugeBucket& bucket : buckets)
        lines += bucket.sums.size();
    std::string out;
    out.reserve(lines * 88);
    CsvFormat::appendRow(out, { "bucket_utc", "bucket_seconds", "metric", "mean", "unit", "sample_count" });
    for (const GaugeBucket& bucket : buckets) {
        const std::string start = utcStamp(bucket.start);
        const std::string seconds = fmt::format("{}", bucket.seconds);
        // The sums are a std::map, so their keys already come in ascending byte order.
        for (const auto& [key, sum] : bucket.sums) {
            const auto count = bucket.counts.find(key);
            const std::int64_t samples = count == bucket.counts.end() ? 0 : count->second;
            const double mean = samples >= 1 ? sum / double(samples) : 0.0;
            CsvFormat::appendRow(
                out, { start, seconds, key, Text::shortestDecimal(mean), unit(key), fmt::format("{}", samples) });
        }
    }
    return out;
}

void systemMeasurementsCSV(
    const std::vector<GaugeBucket>& buckets, const std::string& fileName, const AnalysisExport::Panels& panels)
{
    AnalysisExport::saveCSVText(fileName, text(buckets), panels);
}

void exportSystemMeasurements(const SystemMonitor& monitor, const AnalysisExport::Panels& panels)
{
    systemMeasurementsCSV(monitor.archive().buckets, kFileName, panels);
}

} // namespace tallyvane::SystemMeasurements
