/*
 * Runs a refresh at once while the view is visible and otherwise owes it until the view's Show
 * event, so several requests made while hidden cost one refresh.
 */
#include "Tallyvane/Kit/RefreshWhenShown.h"

#include <QEvent>
#include <QWidget>

namespace tallyvane {

RefreshWhenShown::RefreshWhenShown(QWidget& view, std::function<void()> refresh)
    : QObject(&view)
    , m_view(view)
    , m_refresh(std::move(refresh))
{
    view.installEventFilter(this);
}

void RefreshWhenShown::request()
{
    if (!m_view.isVisible()) {
        m_owed = true;
        return;
    }
    m_owed = false;
    m_refresh();
}

bool RefreshWhenShown::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_view && event->type() == QEvent::Show && m_owed) {
        // Cleared before the call, so a request the refresh itself leaves owed is not wiped.
        m_owed = false;
        m_refresh();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tallyvane
