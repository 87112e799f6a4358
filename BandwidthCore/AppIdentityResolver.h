#pragma once

#include "BandwidthCore/AppIdentity.h"
#include "MeterCore/DesktopApplication.h"

// Explains a traffic row: first by a built-in table of known system services, then by the
// running desktop applications, then by an installed desktop entry named after the row. Reads
// nothing but `applications`; never fails.
namespace tallyvane::AppIdentityResolver {

AppIdentity resolve(const AppBandwidth& app, const DesktopApplicationSource& applications);

// The row's process names: split at commas, trimmed, empty pieces dropped.
std::vector<std::string> processNames(const std::string& processName);

} // namespace tallyvane::AppIdentityResolver
