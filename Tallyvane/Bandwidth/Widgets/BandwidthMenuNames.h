#pragma once

#include <functional>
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

// Where the processes traffic was recorded under a name ran, as far as is known.
using PlaceOf = std::function<ProcessPlace(std::string_view name)>;

// The display name and icon owner of the name traffic was recorded under: web page content, the
// AI assistants, the system's daemons (the "System Services" family, and names whose processes
// `placeOf` says ran as daemons), else the name up to its first " Helper", drawn with the icon of
// the application its processes ran in when `placeOf` knows one, else of that name.
FriendlyName friendlyName(std::string_view name, const PlaceOf& placeOf = {});

// "excellent" from -55 dBm, "good" from -67, "fair" from -75, else (not a number too) "weak".
std::string signalQuality(double rssi);

} // namespace tallyvane::BandwidthMenu
