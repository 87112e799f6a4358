#pragma once

#include <vector>

#include "Tallyvane/Kit/RoundedPanel.h"
#include "Tallyvane/Overview/OverviewBriefing.h"

class QHBoxLayout;

namespace tallyvane {

class ComingUpRow;

// "Coming up" and the next scheduled events on one row, each a title and its detail on one line of
// its own width, cut with "…" when the row is too narrow for them all.
// A new briefing with as many events updates their texts in place; the events are laid out anew
// only when their number changes.
class ComingUpCard : public RoundedPanel {
    Q_OBJECT
public:
    explicit ComingUpCard(const OverviewBriefing& brief, QWidget* parent = nullptr);

    void setBrief(const OverviewBriefing& brief);
    const std::vector<ComingUpRow*>& lines() const { return m_lines; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The row's items after the heading: a line per event, or "Nothing scheduled" for none.
    void comingUpContent(std::size_t count);
    void shareRoom();

    QHBoxLayout* m_row = nullptr;
    QWidget* m_events = nullptr;
    std::vector<ComingUpRow*> m_lines;
    bool m_built = false;
};

} // namespace tallyvane
