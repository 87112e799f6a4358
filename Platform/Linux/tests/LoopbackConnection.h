#pragma once

#include <arpa/inet.h>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <netinet/in.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

// A TCP connection from this process to itself over 127.0.0.1 or ::1: both ends are ours.
class LoopbackConnection {
public:
    explicit LoopbackConnection(int family = AF_INET)
    {
        const int listener = check(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0), "socket");
        sockaddr_storage address {};
        socklen_t length = 0;
        if (family == AF_INET) {
            auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
            v4->sin_family = AF_INET;
            v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            length = sizeof(*v4);
        } else {
            auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
            v6->sin6_family = AF_INET6;
            v6->sin6_addr = in6addr_loopback;
            length = sizeof(*v6);
        }
        auto* generic = reinterpret_cast<sockaddr*>(&address);
        check(::bind(listener, generic, length), "bind");
        check(::listen(listener, 1), "listen");
        check(::getsockname(listener, generic, &length), "getsockname");
        m_client = check(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0), "socket");
        check(::connect(m_client, generic, length), "connect");
        m_server = check(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC), "accept");
        ::close(listener);
    }
    ~LoopbackConnection() { close(); }
    LoopbackConnection(const LoopbackConnection&) = delete;
    LoopbackConnection& operator=(const LoopbackConnection&) = delete;

    // Sends `bytes` from the client end and reads them all at the server end.
    void transfer(std::size_t bytes)
    {
        std::string chunk(64 * 1024, 'x');
        std::size_t sent = 0;
        std::size_t received = 0;
        while (received < bytes) {
            if (sent < bytes) {
                const ssize_t n = ::send(m_client, chunk.data(), std::min(chunk.size(), bytes - sent), MSG_DONTWAIT);
                if (n > 0)
                    sent += std::size_t(n);
                else if (errno != EAGAIN && errno != EWOULDBLOCK)
                    throw std::runtime_error("send failed");
            }
            const ssize_t n = ::recv(m_server, chunk.data(), chunk.size(), sent < bytes ? MSG_DONTWAIT : 0);
            if (n > 0)
                received += std::size_t(n);
            else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                throw std::runtime_error("recv failed");
        }
    }

    // The client end resets instead of closing gracefully: every byte sent has been read by then,
    // and no TIME_WAIT socket is left behind to slow down later socket table dumps.
    void close()
    {
        if (m_client >= 0) {
            const linger reset { 1, 0 };
            ::setsockopt(m_client, SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
        }
        for (int* fd : { &m_client, &m_server }) {
            if (*fd >= 0)
                ::close(*fd);
            *fd = -1;
        }
    }

    // The socket inodes /proc/<pid>/fd and socket diagnostics know the two ends by.
    std::uint64_t clientInode() const { return inode(m_client); }
    std::uint64_t serverInode() const { return inode(m_server); }

private:
    static int check(int result, const char* what)
    {
        if (result < 0)
            throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
        return result;
    }
    static std::uint64_t inode(int fd)
    {
        struct stat info { };
        check(::fstat(fd, &info), "fstat");
        return info.st_ino;
    }
    int m_client = -1;
    int m_server = -1;
};
