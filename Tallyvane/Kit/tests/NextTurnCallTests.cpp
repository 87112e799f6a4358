/*
 * Drives NextTurnCall with a bare QObject context and a counter, turning the event loop by hand so
 * that each test decides when a requested call may run.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>

#include "Tallyvane/Kit/NextTurnCall.h"

namespace tallyvane {
namespace {

TEST(NextTurnCall, ManyRequestsInOneTurnRunOnceOnTheNext)
{
    QObject context;
    int calls = 0;
    NextTurnCall call(&context, [&] { ++calls; });
    for (int i = 0; i < 3; ++i)
        call.request();
    EXPECT_TRUE(call.pending());
    EXPECT_EQ(calls, 0); // never inside the requester's turn
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(call.pending());
    call.request();
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 2);
}

TEST(NextTurnCall, ARequestFromTheCallItselfRunsAgain)
{
    QObject context;
    int calls = 0;
    std::unique_ptr<NextTurnCall> call;
    call = std::make_unique<NextTurnCall>(&context, [&] {
        // Only the first run asks again, so the count settles at 2 instead of growing with each
        // further turn.
        if (++calls == 1)
            call->request();
    });
    call->request();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 2);
}

TEST(NextTurnCall, NothingRunsOnceTheContextIsGone)
{
    int calls = 0;
    {
        QObject context;
        NextTurnCall call(&context, [&] { ++calls; });
        call.request();
    }
    // The call and its context were destroyed with a request outstanding; calls outlives both, so
    // a late run would show.
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0);
}

} // namespace
} // namespace tallyvane
