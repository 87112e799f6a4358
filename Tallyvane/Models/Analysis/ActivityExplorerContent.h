#pragma once

#include <optional>
#include <string>
#include <vector>

#include "MeterCore/Date.h"
#include "ModelsCore/ModelAccountAnalysis.h"
#include "Tallyvane/Model/ModelKind.h"
#include "Tallyvane/Models/ModelTimeFormat.h"

namespace tallyvane {

// The explorer's own choices, kept across redraws and cleared (but the sort) when the provider changes.
struct ActivityExplorerState {
    std::optional<std::string> selectedDay;
    std::optional<std::string> selectedProduct;
    std::string query;
    bool descending = true;
};

// What the activity explorer shows for one provider: Codex's reported days (chart rows, the searched
// and sorted list, the selected day's detail), Claude's weekly product shares with the chosen
// product's detail, or an empty state.
struct ActivityExplorerContent {
    enum class Case { codexDays, claudeShares, empty };
    struct Line {
        std::string text;
        bool warning = false;
    };
    struct DayRow {
        std::string dateKey, tokens, accessibleLabel;
        bool highlighted = false;
    };
    struct ShareRow {
        std::string id, name, percentText, accessibleLabel;
        double percent = 0;
        bool highlighted = false;
    };

    Case shown = Case::empty;
    std::string title; // "Codex · activity explorer"
    bool rangePicker = false; // Codex only
    std::string emptyDescription;
    std::optional<std::string> footnote;

    // Codex
    std::vector<ReportedTokenDay> chartRows; // the period's days, not narrowed by the search
    std::vector<DayRow> list;
    std::string sortTitle; // "Tokens ↓"
    std::optional<std::string> detailDay;
    std::string detailTokens; // grouped: "1,234,567"
    std::optional<Line> comparison;
    // Claude
    std::string weekCaption;
    std::vector<ShareRow> shares;
    std::optional<ShareRow> detailShare;
    // Both: the provenance and freshness lines below the detail.
    std::vector<Line> detailLines;

    static ActivityExplorerContent build(const ModelKind& kind, const ModelAccountAnalysis& analysis, int days,
        const ActivityExplorerState& state, Date now, const ModelTimeFormat& format);
};

} // namespace tallyvane
