#pragma once

#include <QObject>

#include "Tallyvane/Model/MeterWindowCommand.h"

namespace tallyvane {

// The application-wide notifications, one object for the whole run; every sender and observer
// holds it by reference. Main thread only.
class AppEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // A preference that changes what the status items or the stores show.
    void meterPresentationChanged();
    // A menu command for the current page of the main window.
    void meterWindowCommand(tallyvane::MeterWindowCommand command);
};

} // namespace tallyvane
