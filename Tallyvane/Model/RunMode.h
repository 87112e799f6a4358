#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tallyvane {

// The program's command-line flags.
namespace Flags {
inline constexpr std::string_view probeProcessAccess = "--probe-process-access";
inline constexpr std::string_view qualifyModelAnalysis = "--qualify-model-analysis";
inline constexpr std::string_view weatherKitQualification = "--weatherkit-qualification";
inline constexpr std::string_view selfCheck = "--self-check";
inline constexpr std::string_view captureMenuBarPreviews = "--capture-menu-bar-previews";
inline constexpr std::string_view exportImagesAfter = "--export-images-after";
} // namespace Flags

// A flag is present when some argument, the program path included, equals it exactly: no prefix,
// no "=value" form, no end-of-options marker, case-sensitive.
bool hasFlag(std::span<const std::string> arguments, std::string_view flag);

enum class RunMode { probeProcessAccess, qualifyModelAnalysis, weatherKitQualification, interactive };

// The first that is present of the probe, the model-analysis qualification and the WeatherKit
// qualification flags; otherwise the interactive program.
RunMode chooseRunMode(std::span<const std::string> arguments);

} // namespace tallyvane
