/*
 * Turns byte counts and percentages into the page's short texts, with one dash for each figure
 * that cannot be shown.
 */
#include "Tallyvane/System/Page/SystemFormat.h"

#include <cmath>

#include <fmt/format.h>

#include "MeterCore/NumberText.h"
#include "MeterCore/WholeNumbers.h"
#include "SystemCore/SystemReadings.h"

namespace tallyvane::SystemFormat {

std::string bytes(double bytes)
{
    if (!std::isfinite(bytes))
        return kMissing;
    const double gigabytes = bytes / kGiB;
    // The unit is chosen before rounding, so a value just under 2^30 bytes reads "1024 MB", not
    // "1.0 GB".
    return gigabytes >= 1 ? fmt::format("{:.1f} GB", gigabytes) : fmt::format("{:.0f} MB", bytes / 1'048'576.0);
}

std::string storage(std::optional<double> bytes)
{
    if (!bytes || !std::isfinite(*bytes))
        return kMissing;
    // printf's whole-number rounding (halves to even), not the dropdown chip's halves away from zero.
    return fmt::format("{:.0f} GB", *bytes / 1e9);
}

std::string storageChange(double bytes)
{
    std::string text = NumberText::signedFixed(bytes / 1e9, 0) + " GB";
    // Only the sign is exchanged: the one-byte hyphen gives way to the longer UTF-8 minus, and the
    // digits stay as they were.
    if (text.front() == '-')
        text.replace(0, 1, "\u2212");
    return text;
}

std::string percent(std::optional<double> value)
{
    // An absent value and one that cannot be rounded both end up empty here, so one test below
    // covers both.
    const auto whole = value ? roundedHalfAwayFromZero(*value) : std::nullopt;
    return whole ? fmt::format("{}%", *whole) : std::string(kMissing);
}

std::string installedGigabytes(double bytes)
{
    const auto whole = roundedHalfAwayFromZero(bytes / kGiB);
    return whole ? std::to_string(*whole) : std::string(kMissing);
}

} // namespace tallyvane::SystemFormat
