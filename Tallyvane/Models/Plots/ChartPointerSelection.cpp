/*
 * Watches a chart's mouse events and passes the data x under the pointer to a callback, without
 * consuming the events.
 */
#include "Tallyvane/Models/Plots/ChartPointerSelection.h"

#include <QMouseEvent>

#include "Tallyvane/Charts/ChartView.h"

namespace tallyvane {

ChartPointerSelection::ChartPointerSelection(ChartView* chart, std::function<void(double)> onSelect, Follow follow)
    : QObject(chart)
    , m_chart(chart)
    , m_onSelect(std::move(onSelect))
    , m_follow(follow)
{
    // The chart is also this object's parent, so the filter is deleted with it.
    chart->installEventFilter(this);
}

bool ChartPointerSelection::eventFilter(QObject* watched, QEvent* event)
{
    const bool press = event->type() == QEvent::MouseButtonPress;
    const bool drag = event->type() == QEvent::MouseMove;
    if (watched != m_chart || !(press || drag))
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // buttons() holds the buttons down during the event, so a move without the left button counts
    // only under Follow::pointer.
    const bool chosen = (mouse->buttons() & Qt::LeftButton) || (drag && m_follow == Follow::pointer);
    if (!chosen || !m_chart->plotRect().contains(mouse->position()))
        return false;
    if (const auto value = m_chart->valueAt(mouse->position().x()))
        m_onSelect(*value);
    return false;
}

} // namespace tallyvane
