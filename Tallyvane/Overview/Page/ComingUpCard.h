#pragma once

#include "Tallyvane/Kit/RoundedPanel.h"
#include "Tallyvane/Overview/OverviewBriefing.h"

namespace tallyvane {

// "Coming up" and the next scheduled events on one row, each a title and its detail on one line.
class ComingUpCard : public RoundedPanel {
    Q_OBJECT
public:
    explicit ComingUpCard(const OverviewBriefing& brief, QWidget* parent = nullptr);
};

} // namespace tallyvane
