#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Tallyvane/Overview/Page/OverviewProbeTargets.h"
#include "Tallyvane/Overview/ProbeResults.h"

namespace tallyvane {

// A TCP socket on 127.0.0.1 at a free port: listening (connects succeed, or with a full backlog
// hang), or bound only (connects are refused).
class LoopbackPort {
public:
    enum class Mode { listening, closed };

    explicit LoopbackPort(Mode mode, int backlog = 16)
        : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        if (mode == Mode::listening)
            ::listen(m_fd, backlog);
    }
    ~LoopbackPort() { ::close(m_fd); }
    LoopbackPort(const LoopbackPort&) = delete;
    LoopbackPort& operator=(const LoopbackPort&) = delete;

    std::uint16_t port() const { return m_port; }

private:
    int m_fd;
    std::uint16_t m_port = 0;
};

// "127.0.0.1" as /proc/net/route writes it, for a default route through the loopback address.
inline std::string loopbackRouteTable()
{
    return "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
           "lo\t00000000\t0100007F\t0003\t0\t0\t100\t00000000\t0\t0\t0\n";
}

// Readable failures.
inline void PrintTo(const ProviderStatus& status, std::ostream* out)
{
    *out << status.name << " " << status.page << " level " << static_cast<int>(status.level) << " \"" << status.summary
         << "\" incidents " << status.incidents.size();
}

} // namespace tallyvane
