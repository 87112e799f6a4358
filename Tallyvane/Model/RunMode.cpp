/*
 * Picks the run mode from exact matches among the arguments; flags that chooseRunMode does not
 * test leave the program interactive.
 */
#include "Tallyvane/Model/RunMode.h"

#include <algorithm>

namespace tallyvane {

bool hasFlag(std::span<const std::string> arguments, std::string_view flag)
{
    return std::ranges::any_of(arguments, [flag](const std::string& argument) { return argument == flag; });
}

RunMode chooseRunMode(std::span<const std::string> arguments)
{
    // The order of these tests settles conflicts, not the order of the arguments.
    if (hasFlag(arguments, Flags::probeProcessAccess))
        return RunMode::probeProcessAccess;
    if (hasFlag(arguments, Flags::qualifyModelAnalysis))
        return RunMode::qualifyModelAnalysis;
    if (hasFlag(arguments, Flags::weatherKitQualification))
        return RunMode::weatherKitQualification;
    return RunMode::interactive;
}

} // namespace tallyvane
