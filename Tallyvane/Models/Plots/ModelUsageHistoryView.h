#pragma once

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

    ModelWindowHistoryView* mainChart() const { return m_main; }
    DisclosureButton* additionalButton() const { return m_additional; }

private:
    ModelWindowHistoryView* m_main;
    DisclosureButton* m_additional;
};

} // namespace tallyvane
