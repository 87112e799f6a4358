/*
 * Converts the stored account activity to and from JSON; both functions use the same five keys,
 * which must stay in step for a written record to read back.
 */
#include "ModelsCore/ModelAccountAnalysis.h"

#include <nlohmann/json.hpp>

#include "MeterCore/JsonFields.h"

namespace tallyvane {

using namespace json_fields;

void to_json(nlohmann::json& j, const ModelAccountAnalysis& analysis)
{
    // Drops any earlier contents of `j`, so a record without fields gives {}.
    j = nlohmann::json::object();
    putOptional(j, "codexActivity", analysis.codexActivity);
    putOptional(j, "codexDetails", analysis.codexDetails);
    putOptional(j, "claudeProducts", analysis.claudeProducts);
    putOptional(j, "codexMessage", analysis.codexMessage);
    putOptional(j, "claudeMessage", analysis.claudeMessage);
}

void from_json(const nlohmann::json& j, ModelAccountAnalysis& analysis)
{
    // Every field is assigned, so values `analysis` held before do not survive where the document
    // lacks them.
    analysis.codexActivity = optional<CodexAccountActivity>(j, "codexActivity");
    analysis.codexDetails = optional<CodexAllowanceDetails>(j, "codexDetails");
    analysis.claudeProducts = optional<ClaudeProductActivity>(j, "claudeProducts");
    analysis.codexMessage = optional<std::string>(j, "codexMessage");
    analysis.claudeMessage = optional<std::string>(j, "claudeMessage");
}

} // namespace tallyvane
