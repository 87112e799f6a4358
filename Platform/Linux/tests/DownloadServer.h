#pragma once

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// Serves downloads on a listening socket it is given: each client sends the number of bytes it
// wants and the pause in microseconds after each 64 KiB, then reads until the server closes.
class DownloadServer {
public:
    struct Request {
        std::uint64_t bytes = 0;
        std::uint64_t pauseMicros = 0;
    };

    explicit DownloadServer(int listener)
        : m_listener(listener)
        , m_acceptor([this] { acceptAll(); })
    {
    }
    ~DownloadServer()
    {
        ::shutdown(m_listener, SHUT_RDWR); // wakes accept
        m_acceptor.join();
        std::lock_guard lock(m_mutex);
        for (auto& connection : m_connections)
            connection.join();
    }
    DownloadServer(const DownloadServer&) = delete;
    DownloadServer& operator=(const DownloadServer&) = delete;

    // A client process: connects to `server` from the calling thread's network namespace, asks for
    // the download, reads it all and exits with status 0 when it got every byte. With a `gate` (the
    // read end of a pipe) it reads nothing before a byte arrives there: the connection stays open,
    // the kernel receiving what fits its buffers, however long a loaded machine takes to look at
    // it. Between fork and exit it makes system calls only, so it is safe in a threaded test.
    static pid_t download(const sockaddr_in& server, Request request, int gate = -1)
    {
        const pid_t pid = ::fork();
        if (pid != 0)
            return pid;
        static std::array<char, 64 * 1024> buffer;
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&server), sizeof(server)) != 0
            || ::send(fd, &request, sizeof(request), MSG_NOSIGNAL) != ssize_t(sizeof(request)))
            ::_exit(2);
        char opened = 0;
        if (gate >= 0) {
            ssize_t read = 0;
            while ((read = ::read(gate, &opened, 1)) < 0 && errno == EINTR) { }
            if (read != 1)
                ::_exit(3);
        }
        std::uint64_t got = 0;
        ssize_t n = 0;
        while ((n = ::recv(fd, buffer.data(), buffer.size(), 0)) > 0 || (n < 0 && errno == EINTR))
            got += n > 0 ? std::uint64_t(n) : 0;
        ::close(fd);
        ::_exit(got == request.bytes ? 0 : 1);
    }

    // The exit status of a client, -1 when it did not exit normally.
    static int wait(pid_t pid)
    {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    void acceptAll()
    {
        while (true) {
            const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED)
                    continue;
                return;
            }
            std::lock_guard lock(m_mutex);
            m_connections.emplace_back([fd] { serve(fd); });
        }
    }

    static void serve(int fd)
    {
        Request request;
        if (::recv(fd, &request, sizeof(request), MSG_WAITALL) == ssize_t(sizeof(request))) {
            static const std::vector<char> chunk(64 * 1024, 'x');
            for (std::uint64_t sent = 0; sent < request.bytes;) {
                const auto size = std::min<std::uint64_t>(chunk.size(), request.bytes - sent);
                const ssize_t n = ::send(fd, chunk.data(), size, MSG_NOSIGNAL);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                sent += std::uint64_t(n);
                if (request.pauseMicros > 0)
                    ::usleep(useconds_t(request.pauseMicros));
            }
        }
        ::close(fd);
    }

    int m_listener;
    std::mutex m_mutex;
    std::vector<std::thread> m_connections;
    std::thread m_acceptor;
};
