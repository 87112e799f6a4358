/*
 * Queues SIGTERM and SIGINT by blocking them, then reads them from a signalfd through a socket
 * notifier.
 */
#include "Platform/Qt/TerminationSignals.h"

#include <csignal>

#include <sys/signalfd.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace tallyvane {

namespace {

sigset_t terminationSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

} // namespace

void TerminationSignals::block()
{
    const sigset_t set = terminationSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

TerminationSignals::TerminationSignals(QObject* parent)
    : QObject(parent)
{
    const sigset_t set = terminationSet();
    m_fd.reset(::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK));
    // Without a descriptor there is no notifier, and the object emits nothing.
    if (m_fd.get() < 0)
        return;
    m_notifier = new QSocketNotifier(m_fd.get(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::drain);
}

TerminationSignals::~TerminationSignals()
{
    // The notifier must go before m_fd closes: QObject deletes children only after the members are
    // destroyed.
    delete m_notifier;
}

void TerminationSignals::drain()
{
    signalfd_siginfo info {};
    // The descriptor is non-blocking, so the read fails once the queue is empty and ends the loop.
    while (::read(m_fd.get(), &info, sizeof info) == ssize_t(sizeof info))
        emit terminationRequested(int(info.ssi_signo));
}

} // namespace tallyvane
