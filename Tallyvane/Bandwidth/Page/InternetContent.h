#pragma once

#include <optional>
#include <string>
#include <vector>

#include "MeterCore/InternetCheck.h"
#include "Tallyvane/Bandwidth/Page/PageClock.h"
#include "Tallyvane/Charts/ChartContent.h"
#include "Tallyvane/Kit/CsvFormat.h"

// What the internet-check history page shows of the system monitor's checks in a range. Pure.
namespace tallyvane::InternetContent {

inline constexpr const char* kFileName = "Internet-Checks.csv";

// The checks of [start, end) in recording order.
std::vector<InternetCheck> checksInRange(const std::vector<InternetCheck>& checks, Date start, Date end);

// Median response, 95th percentile, Response variation, Failed checks (with their details).
struct Metric {
    std::string title;
    std::string value;
    std::string detail;
    std::string colorKey;
    bool operator==(const Metric&) const = default;
};
std::vector<Metric> metrics(const std::vector<InternetCheck>& rangeChecks);
// "Selected range · N recorded checks. Last result: <time or none>".
std::string summary(const std::vector<InternetCheck>& rangeChecks, const PageClock& clock);

// Blue points for successes, dashed orange rules for failures; the domain follows the data (0 to
// 100 ms while there is no success to follow). Each check is offered to assistive technology in
// recording order: a success as "Response" with its time and milliseconds, a failure as "Failed
// check" with its time.
ChartContent chart(const std::vector<InternetCheck>& rangeChecks, const PageClock& clock);
// The first check at exactly `inspection`: its time and "42 ms" or "Failed check".
std::optional<std::string> inspectionLine(
    const std::vector<InternetCheck>& rangeChecks, std::optional<Date> inspection, const PageClock& clock);

// "time_utc", "target", "protocol", "elapsed_ms", "success", one row per check.
CsvFormat::Rows csvRows(const std::vector<InternetCheck>& rangeChecks);

} // namespace tallyvane::InternetContent
