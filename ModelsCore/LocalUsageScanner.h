#pragma once

#include <filesystem>
#include <stop_token>
#include <string>
#include <vector>

#include "ModelsCore/LocalUsageLedger.h"

namespace tallyvane::LocalUsageScanner {

// Folds what the tool's logs below `folder` say since the ledger's last scan into the ledger:
// each file is read on from its cursor, only complete lines count, the result is pruned to the
// retention and stamped with `now`. A file that shrank below its cursor rebuilds the ledger.
// With more than one thread the files are read side by side (largest first) and counted in path
// order afterwards, so the ledger is the same as one thread's. `stop` is checked between files.
// A log that cannot be opened or read (one left by running the tool as another user), or a folder
// below `folder` that cannot be opened, is skipped and the rest counted; their paths are returned,
// sorted, and the skipped logs are tried again at the next scan.
// Throws std::filesystem::filesystem_error when the folder cannot be listed (nothing changed) and
// Cancelled once `stop` fired (the ledger then holds part of the scan: callers keep their previous
// copy).
std::vector<std::string> scan(LocalUsageTool tool, const std::filesystem::path& folder, LocalUsageLedger& ledger,
    Date now, unsigned threads = 1, std::stop_token stop = {});

} // namespace tallyvane::LocalUsageScanner
