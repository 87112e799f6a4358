#pragma once

#include <QObject>

#include <functional>

namespace tallyvane {

// A call made once on the next turn of the event loop, however often it was asked for before:
// several changes in one turn cost one redraw. Nothing runs once `context` is gone. Keep it as a
// member of `context` (or of an object that outlives it). Main thread only.
class NextTurnCall {
public:
    NextTurnCall(QObject* context, std::function<void()> call);
    NextTurnCall(const NextTurnCall&) = delete;
    NextTurnCall& operator=(const NextTurnCall&) = delete;

    void request();
    bool pending() const { return m_pending; }

private:
    QObject* m_context;
    std::function<void()> m_call;
    bool m_pending = false;
};

} // namespace tallyvane
