#pragma once

#include <stop_token>
#include <vector>

#include "MeterCore/FileDescriptor.h"
#include "Platform/Linux/SockDiagReader.h"

namespace tallyvane {

// Hears of every TCP socket (IPv4 and IPv6) the kernel destroys, with its final counters, through
// the socket-destroy multicast groups of sock_diag; an unprivileged user may join them on current
// kernels. The listener belongs to the network namespace of the thread that creates it. Not
// thread-safe.
class SockDiagDestroyListener {
public:
    SockDiagDestroyListener();

    // Whether the groups could be joined; when not, drain() always returns nothing.
    bool listening() const { return m_socket.get() >= 0; }

    struct Destroyed {
        std::vector<TcpSocketCounters> sockets; // inode 0: the kernel does not send it
        // The kernel dropped messages because the receive buffer was full: some sockets are missing.
        bool overflowed = false;
    };

    // What was destroyed since the last call, without waiting. Cancelled when stopped.
    Destroyed drain(std::stop_token stop = {});

private:
    FileDescriptor m_socket;
};

} // namespace tallyvane
