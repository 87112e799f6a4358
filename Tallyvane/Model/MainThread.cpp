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
    return application && application->thread() == QThread::currentThread();
}

} // namespace tallyvane::MainThread
