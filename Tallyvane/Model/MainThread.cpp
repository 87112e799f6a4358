#include "Tallyvane/Model/MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace tallyvane::MainThread {

void post(std::function<void()> call)
{
    if (auto* application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, std::move(call), Qt::QueuedConnection);
}

} // namespace tallyvane::MainThread
