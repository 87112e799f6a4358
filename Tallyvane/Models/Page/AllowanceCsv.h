#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ModelsCore/QuotaObservation.h"
#include "Tallyvane/Kit/CsvFormat.h"
#include "Tallyvane/Model/ModelKind.h"

// The allowance readings as CSV: every row on the summary page, one provider's on its page.
namespace tallyvane::AllowanceCsv {

// "Claude-Allowances.csv" for a provider page, "Model-Allowances.csv" for the summary.
std::string fileName(const std::optional<ModelKind>& kind);
// The header and one line per selected row in stored order; provider and window as stored (the
// CSV writer keeps a label that begins like a formula from running as one).
CsvFormat::Rows rows(const std::vector<QuotaObservation>& detailed, const std::optional<ModelKind>& kind);
// The shortest text that reads back as the same number, whole numbers with ".0": "42.0", "12.5".
std::string percentText(double used);

} // namespace tallyvane::AllowanceCsv
