#include "Tallyvane/Charts/PaletteFollower.h"

#include <QEvent>
#include <QWidget>

namespace tallyvane::PaletteFollower {

namespace {

class Follower : public QObject {
public:
    Follower(QWidget& widget, Aspect aspect)
        : QObject(&widget)
        , m_widget(widget)
        , m_aspect(aspect)
    {
        widget.installEventFilter(this);
    }

    void follow(std::function<void()> apply)
    {
        m_apply = std::move(apply);
        m_apply();
    }

    static Follower* of(const QWidget& widget, Aspect aspect)
    {
        for (QObject* child : widget.children())
            if (auto* follower = dynamic_cast<Follower*>(child); follower && follower->m_aspect == aspect)
                return follower;
        return nullptr;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt resolves a widget's palette against the new one and tells it with a palette change;
        // setting the same colour again changes nothing and sends none.
        if (watched == &m_widget
            && (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange))
            m_apply();
        return false;
    }

private:
    QWidget& m_widget;
    Aspect m_aspect;
    std::function<void()> m_apply;
};

} // namespace

void follow(QWidget& widget, Aspect aspect, std::function<void()> apply)
{
    Follower* follower = Follower::of(widget, aspect);
    if (!follower)
        follower = new Follower(widget, aspect);
    follower->follow(std::move(apply));
}

void stop(QWidget& widget, Aspect aspect)
{
    delete Follower::of(widget, aspect);
}

} // namespace tallyvane::PaletteFollower
