#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Tallyvane/Kit/RoundedPanel.h"
#include "Tallyvane/Overview/BriefingTimeText.h"
#include "Tallyvane/Overview/OverviewBriefing.h"

class QLabel;
class QPushButton;

namespace tallyvane {

class StateTag;

// The overview's "Needs attention" card: the briefing's items in order, each with its tone, title,
// detail and one button per action. The card only reports a pressed action. A new briefing with
// as many items updates the rows in place; the rows are rebuilt only when their number changes.
class AttentionCard : public RoundedPanel {
    Q_OBJECT
public:
    using Act = std::function<void(const OverviewBriefing::Attention::Action&)>;

    AttentionCard(const OverviewBriefing& brief, const BriefingTimeText& time, Act act, QWidget* parent = nullptr);

    void setBrief(const OverviewBriefing& brief, const BriefingTimeText& time);

private:
    struct Row {
        QWidget* row = nullptr;
        StateTag* tag = nullptr;
        QLabel* title = nullptr;
        QLabel* detail = nullptr;
        // Children of the row itself, so that the row read as one element still offers them.
        std::vector<QPushButton*> buttons;
        std::vector<OverviewBriefing::Attention::Action> actions;
    };

    void buildRows(const std::vector<OverviewBriefing::Attention>& items);
    void showActions(const std::vector<OverviewBriefing::Attention::Action>& actions, Row& parts) const;
    static void showItem(const OverviewBriefing::Attention& item, Row& parts);

    Act m_act;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QWidget* m_rowsBox = nullptr;
    std::vector<Row> m_rows;
};

} // namespace tallyvane
