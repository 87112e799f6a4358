#pragma once

#include <stop_token>
#include <vector>

#include "Platform/Linux/SockDiagReader.h"

namespace tallyvane {

// Where the per-process traffic source hears of destroyed TCP sockets: the kernel's
// socket-destroy groups (SockDiagDestroyListener), or a test's script.
class SocketDestroyFeed {
public:
    virtual ~SocketDestroyFeed() = default;

    // Whether destructions are heard at all; when not, drain() always returns nothing.
    virtual bool listening() const = 0;

    struct Destroyed {
        std::vector<TcpSocketCounters> sockets; // inode 0: the kernel does not send it
        // Notices were lost (the kernel's queue for them overflowed): some sockets are missing.
        bool overflowed = false;
    };

    // What was destroyed since the last call, without waiting. Cancelled when stopped.
    virtual Destroyed drain(std::stop_token stop) = 0;
};

} // namespace tallyvane
