#pragma once

#include <nlohmann/json.hpp>

namespace tallyvane::ProbeReport {

// Writes the process-access probe's report to the descriptor: pretty-printed, keys sorted at
// every level, then a line feed as a write of its own. A report that cannot be serialised (a NaN
// or an infinity in it) writes nothing at all. False when nothing was written.
bool write(const nlohmann::json& report, int fd);

} // namespace tallyvane::ProbeReport
