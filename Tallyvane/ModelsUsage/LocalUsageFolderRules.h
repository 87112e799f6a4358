#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "ModelsCore/LocalUsageLedger.h"

namespace tallyvane::LocalUsageFolderRules {

// A folder the scanner may walk: absolute, an existing folder this user can list, and neither the
// home folder nor one of its ancestors (the scanner would read every log below them).
bool resolves(const std::filesystem::path& folder, const std::filesystem::path& home);

// Why a chosen folder is not granted, as the text shown under the tool's row; none when it is.
// Login folders (holding "auth.json" or ".credentials.json") are refused as well.
std::optional<std::string> refusal(
    LocalUsageTool tool, const std::filesystem::path& folder, const std::filesystem::path& home);

// `path` with every occurrence of the home folder (followed by "/" or the end) written as "~".
std::string abbreviatingHome(const std::string& path, const std::filesystem::path& home);

} // namespace tallyvane::LocalUsageFolderRules
