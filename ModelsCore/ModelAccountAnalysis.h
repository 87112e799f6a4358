#pragma once

#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "ModelsCore/AccountActivity.h"

namespace tallyvane {

// The provider-reported account activity the central model keeps between launches, in the cache
// file "model-analysis.json". A failed refresh never removes figures: they stay with their own
// fetch time beside the message that says the refresh failed.
struct ModelAccountAnalysis {
    std::optional<CodexAccountActivity> codexActivity {};
    std::optional<CodexAllowanceDetails> codexDetails {};
    std::optional<ClaudeProductActivity> claudeProducts {};
    std::optional<std::string> codexMessage {};
    std::optional<std::string> claudeMessage {};

    static constexpr const char* kFileName = "model-analysis.json";
    static constexpr const char* kCodexRefreshFailed
        = "Daily activity could not refresh. Any retained activity keeps its original timestamp.";
    static constexpr const char* kClaudeBreakdownInvalid = "Claude\u2019s product breakdown could not be validated. "
                                                           "Any retained breakdown keeps its original timestamp.";
};

// Absent fields are left out (the empty record is an empty object). Reading: a missing or null
// member is absent; a nested record missing a required member fails the whole document.
void to_json(nlohmann::json& j, const ModelAccountAnalysis& analysis);
void from_json(const nlohmann::json& j, ModelAccountAnalysis& analysis);

} // namespace tallyvane
