#pragma once

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

#include <pthread.h>
#include <time.h>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tallyvane {

class PopupPaintLog;

// Notes the main thread's stalls for a measurement run: with TALLYVANE_STALL_LOG set to a file,
// an event filter on the application stamps each event it delivers (receiver class, event type)
// and a watchdog thread that wakes every 2 ms records every stretch over 16 ms in which no new
// event began (a 4 ms timer keeps an idle loop beating). A stretch is named after the outermost
// event being handled (given by Delivery scopes, which WatchedApplication opens around each
// event), with the last one begun beside it, and notes the main thread's own CPU time over it
// as well as the wall time: on a loaded machine a long stretch can be mostly waiting for a core.
// The five longest by wall time, the five longest by CPU time and counts are written to the
// file every 10 s and at the end, with the whole of each named piece of work outside the event
// loop (the launch) and when the first window was shown (its first expose, turns after the loop
// began): by the wall clock, to be set against the moment the program was started, and by the
// main thread's CPU since it began. Without the variable nothing is installed and nothing runs.
class StallWatchdog : public QObject {
    using Clock = std::chrono::steady_clock;

public:
    // Installed on the application when the variable names a file; none otherwise.
    static std::unique_ptr<StallWatchdog> fromEnvironment();
    explicit StallWatchdog(std::filesystem::path file);
    ~StallWatchdog() override;

    struct Stall {
        double at = 0; // seconds from the watchdog's start to the stretch's
        double milliseconds = 0; // wall time
        double cpuMilliseconds = 0; // the main thread's own CPU time over the same stretch
        std::string outermost; // the outermost event being handled; empty: none
        std::string during; // the last event begun
    };

    // The delivery of one event on the main thread, open while it is handled; nested deliveries
    // leave the outermost one as the stretch's name. Other threads' deliveries are not counted.
    class Delivery {
    public:
        Delivery(StallWatchdog& watchdog, const QObject& receiver, QEvent::Type type);
        // Work outside the event loop, named as given (the launch before it starts); its whole
        // wall and CPU time is reported too, whatever events it delivers on the way.
        Delivery(StallWatchdog& watchdog, std::string name);
        ~Delivery();
        Delivery(const Delivery&) = delete;
        Delivery& operator=(const Delivery&) = delete;

    private:
        void enter(StallWatchdog& watchdog, const std::function<std::string()>& name);
        StallWatchdog* m_watchdog = nullptr;
        // A named piece of work: its name and when it began, by the wall and the thread's CPU.
        std::string m_name;
        Clock::time_point m_began;
        double m_beganCPU = 0;
    };

    // What an event to an object is called in the report: the object's class, the event's type
    // and the object's name; for a timer's timeout, its interval and owner.
    static std::string describe(const QObject& watched, QEvent::Type type);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(std::stop_token stop);
    // Notes the stretches of serials `first` up to `last` (not included), which have ended: the
    // first as the looks followed it, each measured to its end where that measure is still kept.
    void finish(Stall stall, std::uint64_t first, std::uint64_t last);
    void note(const Stall& stall);
    void write();
    double mainCPUMilliseconds() const;

    struct Whole {
        std::string name;
        double milliseconds = 0;
        double cpuMilliseconds = 0;
    };

    std::filesystem::path m_file;
    pthread_t m_main = pthread_self();
    clockid_t m_mainClock {};
    bool m_followsDeliveries = false; // the application opens a Delivery for each event
    int m_depth = 0; // main thread only
    std::string m_outermost; // under the mutex
    std::atomic<std::int64_t> m_beat; // nanoseconds of the steady clock when the current event began
    std::atomic<std::int64_t> m_beatCPU = 0; // nanoseconds of the main thread's CPU clock then
    std::atomic<std::uint64_t> m_serial = 0;
    std::mutex m_mutex;
    std::string m_current; // what the current event is (under the mutex)
    struct Ended {
        std::uint64_t serial = ~std::uint64_t(0); // the serial while it lasted
        Stall stretch;
    };
    std::string m_stretchOutermost; // under the mutex: the outermost event as the current stretch began
    // The stretches the latest events ended, at their serial modulo the size (under the mutex): a
    // loaded machine may keep the watchdog's thread from looking until several more events began.
    std::array<Ended, 256> m_ended;
    std::vector<Stall> m_longest; // under the mutex, five at most, longest first
    std::vector<Stall> m_busiest; // under the mutex, five at most, most CPU first
    std::vector<Whole> m_wholes; // under the mutex, the named pieces of work outside the loop
    struct Shown {
        double epochSeconds = 0; // the wall clock
        double cpuMilliseconds = 0; // the main thread's CPU since it began
    };
    std::optional<Shown> m_firstShown; // under the mutex
    bool m_shown = false; // main thread only
    std::uint64_t m_stalls = 0;
    std::uint64_t m_over50 = 0;
    std::uint64_t m_cpuOver50 = 0;
    Clock::time_point m_started = Clock::now();
    QTimer m_heartbeat;
    std::jthread m_thread;
};

// The application of a measurement run: each event it delivers is a Delivery of the watchdog,
// when one is set, and each expose is told to the popup log, when one is set. Without either it
// adds a test and a call to each event.
class WatchedApplication : public QApplication {
public:
    using QApplication::QApplication;
    void setWatchdog(StallWatchdog* watchdog) { m_watchdog = watchdog; }
    void setPopupLog(PopupPaintLog* log) { m_popupLog = log; }
    bool notify(QObject* receiver, QEvent* event) override;

private:
    bool deliver(QObject* receiver, QEvent* event);

    StallWatchdog* m_watchdog = nullptr;
    PopupPaintLog* m_popupLog = nullptr;
};

} // namespace tallyvane
