#pragma once

#include <optional>
#include <string>

#include "MeterCore/Calendar.h"
#include "SystemCore/SystemReadings.h"
#include "Tallyvane/Charts/ClockText.h"

// The texts the system analysis views share.
namespace tallyvane::AnalysisTexts {

// How the analysis views write times: the user's zone and clock style.
struct TimeStyle {
    Calendar calendar = Calendar::current();
    ClockText::HourCycle cycle = ClockText::localeHourCycle();
};

// Abbreviated date and standard time: "Dec 11, 2026 at 3:05:09 PM" (or "15:05:09").
std::string dateTime(Date date, const TimeStyle& style);
// Abbreviated date and shortened time: "Dec 11, 2026 at 3:05 PM".
std::string dateShortTime(Date date, const TimeStyle& style);

// A byte count in decimal units (powers of 1,000) as a desktop byte-count formatter writes it:
// "Zero KB", "512 bytes", "12 KB", "1.5 MB", "17.18 GB"; trailing zeros dropped.
std::string byteCount(long long bytes);

// The latest value of a key toward zero as a 64-bit integer in byteCount form; "—" when absent
// or when it is not a finite number in range.
std::string byteReading(const SystemReadings::Values& latest, std::string_view key);

// A whole percent ("37%") of the latest value; "—" when absent.
std::string wholePercent(const SystemReadings::Values& latest, std::string_view key);

} // namespace tallyvane::AnalysisTexts
