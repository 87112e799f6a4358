#pragma once

#include <string>
#include <vector>

#include "Tallyvane/Kit/AnalysisBlocks.h"
#include "Tallyvane/Models/Plots/ModelUsageHistory.h"

namespace tallyvane {

class DisclosureButton;
class ModelWindowHistoryView;

// The per-limit usage history section: the main chart of the current limits and, collapsed, a
// chart for every other limit label of the period.
class ModelUsageHistoryView : public AnalysisSection {
    Q_OBJECT
public:
    explicit ModelUsageHistoryView(const ModelUsageHistory& history, QWidget* parent = nullptr);

    // Takes the history of a later redraw. With the same limits the charts take their new plots in
    // place, each keeping its inspected moment; a limit that came or went builds the charts anew.
    void setHistory(const ModelUsageHistory& history);

    ModelWindowHistoryView* mainChart() const { return m_main; }
    DisclosureButton* additionalButton() const { return m_additional; }

private:
    void build(const ModelUsageHistory& history, bool expanded);
    bool update(const ModelUsageHistory& history);

    QWidget* m_content = nullptr;
    ModelWindowHistoryView* m_main = nullptr;
    DisclosureButton* m_additional = nullptr;
    std::vector<std::string> m_additionalWindows;
    std::vector<ModelWindowHistoryView*> m_additionalCharts;
};

} // namespace tallyvane
