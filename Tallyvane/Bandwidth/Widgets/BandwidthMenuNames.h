#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "BandwidthCore/ProcessOrigin.h"

namespace tallyvane::BandwidthMenu {

// A name as the application list shows it, and the application whose icon stands beside it.
struct FriendlyName {
    std::string name;
    std::string iconOwner;
    bool operator==(const FriendlyName&) const = default;
};

// Icon owners that are the desktop's own roles rather than applications.
inline constexpr std::string_view fileManagerOwner = "File manager";
inline constexpr std::string_view webBrowserOwner = "Web browser";

// The display name and icon owner of the name traffic was recorded under, by the place its
// process ran in: web page content, the AI assistants, the system's daemons (the "System
// Services" family, and a process that ran as a daemon), else the name up to its first
// " Helper", drawn with the icon of the application it ran in when the place names one, else of
// that name.
FriendlyName friendlyName(std::string_view name, const ProcessPlace& place = {});

// "excellent" from -55 dBm, "good" from -67, "fair" from -75, else (not a number too) "weak".
std::string signalQuality(double rssi);

} // namespace tallyvane::BandwidthMenu
