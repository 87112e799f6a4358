#pragma once

#include <filesystem>

#include "ModelsCore/LocalUsageLedger.h"

namespace tallyvane::LocalUsageScanner {

// Folds what the tool's logs below `folder` say since the ledger's last scan into the ledger:
// each file is read on from its cursor, only complete lines count, the result is pruned to the
// retention and stamped with `now`. A file that shrank below its cursor rebuilds the ledger.
// Throws std::filesystem::filesystem_error when the folder cannot be listed (nothing changed) and
// std::system_error when a file cannot be read (the ledger then holds part of the scan: callers
// keep their previous copy).
void scan(LocalUsageTool tool, const std::filesystem::path& folder, LocalUsageLedger& ledger, Date now);

} // namespace tallyvane::LocalUsageScanner
