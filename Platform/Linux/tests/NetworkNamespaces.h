#pragma once

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fmt/format.h>

#include "MeterCore/FileDescriptor.h"
#include "MeterCore/MeterError.h"
#include "MeterCore/ProcessRunner.h"

// Two network namespaces of the test's own, "client" and "server", joined by a veth pair with
// 10.77.0.1 (client end) and 10.77.0.2 (server end). Traffic between them crosses a real link
// without touching the loopback addresses, and neither the machine's own interfaces, addresses
// and routes nor its other traffic are involved. Names carry the pid and a counter, so parallel
// runs do not collide. Both namespaces, and with them the pair, are deleted on destruction.
// Needs root and `ip netns`; create() says why when it cannot.
class NetworkNamespaces {
public:
    static constexpr const char* kClientAddress = "10.77.0.1";
    static constexpr const char* kServerAddress = "10.77.0.2";

    static std::unique_ptr<NetworkNamespaces> create(std::string& whyNot)
    {
        if (::geteuid() != 0) {
            whyNot = "network namespaces need root";
            return nullptr;
        }
        const auto tool = ipTool();
        if (!tool) {
            whyNot = "the ip tool is not installed";
            return nullptr;
        }
        static std::atomic<int> counter { 0 };
        std::unique_ptr<NetworkNamespaces> namespaces(
            new NetworkNamespaces(*tool, fmt::format("tallyvane-{}-{}", ::getpid(), counter++)));
        try {
            namespaces->setUp();
        } catch (const std::exception& error) {
            whyNot = std::string("cannot set up network namespaces: ") + error.what();
            return nullptr; // the destructor deletes what was made
        }
        return namespaces;
    }

    ~NetworkNamespaces()
    {
        for (const auto& name : m_made) {
            try {
                run({ "netns", "delete", name });
            } catch (const std::exception&) {
            }
        }
    }
    NetworkNamespaces(const NetworkNamespaces&) = delete;
    NetworkNamespaces& operator=(const NetworkNamespaces&) = delete;

    const std::string& client() const { return m_client; }

    // Makes the link the client namespace's way out: its default route goes to the server end.
    void routeClientOut() const
    {
        run({ "-n", m_client, "route", "add", "default", "via", kServerAddress, "dev", m_clientLink });
    }
    // Gives the client end of the link another name (the kernel takes any bytes but "/", ":" and
    // white space), keeping its address.
    void renameClientLink(const std::string& name)
    {
        run({ "-n", m_client, "link", "set", m_clientLink, "down" });
        run({ "-n", m_client, "link", "set", m_clientLink, "name", name });
        run({ "-n", m_client, "link", "set", name, "up" });
        m_clientLink = name;
        awaitClientCarrier(true);
    }
    const std::string& server() const { return m_server; }
    // Takes the server end of the link down or up again: the client end loses or regains carrier.
    void setServerLink(bool up) const
    {
        run({ "-n", m_server, "link", "set", "tvs", up ? "up" : "down" });
        awaitClientCarrier(up);
    }

    // Moves the calling thread into a namespace until destroyed; sockets made meanwhile stay in it.
    class Inside {
    public:
        explicit Inside(const std::string& name)
            : m_home(::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC))
        {
            const tallyvane::FileDescriptor target(::open(("/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC));
            if (m_home.get() < 0 || target.get() < 0 || ::setns(target.get(), CLONE_NEWNET) != 0)
                throw std::runtime_error(std::string("setns: ") + std::strerror(errno));
        }
        ~Inside() { ::setns(m_home.get(), CLONE_NEWNET); }
        Inside(const Inside&) = delete;
        Inside& operator=(const Inside&) = delete;

    private:
        tallyvane::FileDescriptor m_home;
    };

    // A TCP listener on kServerAddress inside the server namespace, on a free port.
    tallyvane::FileDescriptor listen(int backlog = 4096) const
    {
        Inside inside(m_server);
        tallyvane::FileDescriptor listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in address = serverAddress(0);
        if (listener.get() < 0 || ::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0
            || ::listen(listener.get(), backlog) != 0)
            throw std::runtime_error(std::string("listen: ") + std::strerror(errno));
        return listener;
    }

    static sockaddr_in serverAddress(std::uint16_t port)
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        ::inet_pton(AF_INET, kServerAddress, &address.sin_addr);
        return address;
    }

    static std::uint16_t portOf(int listener)
    {
        sockaddr_in address {};
        socklen_t length = sizeof(address);
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        return ntohs(address.sin_port);
    }

private:
    NetworkNamespaces(std::filesystem::path tool, const std::string& prefix)
        : m_tool(std::move(tool))
        , m_client(prefix + "-c")
        , m_server(prefix + "-s")
    {
    }

    static std::optional<std::filesystem::path> ipTool()
    {
        for (const char* path : { "/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip" }) {
            if (::access(path, X_OK) == 0)
                return path;
        }
        return std::nullopt;
    }

    std::string run(const std::vector<std::string>& arguments) const
    {
        return tallyvane::ProcessRunner::run(m_tool, arguments, std::nullopt, std::nullopt, 10, 64 * 1024);
    }

    // The kernel reports a change of carrier a moment after the change of the link (its link
    // watch), so a reader of the flags waits for it.
    void awaitClientCarrier(bool carrier) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            const auto shown = run({ "-n", m_client, "-o", "link", "show", "dev", m_clientLink });
            if ((shown.find("state UP") != std::string::npos) == carrier)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        throw std::runtime_error("the link's carrier did not follow");
    }

    void setUp()
    {
        for (const auto& name : { m_client, m_server }) {
            run({ "netns", "add", name });
            m_made.push_back(name);
            run({ "-n", name, "link", "set", "lo", "up" });
        }
        // Made inside the namespaces, the pair's names cannot meet any interface of the machine.
        run({ "link", "add", "tvc", "netns", m_client, "type", "veth", "peer", "name", "tvs", "netns", m_server });
        run({ "-n", m_client, "addr", "add", std::string(kClientAddress) + "/30", "dev", "tvc" });
        run({ "-n", m_server, "addr", "add", std::string(kServerAddress) + "/30", "dev", "tvs" });
        run({ "-n", m_client, "link", "set", "tvc", "up" });
        run({ "-n", m_server, "link", "set", "tvs", "up" });
        awaitClientCarrier(true);
    }

    std::filesystem::path m_tool;
    std::string m_client;
    std::string m_server;
    std::string m_clientLink = "tvc";
    std::vector<std::string> m_made;
};
