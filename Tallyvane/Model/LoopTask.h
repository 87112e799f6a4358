#pragma once

#include <memory>
#include <stop_token>
#include <utility>

#include <QCoro/QCoroTask>

namespace tallyvane {

// The handle of one main-thread loop: a QCoro coroutine and the stop_source of the token it was
// given. Starting a task cancels the one it replaces, so a slot never runs two. Cancelling
// requests the stop and lets go of the coroutine; nobody waits for it. A loop suspended in a
// LoopSleep or LoopWorkers wait resumes inside the request, finds itself cancelled at its check and
// ends, so its frame is freed before cancel() returns, whatever its worker still does. Dropping
// the handle cancels. Main thread only.
class LoopTask {
public:
    LoopTask() = default;
    ~LoopTask() { cancel(); }
    LoopTask(LoopTask&& other) noexcept = default;
    // Cancels the loop this handle held.
    LoopTask& operator=(LoopTask&& other) noexcept
    {
        if (this != &other) {
            cancel();
            m_stop = std::exchange(other.m_stop, std::stop_source(std::nostopstate));
            m_task = std::move(other.m_task);
        }
        return *this;
    }

    // Cancels the running loop, then calls body(stop) (a function returning QCoro::Task<>), which
    // runs at once up to its first co_await, and keeps the handle.
    template <class Body> void start(Body&& body)
    {
        cancel();
        std::stop_source stop;
        auto task = std::make_unique<QCoro::Task<>>(std::forward<Body>(body)(stop.get_token()));
        // The body may have started or cancelled this slot before its first wait.
        cancel();
        m_stop = std::move(stop);
        m_task = std::move(task);
    }

    void cancel()
    {
        m_stop.request_stop();
        m_stop = std::stop_source(std::nostopstate);
        m_task.reset();
    }

    // A handle is held: the loop runs, or ended by itself and was not cleared yet.
    bool held() const { return m_task != nullptr; }
    // The loop has not ended.
    bool running() const { return m_task && !m_task->isReady(); }

private:
    std::stop_source m_stop { std::nostopstate };
    // A Task dropped while its coroutine runs lets the coroutine finish and free itself.
    std::unique_ptr<QCoro::Task<>> m_task;
};

} // namespace tallyvane
