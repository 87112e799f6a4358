#pragma once

#include <functional>
#include <string>

#include "Tallyvane/Kit/RoundedPanel.h"
#include "Tallyvane/Overview/BriefingTimeText.h"
#include "Tallyvane/Overview/OverviewBriefing.h"

namespace tallyvane {

// The overview's "Needs attention" card: the briefing's items in order, each with its tone, title,
// detail and one button per action. The card only reports a pressed action.
class AttentionCard : public RoundedPanel {
    Q_OBJECT
public:
    using Act = std::function<void(const OverviewBriefing::Attention::Action&)>;

    AttentionCard(const OverviewBriefing& brief, const BriefingTimeText& time, Act act, QWidget* parent = nullptr);
};

} // namespace tallyvane
