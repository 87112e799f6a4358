/*
 * Formats a row's key; a pid reused under another name differs.
 */
#include "BandwidthCore/ProcessTraffic.h"

#include <fmt/format.h>

namespace tallyvane {

std::string ProcessTraffic::id() const
{
    return fmt::format("{}:{}", pid, name);
}

} // namespace tallyvane
