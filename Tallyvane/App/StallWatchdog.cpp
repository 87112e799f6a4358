#include "Tallyvane/App/StallWatchdog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaEnum>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <utility>

#include "MeterCore/AppFiles.h"
#include "MeterCore/ThreadName.h"
#include "Tallyvane/App/PopupPaintLog.h"

namespace tallyvane {

namespace {

std::int64_t nanoseconds(std::chrono::steady_clock::time_point at)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
}

double callingThreadCPUMilliseconds()
{
    timespec spent {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spent);
    return double(spent.tv_sec) * 1e3 + double(spent.tv_nsec) / 1e6;
}

} // namespace

std::unique_ptr<StallWatchdog> StallWatchdog::fromEnvironment()
{
    const char* file = std::getenv("TALLYVANE_STALL_LOG");
    if (!file || !*file)
        return nullptr;
    return std::make_unique<StallWatchdog>(file);
}

StallWatchdog::StallWatchdog(std::filesystem::path file)
    : m_file(std::move(file))
    , m_beat(nanoseconds(Clock::now()))
{
    pthread_getcpuclockid(m_main, &m_mainClock);
    // A stretch noticed before the first event counts the main thread's CPU from here, not from
    // the thread's start.
    m_beatCPU.store(std::llround(callingThreadCPUMilliseconds() * 1e6));
    QCoreApplication::instance()->installEventFilter(this);
    if (auto* application = dynamic_cast<WatchedApplication*>(QCoreApplication::instance())) {
        application->setWatchdog(this);
        m_followsDeliveries = true;
    }
    // An idle loop still delivers these, so only a busy main thread stops the beat. A stretch
    // that began with one ran outside any event the filter sees (window system, sockets, idle work).
    m_heartbeat.setObjectName(QStringLiteral("watchdog heartbeat"));
    m_heartbeat.setInterval(4);
    m_heartbeat.setTimerType(Qt::PreciseTimer);
    m_heartbeat.start();
    m_thread = std::jthread([this](std::stop_token stop) {
        ThreadName::nameThisThread("tv-watchdog");
        watch(stop);
    });
}

StallWatchdog::~StallWatchdog()
{
    QCoreApplication::instance()->removeEventFilter(this);
    if (auto* application = dynamic_cast<WatchedApplication*>(QCoreApplication::instance()))
        application->setWatchdog(nullptr);
    m_thread.request_stop();
    m_thread.join();
    write();
}

std::string StallWatchdog::describe(const QObject& watched, QEvent::Type type)
{
    const auto named = [](const QObject& object) {
        std::string text = object.metaObject()->className();
        if (!object.objectName().isEmpty())
            text.append(" \"").append(object.objectName().toStdString()).append("\"");
        return text;
    };
    std::string text = watched.metaObject()->className();
    text.push_back(' ');
    const char* typeName = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
    text.append(typeName ? typeName : std::to_string(int(type)).c_str());
    if (!watched.objectName().isEmpty())
        text.append(" \"").append(watched.objectName().toStdString()).append("\"");
    // A timer's slot belongs to what owns the timer: named by its interval and the nearest owner
    // of the program's own classes (or named), else its direct parent.
    if (const auto* timer = qobject_cast<const QTimer*>(&watched); timer && type == QEvent::Timer) {
        text.append(" ").append(std::to_string(timer->interval())).append(" ms");
        const QObject* owner = timer->parent();
        for (const QObject* above = owner; above; above = above->parent())
            if (above->objectName().size() || !QByteArray(above->metaObject()->className()).startsWith('Q')) {
                owner = above;
                break;
            }
        text.append(owner ? " of " + named(*owner) : std::string(" without owner"));
    }
    return text;
}

StallWatchdog::Delivery::Delivery(StallWatchdog& watchdog, const QObject& receiver, QEvent::Type type)
{
    enter(watchdog, [&] { return describe(receiver, type); });
}

StallWatchdog::Delivery::Delivery(StallWatchdog& watchdog, std::string name)
{
    enter(watchdog, [&] { return name; });
    if (!m_watchdog)
        return;
    m_name = std::move(name);
    m_began = Clock::now();
    m_beganCPU = callingThreadCPUMilliseconds();
}

