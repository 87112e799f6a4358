#include <gtest/gtest.h>

#include "MeterCore/tests/support/LoopbackHttpsServer.h"

using namespace tallyvane;

// A server that is dropped before its accept loop got going must still stop; tests that refuse a
// request before connecting create exactly such servers.
TEST(LoopbackHttpsServer, StopsWhenDestroyedRightAfterStarting)
{
    for (int i = 0; i < 20; ++i) {
        LoopbackHttpsServer server;
        EXPECT_GT(server.port(), 0);
    }
}
