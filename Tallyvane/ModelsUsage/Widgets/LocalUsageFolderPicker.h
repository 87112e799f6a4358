#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "ModelsCore/LocalUsageLedger.h"

class QFileDialog;
class QWidget;

namespace tallyvane::LocalUsageFolderPicker {

// The folder dialog for the tool's log folder (the toolkit's own, hidden folders shown), starting
// at the tool's usual folder below `home`: a short title, and below the view what is read.
std::unique_ptr<QFileDialog> dialog(LocalUsageTool tool, const std::filesystem::path& home, QWidget* parent);
// Asks with that dialog, modally; none when cancelled.
std::optional<std::filesystem::path> choose(LocalUsageTool tool, const std::filesystem::path& home, QWidget* parent);

} // namespace tallyvane::LocalUsageFolderPicker
