#pragma once

#include <optional>
#include <string>

#include "MeterCore/ProcessUsageSnapshot.h"

// The number texts of the system page. Memory counts in units of 2^30 and 2^20 bytes, written
// "GB" and "MB"; disk space in units of 10^9 bytes. Pure.
namespace tallyvane::SystemFormat {

// Bytes in the page's gigabyte: every memory figure and threshold of the page uses it.
inline constexpr double kGiB = 1'073'741'824.0;
// A figure whose reading is absent.
inline constexpr const char* kMissing = "\u2014";

// "1.5 GB" from 2^30 bytes on, else "512 MB"; "—" for a value that is not a finite number.
std::string bytes(double bytes);
// "995 GB" of bytes / 10^9; "—" for an absent or non-finite reading.
std::string storage(std::optional<double> bytes);
// A change of disk space as `storage` writes it, after "+" or "−": "−25 GB", and "+0 GB"
// for a change that rounds to nothing, whichever way it went.
std::string storageChange(double bytes);
// The value rounded half away from zero and "%"; "—" when it cannot be rounded.
std::string percent(std::optional<double> value);
// "2" from 1.5 GiB: the installed gigabytes, rounded half away from zero ("—" when unreadable).
std::string installedGigabytes(double bytes);

// An application's memory: its estimate when there is one, else its resident size.
inline double memory(const AppUsage& app)
{
    return double(app.memory());
}

} // namespace tallyvane::SystemFormat
