#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace tallyvane {

// One worker thread that runs file writes in the order they were asked for. A write asked for
// while an earlier one under the same key still waits replaces it in its place, so a burst of
// saves costs one write per file and the newest copy lands last. Jobs capture the copies they
// encode, never their owner; a replaced job is freed on the worker too, as its copy can be large
// and the thread that saves is the main thread. The thread starts with the first job: the program
// makes a writer per store as it starts, and most write nothing for minutes. Thread-safe.
class CoalescingWriter {
public:
    // `name` is the thread's, as ps and /proc show it (at most ThreadName::kMaxBytes).
    explicit CoalescingWriter(std::string name);
    // Runs the jobs still waiting, then ends the thread.
    ~CoalescingWriter();
    CoalescingWriter(const CoalescingWriter&) = delete;
    CoalescingWriter& operator=(const CoalescingWriter&) = delete;

    // A job that throws is dropped; the writer goes on with the next.
    void submit(const std::string& key, std::function<void()> job);
    // Returns once every job submitted before the call has run.
    void flush();

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_idle;
    std::deque<std::string> m_order;
    std::unordered_map<std::string, std::function<void()>> m_pending;
    std::vector<std::function<void()>> m_superseded;
    bool m_busy = false;
    bool m_ending = false;
    const std::string m_name;
    std::thread m_thread; // under the mutex until the destructor
};

} // namespace tallyvane
