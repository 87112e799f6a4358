#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace tallyvane {

// Runs file writes on one worker thread, one after another. A write handed in while an earlier
// one still waits replaces it, so writes in a row coalesce and the newest state lands last; the
// main thread only hands over a copy. The destructor finishes what is pending.
class CoalescingWriter {
public:
    using Job = std::function<void()>;

    CoalescingWriter() = default;
    ~CoalescingWriter();
    CoalescingWriter(const CoalescingWriter&) = delete;
    CoalescingWriter& operator=(const CoalescingWriter&) = delete;

    void submit(Job job);
    // Waits until nothing is pending or running.
    void flush();

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<Job> m_pending;
    bool m_running = false;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace tallyvane
