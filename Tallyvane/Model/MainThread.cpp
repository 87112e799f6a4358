#include "Tallyvane/Model/MainThread.h"

#include <mutex>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace tallyvane::MainThread {

void post(std::function<void()> call)
{
    if (auto* application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, std::move(call), Qt::QueuedConnection);
}

bool isCurrent()
{
    const auto* application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

void runOrPost(bool defer, std::function<void()> call)
{
    if (!defer && isCurrent())
        call();
    else
        post(std::move(call));
}

namespace {

struct Held {
    std::mutex mutex;
    bool ticking = false;
    std::vector<std::function<void()>> calls;
};

Held& held()
{
    static Held* shared = new Held; // left to the end: workers may post while the program ends
    return *shared;
}

std::vector<std::function<void()>> takeHeld()
{
    std::lock_guard lock(held().mutex);
    return std::exchange(held().calls, {});
}

} // namespace

void postAtTick(std::function<void()> call)
{
    {
        std::lock_guard lock(held().mutex);
        if (held().ticking) {
            held().calls.push_back(std::move(call));
            return;
        }
    }
    post(std::move(call));
}

SharedTick::SharedTick()
{
    std::lock_guard lock(held().mutex);
    held().ticking = true;
}

SharedTick::~SharedTick()
{
    {
        std::lock_guard lock(held().mutex);
        held().ticking = false;
    }
    for (auto& call : takeHeld())
        post(std::move(call));
}

void SharedTick::turn()
{
    for (auto& call : takeHeld())
        call();
}

} // namespace tallyvane::MainThread
