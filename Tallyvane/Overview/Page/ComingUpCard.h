#pragma once

#include <vector>

#include "Tallyvane/Kit/RoundedPanel.h"
#include "Tallyvane/Overview/OverviewBriefing.h"

class QHBoxLayout;

namespace tallyvane {

class ElidedLabel;

// "Coming up" and the next scheduled events on one row, each a title and its detail on one line.
// A new briefing with as many events updates their texts in place; the events are laid out anew
// only when their number changes.
class ComingUpCard : public RoundedPanel {
    Q_OBJECT
public:
    explicit ComingUpCard(const OverviewBriefing& brief, QWidget* parent = nullptr);

    void setBrief(const OverviewBriefing& brief);

private:
    struct Event {
        ElidedLabel* title = nullptr;
        ElidedLabel* detail = nullptr;
    };

    void buildEvents(std::size_t count);

    QHBoxLayout* m_row = nullptr;
    QWidget* m_events = nullptr;
    std::vector<Event> m_parts;
    bool m_built = false;
};

} // namespace tallyvane
