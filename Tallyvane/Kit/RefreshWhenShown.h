#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace tallyvane {

// A view's refresh that runs only while the view is shown. A dropdown stays built between its
// openings: a change heard while it is hidden is owed, and the view is refreshed as it is next
// shown, before its window measures it and maps (a view's show event comes before its window's).
// Keep it as a member of the view. Main thread only.
class RefreshWhenShown : public QObject {
public:
    RefreshWhenShown(QWidget& view, std::function<void()> refresh);

    // Refreshes now while the view is shown; otherwise at its next showing.
    void request();
    // The next showing refreshes, whatever is heard until then (what the view shows ages while
    // it is hidden).
    void owe() { m_owed = true; }
    bool owed() const { return m_owed; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& m_view;
    std::function<void()> m_refresh;
    bool m_owed = false;
};

} // namespace tallyvane
