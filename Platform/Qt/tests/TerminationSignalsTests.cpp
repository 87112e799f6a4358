/*
 * Sends SIGTERM and SIGINT to the test's own thread, then spins the Qt event loop until the
 * watcher has reported two numbers or five seconds have passed.
 */
#include <csignal>
#include <vector>

#include <pthread.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include "Platform/Qt/TerminationSignals.h"

using namespace tallyvane;

namespace {

TEST(TerminationSignals, BothSignalsArriveThroughTheEventLoopInsteadOfEndingTheProcess)
{
    TerminationSignals::block();
    TerminationSignals watcher;
    std::vector<int> received;
    QObject::connect(
        &watcher, &TerminationSignals::terminationRequested, [&](int number) { received.push_back(number); });

    // Sent to this thread, where the signals are blocked, so they wait for the signalfd.
    ASSERT_EQ(pthread_kill(pthread_self(), SIGTERM), 0);
    ASSERT_EQ(pthread_kill(pthread_self(), SIGINT), 0);
    QElapsedTimer waited;
    waited.start();
    while (received.size() < 2 && waited.elapsed() < 5'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    ASSERT_EQ(received.size(), 2u);
    // The sum accepts the two signals in either order, and the size check before it keeps both
    // indexes in range.
    EXPECT_EQ(received[0] + received[1], SIGTERM + SIGINT);
}

} // namespace