void StallWatchdog::Delivery::enter(StallWatchdog& watchdog, const std::function<std::string()>& name)
{
    if (!pthread_equal(pthread_self(), watchdog.m_main))
        return;
    m_watchdog = &watchdog;
    if (watchdog.m_depth++ == 0) {
        auto text = name();
        const std::lock_guard lock(watchdog.m_mutex);
        watchdog.m_outermost = std::move(text);
    }
}

StallWatchdog::Delivery::~Delivery()
{
    if (m_watchdog && !m_name.empty()) {
        const Whole whole { .name = m_name,
            .milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - m_began).count(),
            .cpuMilliseconds = callingThreadCPUMilliseconds() - m_beganCPU };
        const std::lock_guard lock(m_watchdog->m_mutex);
        m_watchdog->m_wholes.push_back(whole);
    }
    if (m_watchdog && --m_watchdog->m_depth == 0) {
        const std::lock_guard lock(m_watchdog->m_mutex);
        m_watchdog->m_outermost.clear();
    }
}

bool WatchedApplication::notify(QObject* receiver, QEvent* event)
{
    if (!m_popupLog || !receiver || event->type() != QEvent::Expose)
        return deliver(receiver, event);
    // Handling a popup's expose paints it and flushes the picture to the window.
    const double began = PopupPaintLog::epochSeconds();
    const bool handled = deliver(receiver, event);
    m_popupLog->exposed(*receiver, began);
    return handled;
}

bool WatchedApplication::deliver(QObject* receiver, QEvent* event)
{
    if (!m_watchdog || !receiver)
        return QApplication::notify(receiver, event);
    const StallWatchdog::Delivery delivery(*m_watchdog, *receiver, event->type());
    return QApplication::notify(receiver, event);
}

double StallWatchdog::mainCPUMilliseconds() const
{
    timespec spent {};
    if (clock_gettime(m_mainClock, &spent) != 0)
        return 0;
    return double(spent.tv_sec) * 1e3 + double(spent.tv_nsec) / 1e6;
}

bool StallWatchdog::eventFilter(QObject* watched, QEvent* event)
{
    // Only the main thread's events: the filter sees every object's, nested ones included.
    if (watched->thread() != thread())
        return false;
    auto text = describe(*watched, event->type());
    // The main thread's own CPU clock at the stretch's start: one call per event, cheap beside
    // the description above.
    timespec spent {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spent);
    const std::int64_t cpu = std::int64_t(spent.tv_sec) * 1'000'000'000 + spent.tv_nsec;
    const std::int64_t now = nanoseconds(Clock::now());
    // The window system exposes a window once it is mapped: the first is what a user sees first.
    const auto* window = event->type() == QEvent::Expose && !m_shown ? qobject_cast<QWindow*>(watched) : nullptr;
    {
        const std::lock_guard lock(m_mutex);
        if (window && window->isExposed()) {
            m_shown = true;
            m_firstShown = Shown { .epochSeconds
                = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count(),
                .cpuMilliseconds = double(cpu) / 1e6 };
        }
        // The stretch that ends here, measured to its end: the watchdog's looks can miss the end
        // by far more than 2 ms, or the whole stretch, when the machine keeps it waiting for a core.
        const std::uint64_t serial = m_serial.load();
        m_ended[serial % m_ended.size()] = { .serial = serial,
            .stretch = { .at = double(m_beat.load() - nanoseconds(m_started)) / 1e9,
                .milliseconds = double(now - m_beat.load()) / 1e6,
                .cpuMilliseconds = double(cpu - m_beatCPU.load()) / 1e6,
                .outermost = std::exchange(m_stretchOutermost, m_outermost),
                .during = std::exchange(m_current, std::move(text)) } };
    }
    m_beatCPU.store(cpu, std::memory_order_release);
    m_beat.store(now, std::memory_order_release);
    ++m_serial;
    return false;
}

void StallWatchdog::watch(std::stop_token stop)
{
    std::uint64_t watched = 0; // from the first stretch, however late this thread starts
    Stall current;
    auto lastWrite = Clock::now();
    while (!stop.stop_requested()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const auto now = Clock::now();
        const std::uint64_t serial = m_serial.load();
        if (serial != watched) {
            finish(current, watched, serial);
            watched = serial;
            current = {};
            continue;
        }
        const double stalled = double(nanoseconds(now) - m_beat.load(std::memory_order_acquire)) / 1e6;
        if (stalled > 16 && stalled > current.milliseconds) {
            if (current.milliseconds == 0) {
                current.at = std::chrono::duration<double>(now - m_started).count() - stalled / 1e3;
                const std::lock_guard lock(m_mutex);
                current.during = m_current;
                current.outermost = m_outermost;
            }
            current.milliseconds = stalled;
            current.cpuMilliseconds = mainCPUMilliseconds() - double(m_beatCPU.load(std::memory_order_acquire)) / 1e6;
        }
        if (now - lastWrite > std::chrono::seconds(10)) {
            lastWrite = now;
            write();
        }
    }
    if (const std::uint64_t serial = m_serial.load(); serial != watched)
        finish(current, watched, serial);
}

