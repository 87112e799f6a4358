#include "Tallyvane/Kit/NextTurnCall.h"

#include <QTimer>

namespace tallyvane {

NextTurnCall::NextTurnCall(QObject* context, std::function<void()> call)
    : m_context(context)
    , m_call(std::move(call))
{
}

void NextTurnCall::request()
{
    if (m_pending)
        return;
    m_pending = true;
    QTimer::singleShot(0, m_context, [this] {
        // Cleared first: a request made by the call itself is the next turn's.
        m_pending = false;
        m_call();
    });
}

} // namespace tallyvane
