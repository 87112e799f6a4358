#pragma once

#include <QEvent>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tallyvane {

// Notes the main thread's stalls for a measurement run: with TALLYVANE_STALL_LOG set to a file,
// an event filter on the application stamps each event it delivers (receiver class, event type)
// and a watchdog thread that wakes every 2 ms records every stretch over 16 ms in which no new
// event began (a 4 ms timer keeps an idle loop beating), with the event that was running; the
// five longest and a count are written to the file every 10 s and at the end. Without the
// variable nothing is installed and nothing runs.
class StallWatchdog : public QObject {
public:
    // Installed on the application when the variable names a file; none otherwise.
    static std::unique_ptr<StallWatchdog> fromEnvironment();
    explicit StallWatchdog(std::filesystem::path file);
    ~StallWatchdog() override;

    struct Stall {
        double milliseconds = 0;
        std::string during;
    };

    // What an event to an object is called in the report: the object's class, the event's type
    // and the object's name; for a timer's timeout, its interval and owner.
    static std::string describe(const QObject& watched, QEvent::Type type);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using Clock = std::chrono::steady_clock;
    void watch(std::stop_token stop);
    void write();

    std::filesystem::path m_file;
    std::atomic<std::int64_t> m_beat; // nanoseconds of the steady clock when the current event began
    std::atomic<std::uint64_t> m_serial = 0;
    std::mutex m_mutex;
    std::string m_current; // what the current event is (under the mutex)
    std::vector<Stall> m_longest; // under the mutex, five at most, longest first
    std::uint64_t m_stalls = 0;
    std::uint64_t m_over50 = 0;
    Clock::time_point m_started = Clock::now();
    QTimer m_heartbeat;
    std::jthread m_thread;
};

} // namespace tallyvane
