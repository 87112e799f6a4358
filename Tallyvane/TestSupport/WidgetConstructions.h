#pragma once

#include <QApplication>
#include <QChildEvent>
#include <QPointer>
#include <QWidget>

namespace tallyvane {

// Counts the widgets placed anywhere under `root` (made there or moved there) while it lives: a
// view that updates in place places none when a store publishes.
class WidgetConstructions : public QObject {
public:
    explicit WidgetConstructions(QWidget* root)
        : m_root(root)
    {
        qApp->installEventFilter(this);
    }
    ~WidgetConstructions() override { qApp->removeEventFilter(this); }
    WidgetConstructions(const WidgetConstructions&) = delete;
    WidgetConstructions& operator=(const WidgetConstructions&) = delete;

    int count() const { return m_count; }
    void reset() { m_count = 0; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ChildAdded || !m_root)
            return false;
        auto* child = static_cast<QChildEvent*>(event)->child();
        auto* parent = qobject_cast<QWidget*>(watched);
        if (child && child->isWidgetType() && parent && (parent == m_root || m_root->isAncestorOf(parent)))
            ++m_count;
        return false;
    }

private:
    QPointer<QWidget> m_root;
    int m_count = 0;
};

// Every widget under `root`, itself included.
inline int widgetCount(const QWidget& root)
{
    return int(root.findChildren<QWidget*>().size()) + 1;
}

} // namespace tallyvane
