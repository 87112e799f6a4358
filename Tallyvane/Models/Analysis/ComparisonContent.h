#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Tallyvane/Model/ModelKind.h"

namespace tallyvane {

class ModelAnalysisFrame;
struct AnalysisSeries;

// The compare workspace: one column per kind over the same dates, each with its reading status and
// its windows' histories.
struct ComparisonContent {
    struct Window {
        const AnalysisSeries* series = nullptr;
        std::string label;
        std::optional<std::string> lastReported; // "42% last reported"
    };
    struct Column {
        ModelKind kind;
        std::string title;
        std::string quality;
        std::vector<Window> windows; // empty: "No retained history in this period."
    };

    std::vector<Column> columns; // in kind order, every kind
    std::string detailTitle; // "Codex · reset-cycle detail"

    // 3 from 800 points, 2 from 580, else 1.
    static int columnCount(int width);
    static ComparisonContent build(const ModelAnalysisFrame& frame);
};

} // namespace tallyvane
