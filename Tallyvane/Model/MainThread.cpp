#include "Tallyvane/Model/MainThread.h"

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

} // namespace tallyvane::MainThread