void StallWatchdog::finish(Stall stall, std::uint64_t first, std::uint64_t last)
{
    std::vector<Stall> stretches;
    {
        const std::lock_guard lock(m_mutex);
        // Only the last of the serials since can still be kept, besides the first.
        const std::uint64_t kept = last - std::min<std::uint64_t>(last - first, m_ended.size());
        for (std::uint64_t serial = first; serial < last;
             serial = serial == first ? std::max(first + 1, kept) : serial + 1) {
            const Ended& ended = m_ended[serial % m_ended.size()];
            if (ended.serial != serial) {
                if (serial == first)
                    stretches.push_back(stall); // as the looks saw it: its measure is no longer kept
                continue;
            }
            // The looks name the stretch they followed; their own measure of it ends at their last look.
            Stall stretch = serial == first && stall.milliseconds > 0 ? stall : ended.stretch;
            stretch.milliseconds = std::max(stretch.milliseconds, ended.stretch.milliseconds);
            stretch.cpuMilliseconds = std::max(stretch.cpuMilliseconds, ended.stretch.cpuMilliseconds);
            stretches.push_back(std::move(stretch));
        }
    }
    for (const auto& stretch : stretches)
        if (stretch.milliseconds > 16)
            note(stretch);
}

void StallWatchdog::note(const Stall& stall)
{
    const std::lock_guard lock(m_mutex);
    ++m_stalls;
    m_over50 += stall.milliseconds > 50;
    m_cpuOver50 += stall.cpuMilliseconds > 50;
    const auto keep = [&stall](std::vector<Stall>& list, double Stall::*by) {
        list.push_back(stall);
        std::ranges::stable_sort(list, std::greater {}, by);
        if (list.size() > 5)
            list.resize(5);
    };
    keep(m_longest, &Stall::milliseconds);
    keep(m_busiest, &Stall::cpuMilliseconds);
}

void StallWatchdog::write()
{
    std::string text;
    {
        const std::lock_guard lock(m_mutex);
        const double minutes = std::chrono::duration<double>(Clock::now() - m_started).count() / 60;
        text = fmt::format("{:.1f} minutes, {} stretches over 16 ms, {} over 50 ms, {} with over 50 ms of the main "
                           "thread's CPU\n",
            minutes, m_stalls, m_over50, m_cpuOver50);
        // wall ms, CPU ms, seconds from the start, the outermost event being handled, the last event begun
        const auto list = [this, &text](const char* title, const std::vector<Stall>& stalls) {
            text += title;
            for (const auto& stall : stalls)
                text += fmt::format("{:.1f} ms\t{:.1f} ms CPU\tat {:.1f} s\t{}\tlast begun: {}\n", stall.milliseconds,
                    stall.cpuMilliseconds, stall.at,
                    !stall.outermost.empty()  ? stall.outermost
                        : m_followsDeliveries ? "outside any event"
                                              : "outermost not followed",
                    stall.during);
        };
        list("longest by wall time:\n", m_longest);
        list("longest by the main thread's CPU time:\n", m_busiest);
        // wall ms, CPU ms, the name: the whole of each, events it delivered included
        if (!m_wholes.empty())
            text += "work outside the event loop, whole:\n";
        for (const auto& whole : m_wholes)
            text
                += fmt::format("{:.1f} ms\t{:.1f} ms CPU\t{}\n", whole.milliseconds, whole.cpuMilliseconds, whole.name);
        if (m_firstShown)
            text += fmt::format("the first window shown at {:.6f} s since the epoch, after {:.1f} ms of the main "
                                "thread's CPU\n",
                m_firstShown->epochSeconds, m_firstShown->cpuMilliseconds);
    }
    try {
        AppFiles::writeBytes(text, m_file);
    } catch (const std::exception&) {
        // A measurement that cannot be written is lost; the program goes on.
    }
}

} // namespace tallyvane
