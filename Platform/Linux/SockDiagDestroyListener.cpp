#include "Platform/Linux/SockDiagDestroyListener.h"

#include <array>
#include <cerrno>

#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <sys/socket.h>

#include "MeterCore/MeterError.h"

namespace tallyvane {

namespace {

// Room for several seconds of closing sockets at a few hundred a second; each message takes about
// a kilobyte of buffer. Root may go past the system's limit, others get what the limit allows.
constexpr int kReceiveBuffer = 8 << 20;

FileDescriptor joinDestroyGroups()
{
    FileDescriptor socket(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_SOCK_DIAG));
    if (socket.get() < 0)
        return socket;
    sockaddr_nl local {};
    local.nl_family = AF_NETLINK;
    if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0)
        return FileDescriptor();
    for (const int group : { SKNLGRP_INET_TCP_DESTROY, SKNLGRP_INET6_TCP_DESTROY }) {
        if (::setsockopt(socket.get(), SOL_NETLINK, NETLINK_ADD_MEMBERSHIP, &group, sizeof(group)) != 0)
            return FileDescriptor();
    }
    if (::setsockopt(socket.get(), SOL_SOCKET, SO_RCVBUFFORCE, &kReceiveBuffer, sizeof(kReceiveBuffer)) != 0)
        ::setsockopt(socket.get(), SOL_SOCKET, SO_RCVBUF, &kReceiveBuffer, sizeof(kReceiveBuffer));
    return socket;
}

} // namespace

SockDiagDestroyListener::SockDiagDestroyListener()
    : m_socket(joinDestroyGroups())
{
}

SockDiagDestroyListener::Destroyed SockDiagDestroyListener::drain(std::stop_token stop)
{
    Destroyed destroyed;
    if (!listening())
        return destroyed;
    // Each destruction comes as a datagram of its own, well under 2 KiB; a batch of them per call
    // keeps a pass with hundreds of closed sockets to a few system calls.
    constexpr std::size_t kBatch = 64;
    constexpr std::size_t kDatagram = 2048;
    // Made at the first drain and kept: the kernel writes only the datagrams it sends, so the pages
    // a quiet machine never fills stay untouched. new char[] is aligned for nlmsghdr, and so is
    // each slot at its multiple of kDatagram.
    if (!m_datagrams)
        m_datagrams = std::make_unique_for_overwrite<char[]>(kBatch * kDatagram);
    const auto slot = [&](std::size_t i) { return m_datagrams.get() + i * kDatagram; };
    std::array<iovec, kBatch> parts {};
    std::array<mmsghdr, kBatch> messages {};
    while (true) {
        if (stop.stop_requested())
            throw Cancelled();
        for (std::size_t i = 0; i < kBatch; ++i) {
            parts[i] = { slot(i), kDatagram };
            messages[i] = {};
            messages[i].msg_hdr.msg_iov = &parts[i];
            messages[i].msg_hdr.msg_iovlen = 1;
        }
        const int got = ::recvmmsg(m_socket.get(), messages.data(), kBatch, 0, nullptr);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            if (errno == ENOBUFS) {
                destroyed.overflowed = true;
                continue;
            }
            return destroyed; // EAGAIN: nothing more for now
        }
        for (int i = 0; i < got; ++i) {
            if ((messages[i].msg_hdr.msg_flags & MSG_TRUNC) == 0)
                SockDiagReader::parseDestroyed(std::span<const char>(slot(i), messages[i].msg_len), destroyed.sockets);
        }
        if (std::size_t(got) < kBatch || destroyed.sockets.size() >= SockDiagReader::kMaxSockets)
            return destroyed;
    }
}

} // namespace tallyvane
