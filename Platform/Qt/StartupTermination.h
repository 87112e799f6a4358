#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

namespace tallyvane {

// Until release(), SIGTERM and SIGINT end the program at once with their default action, so a start
// that is stuck (a slow file system, a bus that does not answer) can still be ended. A thread of its
// own leaves both signals unblocked, and the kernel hands a process-directed signal to the one
// thread that does not block it; once released, the thread blocks them again and ends, and the
// signals wait for TerminationSignals' signalfd in the event loop.
// Construct it right after TerminationSignals::block(); release it just before the event loop runs.
class StartupTermination {
public:
    StartupTermination();
    ~StartupTermination();
    StartupTermination(const StartupTermination&) = delete;
    StartupTermination& operator=(const StartupTermination&) = delete;

    void release();

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_released = false;
    std::thread m_thread;
};

} // namespace tallyvane
