#pragma once

#include <filesystem>
#include <optional>

#include "ModelsCore/LocalUsageLedger.h"

class QWidget;

namespace tallyvane::LocalUsageFolderPicker {

// Asks for the tool's log folder in a modal folder dialog (the toolkit's own, hidden folders
// shown), starting at the tool's usual folder below `home`; none when cancelled.
std::optional<std::filesystem::path> choose(LocalUsageTool tool, const std::filesystem::path& home, QWidget* parent);

} // namespace tallyvane::LocalUsageFolderPicker
