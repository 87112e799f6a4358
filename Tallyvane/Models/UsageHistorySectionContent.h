#pragma once

#include <optional>
#include <string>
#include <vector>

#include "MeterCore/Date.h"
#include "ModelsCore/HistoryGraphData.h"
#include "ModelsCore/UsageRecords.h"
#include "Tallyvane/Models/HistoryRange.h"
#include "Tallyvane/Models/ModelTimeFormat.h"

namespace tallyvane {

// What the usage history section shows: the graph data of its span (available shares when asked
// for), its title, the legend, the dashed-line note, the text in place of an empty chart, and the
// read-out of an inspected moment. Built afresh on every redraw.
struct UsageHistorySectionContent {
    static constexpr const char* kGapNote = "Dashed = no readings for over 30 minutes";
    static constexpr const char* kNoInspection = "Move over the graph to inspect readings";
    // The slider moves an hour of the week at a time.
    static constexpr int kSliderSteps = 168;

    struct LegendItem {
        ProviderKind provider = ProviderKind::codex;
        std::string text;
    };

    HistoryRange range = HistoryRange::week;
    Date now {};
    HistoryGraphData graphData;
    std::string title;
    bool showsChart = false;
    // In place of the chart, when no series has a point.
    std::string emptyText;
    std::vector<LegendItem> legend;
    bool showsGapNote = false;

    static UsageHistorySectionContent make(const std::vector<UsageHistoryEntry>& entries, HistoryRange range,
        const std::vector<ProviderKind>& providers, Date now, bool showsAvailable);

    // "Tue 3:05 PM · Codex 42% · Claude No reading", or the hint without an inspected moment.
    std::string inspectionText(std::optional<double> inspection, const ModelTimeFormat& format) const;
};

// The section's inspection: the chart's pointer reports while the keyboard slider is off; with it
// on, only the slider moves the inspected moment.
struct HistoryInspection {
    std::optional<double> fraction;
    bool keyboard = false;

    void pointerReported(std::optional<double> at);
    // On: the moment is now (1); off: no moment.
    void toggleKeyboard();
    // The slider's step, 0...kSliderSteps.
    void sliderMoved(int step);
    int sliderStep() const;
    const char* keyboardButtonLabel() const;
};

} // namespace tallyvane
