#pragma once

#include <QObject>

#include "MeterCore/FileDescriptor.h"

class QSocketNotifier;

namespace tallyvane {

// SIGTERM and SIGINT arrive as a Qt signal on the main thread, through a signalfd the event loop
// watches, so they end the program by its normal termination. Child processes get an empty mask
// from ProcessRunner.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // Blocks both signals in the calling thread; call it first in main, before any thread starts,
    // so every thread inherits the mask and the signals queue for the signalfd.
    static void block();

    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    void terminationRequested(int signal);

private:
    void drain();

    FileDescriptor m_fd;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace tallyvane
