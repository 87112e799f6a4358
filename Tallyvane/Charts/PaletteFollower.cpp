#include "Tallyvane/Charts/PaletteFollower.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace tallyvane::PaletteFollower {

namespace {

class Follower;

// Qt tells a widget of a new application palette only when the widget's own palette resolves to
// another one; a widget under a style sheet holds every colour of its palette itself and hears
// nothing. The application object is told of every change, and passes it on to every follower.
class ApplicationPaletteWatch : public QObject {
public:
    static void add(Follower* follower);
    static void remove(const Follower* follower);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static inline ApplicationPaletteWatch* s_watch = nullptr;
    std::vector<QPointer<Follower>> m_followers;
};

class Follower : public QObject {
public:
    Follower(QWidget& widget, Aspect aspect)
        : QObject(&widget)
        , m_widget(widget)
        , m_aspect(aspect)
    {
        widget.installEventFilter(this);
        ApplicationPaletteWatch::add(this);
    }
    ~Follower() override { ApplicationPaletteWatch::remove(this); }
    Follower(const Follower&) = delete;
    Follower& operator=(const Follower&) = delete;

    void applicationPaletteChanged() { apply(); }

    void follow(std::function<void()> apply)
    {
        m_apply = std::move(apply);
        this->apply();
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
            apply();
        return false;
    }

private:
    // A palette the follower sets on its own widget is announced to it at once: what it set is
    // already what it would set again.
    void apply()
    {
        if (m_applying)
            return;
        m_applying = true;
        m_apply();
        m_applying = false;
    }

    QWidget& m_widget;
    Aspect m_aspect;
    std::function<void()> m_apply;
    bool m_applying = false;
};

void ApplicationPaletteWatch::add(Follower* follower)
{
    if (!s_watch) {
        s_watch = new ApplicationPaletteWatch;
        QCoreApplication::instance()->installEventFilter(s_watch);
    }
    s_watch->m_followers.emplace_back(follower);
}

void ApplicationPaletteWatch::remove(const Follower* follower)
{
    if (s_watch)
        std::erase_if(s_watch->m_followers, [follower](const QPointer<Follower>& f) { return f == follower; });
}

bool ApplicationPaletteWatch::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != QCoreApplication::instance() || event->type() != QEvent::ApplicationPaletteChange)
        return false;
    // A follower may build views with followers of their own, or remove some: walk a copy.
    const auto followers = m_followers;
    for (const auto& follower : followers)
        if (follower)
            follower->applicationPaletteChanged();
    return false;
}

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
