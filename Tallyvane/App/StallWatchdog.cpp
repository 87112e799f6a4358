#include "Tallyvane/App/StallWatchdog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaEnum>
#include <QThread>
#include <QTimer>

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "MeterCore/AppFiles.h"

namespace tallyvane {

namespace {

std::int64_t nanoseconds(std::chrono::steady_clock::time_point at)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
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
    QCoreApplication::instance()->installEventFilter(this);
    // An idle loop still delivers these, so only a busy main thread stops the beat. A stretch
    // that began with one ran outside any event the filter sees (window system, sockets, idle work).
    m_heartbeat.setObjectName(QStringLiteral("watchdog heartbeat"));
    m_heartbeat.setInterval(4);
    m_heartbeat.setTimerType(Qt::PreciseTimer);
    m_heartbeat.start();
    m_thread = std::jthread([this](std::stop_token stop) { watch(stop); });
}

StallWatchdog::~StallWatchdog()
{
    QCoreApplication::instance()->removeEventFilter(this);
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

bool StallWatchdog::eventFilter(QObject* watched, QEvent* event)
{
    // Only the main thread's events: the filter sees every object's, nested ones included.
    if (watched->thread() != thread())
        return false;
    auto text = describe(*watched, event->type());
    {
        const std::lock_guard lock(m_mutex);
        m_current = std::move(text);
    }
    m_beat.store(nanoseconds(Clock::now()), std::memory_order_release);
    ++m_serial;
    return false;
}

void StallWatchdog::watch(std::stop_token stop)
{
    std::uint64_t watched = m_serial.load();
    double longest = 0;
    std::string during;
    auto lastWrite = Clock::now();
    while (!stop.stop_requested()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const auto now = Clock::now();
        const std::uint64_t serial = m_serial.load();
        if (serial != watched) {
            // The stretch that just ended, if it was long.
            if (longest > 16) {
                const std::lock_guard lock(m_mutex);
                ++m_stalls;
                m_over50 += longest > 50;
                m_longest.push_back({ longest, during });
                std::ranges::sort(m_longest, std::greater {}, &Stall::milliseconds);
                if (m_longest.size() > 5)
                    m_longest.resize(5);
            }
            watched = serial;
            longest = 0;
            continue;
        }
        const double stalled = double(nanoseconds(now) - m_beat.load(std::memory_order_acquire)) / 1e6;
        if (stalled > 16 && stalled > longest) {
            if (longest == 0) {
                const std::lock_guard lock(m_mutex);
                during = m_current;
            }
            longest = stalled;
        }
        if (now - lastWrite > std::chrono::seconds(10)) {
            lastWrite = now;
            write();
        }
    }
}

void StallWatchdog::write()
{
    std::string text;
    {
        const std::lock_guard lock(m_mutex);
        const double minutes = std::chrono::duration<double>(Clock::now() - m_started).count() / 60;
        text = fmt::format("{:.1f} minutes, {} stretches over 16 ms, {} over 50 ms\n", minutes, m_stalls, m_over50);
        for (const auto& stall : m_longest)
            text += fmt::format("{:.1f} ms\t{}\n", stall.milliseconds, stall.during);
    }
    try {
        AppFiles::writeBytes(text, m_file);
    } catch (const std::exception&) {
        // A measurement that cannot be written is lost; the program goes on.
    }
}

} // namespace tallyvane
