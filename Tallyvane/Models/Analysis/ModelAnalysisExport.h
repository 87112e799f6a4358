#pragma once

#include <optional>
#include <string>

#include "ModelsCore/ModelAccountAnalysis.h"
#include "Tallyvane/Kit/CsvFormat.h"

namespace tallyvane {

class ModelAnalysisFrame;

// The file the analysis page exports for what its workspace shows: the retained allowance readings,
// Codex's reported token days or Claude's weekly product shares. Values as stored: UTC times with
// a trailing Z, shortest round-trip reals, "true"/"false", empty fields for absent values.
namespace ModelAnalysisExport {

struct File {
    std::string name;
    CsvFormat::Rows rows; // header first
};

// None when the workspace shows nothing exportable (activity of Gemini or a further Claude
// account, or a report that is absent).
std::optional<File> file(const ModelAnalysisFrame& frame, const ModelAccountAnalysis& analysis);
// Whether `file` gives at least one data row.
bool canExportAnalysisCSV(const ModelAnalysisFrame& frame, const ModelAccountAnalysis& analysis);

} // namespace ModelAnalysisExport

} // namespace tallyvane
