/*
 * Shows the coming events side by side after a heading, in one line. `setBrief` rebuilds the row
 * widgets only when the number of events changes, then sets their texts and the card's spoken
 * name. `shareRoom` divides the width among the rows, after each briefing and, through the event
 * filter, whenever the box holding them is resized.
 */
#include "Tallyvane/Overview/Page/ComingUpCard.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>
#include <numeric>

#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Kit/AccessibleElement.h"
#include "Tallyvane/Overview/Page/ComingUpRow.h"
#include "Tallyvane/Overview/Page/OverviewSectionTexts.h"

namespace tallyvane {

ComingUpCard::ComingUpCard(const OverviewBriefing& brief, QWidget* parent)
    : RoundedPanel({ .radius = 12, .fill = [] { return primaryAt(0.05F); }, .border = {}, .borderWidth = 1 }, parent)
    , m_row(new QHBoxLayout(this))
{
    AccessibleElement::combine(*this);
    m_row->setContentsMargins(16, 12, 16, 12);
    m_row->setSpacing(20);
    auto* heading = TextStyles::plainLabel(QStringLiteral("Coming up"), this);
    TextStyles::apply(*heading, TextStyle::headline, Tone::secondary);
    m_row->addWidget(heading);
    setBrief(brief);
}

void ComingUpCard::comingUpContent(std::size_t count)
{
    // The old lines are children of this box and go with it, hence the cleared list. The new box
    // needs the event filter again, or resizing it would no longer divide the room.
    delete m_events;
    m_lines.clear();
    m_events = new QWidget(this);
    m_events->installEventFilter(this);
    auto* row = new QHBoxLayout(m_events);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(20);
    if (count == 0) {
        auto* nothing = TextStyles::plainLabel(QStringLiteral("Nothing scheduled"), m_events);
        TextStyles::apply(*nothing, TextStyle::body, Tone::secondary);
        row->addWidget(nothing);
    }
    // Each event takes its own width, 20 points from the next; the room left stays at the end.
    for (std::size_t index = 0; index < count; ++index) {
        auto* line = new ComingUpRow(m_events);
        row->addWidget(line);
        m_lines.push_back(line);
    }
    row->addStretch(1);
    m_row->addWidget(m_events, 1);
    m_built = true;
}

void ComingUpCard::setBrief(const OverviewBriefing& brief)
{
    const auto events = OverviewSectionTexts::comingUp(brief);
    // `m_built` covers a first briefing without events: 0 events equal 0 lines, yet "Nothing
    // scheduled" still has to be created.
    if (!m_built || events.size() != m_lines.size())
        comingUpContent(events.size());
    QStringList spoken { QStringLiteral("Coming up") };
    if (events.empty())
        spoken << QStringLiteral("Nothing scheduled");
    for (std::size_t index = 0; index < events.size(); ++index) {
        const auto& event = *events[index];
        const auto detail = OverviewSectionTexts::comingUpDetail(event);
        m_lines[index]->setRuns(QString::fromStdString(event.title), QString::fromStdString(detail));
        spoken << QString::fromStdString(event.title + detail);
    }
    setAccessibleName(spoken.join(QStringLiteral(", ")));
    // New texts change the widths the lines ask for without necessarily resizing the box, so the
    // filter alone would miss them.
    shareRoom();
}

bool ComingUpCard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_events && event->type() == QEvent::Resize)
        shareRoom();
    return RoundedPanel::eventFilter(watched, event);
}

void ComingUpCard::shareRoom()
{
    // The shorter events stay whole first; the longer ones share what is left equally and are cut.
    // A box layout alone would cut every event by the same amount, a short one down to "…".
    std::vector<std::size_t> order(m_lines.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorts indices rather than the lines themselves, which keep their order on screen.
    std::ranges::sort(order, {}, [this](std::size_t index) { return m_lines[index]->sizeHint().width(); });
    // With a box 440 wide and lines asking for 60, 200 and 300, the two gaps leave 400. The first
    // line gets its 60, being under 400 / 3; the second is cut to 340 / 2 = 170, and the last gets
    // the remaining 170.
    int room = m_events->width() - m_events->layout()->spacing() * (static_cast<int>(m_lines.size()) - 1);
    int left = static_cast<int>(m_lines.size());
    for (const std::size_t index : order) {
        ComingUpRow& line = *m_lines[index];
        // A line never gets less than its minimum, even when that exceeds its share. `room` can
        // then fall below zero, which is why it is clamped before the division.
        const int given
            = std::max(line.minimumSizeHint().width(), std::min(line.sizeHint().width(), std::max(0, room) / left));
        line.setMaximumWidth(given);
        room -= given;
        --left;
    }
}

} // namespace tallyvane
