#pragma once

#include <memory>

#include "MeterCore/FileDescriptor.h"
#include "Platform/Linux/SocketDestroyFeed.h"

namespace tallyvane {

// Hears of every TCP socket (IPv4 and IPv6) the kernel destroys, with its final counters, through
// the socket-destroy multicast groups of sock_diag; an unprivileged user may join them on current
// kernels. The listener belongs to the network namespace of the thread that creates it. Not
// thread-safe.
class SockDiagDestroyListener final : public SocketDestroyFeed {
public:
    SockDiagDestroyListener();

    // Whether the groups could be joined.
    bool listening() const override { return m_socket.get() >= 0; }

    Destroyed drain(std::stop_token stop = {}) override;

private:
    FileDescriptor m_socket;
    std::unique_ptr<char[]> m_datagrams; // a batch of receive slots
};

} // namespace tallyvane
