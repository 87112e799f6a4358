#pragma once

#include <string_view>
#include <vector>

#include "ModelsCore/CodexQuota.h"

namespace tallyvane::QuotaParser {

// Reads the result of the app server's "account/rateLimits/read" ("rateLimitsByLimitId", else
// "rateLimits") into buckets in ascending id order. Throws the guarded reader's parse error for bytes
// that are not JSON within the nesting limit and CodexFailure::malformed() for any other defect:
// nothing is returned partially.
std::vector<QuotaBucket> parse(std::string_view bytes);

} // namespace tallyvane::QuotaParser
