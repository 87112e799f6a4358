#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ModelsCore/QuotaHistory.h"

namespace tallyvane {

class ModelAnalysisFrame;

// The pane beside the consumption chart: the selected provider's current windows, the freshness of
// its reading, and the recorded observation nearest the inspected position with its change since
// the preceding continuous reading.
struct InspectorContent {
    struct WindowRow {
        std::string id;
        std::string label; // "5-hour window"
        std::string usedText; // "42% used"
        double used = 0;
        std::string countdown;
        bool operator==(const WindowRow&) const = default;
    };
    struct Observation {
        std::string time;
        std::string used; // "42.0%"
        std::optional<std::string> change; // "+3.5 pp"; none: no continuous preceding reading
        bool operator==(const Observation&) const = default;
    };

    std::string headline; // "Codex · now"
    std::vector<WindowRow> windows;
    std::string quality;
    bool qualityWarning = false;
    bool paused = false; // models collection is off
    std::optional<Observation> observation;
    bool sharedCapNote = false; // plain Claude only
    bool codexDetails = false;
    std::optional<std::string> availableResets;
    std::string detailsChecked; // "Allowance details checked …" when codexDetails
    bool operator==(const InspectorContent&) const = default;

    static InspectorContent build(const ModelAnalysisFrame& frame);
    // The recorded row nearest the chart's inspected position, within the gap tolerance; without a
    // position, the newest point of the selected series.
    static std::optional<QuotaObservation> selectedObservation(const ModelAnalysisFrame& frame);
    // The row's use minus that of the point before it in the same run, as
    // AllowanceAnalysis::changeSincePrevious gives it for points built from the same rows and
    // tolerance, found in those points instead of building them again.
    static std::optional<double> changeSincePrevious(
        const std::vector<QuotaHistoryPoint>& points, const QuotaObservation& row);
};

} // namespace tallyvane
