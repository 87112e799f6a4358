// How per-app traffic credits short connections: runs client processes in this network namespace
// while reading per-app traffic as the program does (a pass every <pass seconds>), then prints,
// per client process, the bytes its sockets received beside what was credited to it, and in sum:
// the bytes the kernel's final counters give for every socket destroyed meanwhile, those credited
// to the process that received them, those credited to another process, and those left
// unattributed.
//
//   ShortConnectionCredit <pass seconds> <plan>...
//
// A plan "<n>x<command>" runs the command n times one after another, "1x<command>" once; plans
// run alongside each other. Each client prints, as its last line, the connections it made and the
// bytes they received ("<connections> <bytes> [<more bytes>]"); the kernel counts one more byte per
// connection, the server's FIN. Run it inside a network namespace of its own (bench/short-connections.sh).

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include "BandwidthCore/ProcessTrafficSampler.h"
#include "Platform/Linux/SockDiagDestroyListener.h"
#include "Platform/Linux/SocketTrafficSource.h"

using namespace tallyvane;

namespace {

struct Client {
    pid_t pid = 0;
    std::uint64_t connections = 0;
    std::uint64_t own = 0; // what its sockets received, FINs included
};

// How much of `credited` is the client's own: whole connections of its size, the rest taken as
// whole connections of the other size the clients' connections have (the scenarios give the
// processes they compare connections of different sizes, so the split is unique). Where both
// sizes are one, all of it up to the client's own.
std::uint64_t ownPart(std::uint64_t credited, const Client& client, std::uint64_t otherSize)
{
    if (client.connections == 0)
        return 0;
    const auto size = client.own / client.connections;
    if (otherSize == 0 || otherSize == size)
        return std::min(credited, client.own);
    for (std::uint64_t others = 0; others * otherSize <= credited; ++others) {
        const auto rest = credited - others * otherSize;
        if (rest % size == 0 && rest / size <= client.connections)
            return rest;
    }
    return 0;
}

// Runs `command` through the shell, which execs it (the pid is the client's), and reads its
// last line.
Client runClient(const std::string& command, std::mutex& mutex, std::vector<Client>& clients)
{
    int output[2];
    if (::pipe(output) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(output[1], STDOUT_FILENO);
        ::close(output[0]);
        ::close(output[1]);
        ::execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), nullptr);
        ::_exit(127);
    }
    ::close(output[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(output[0], buffer, sizeof(buffer))) > 0;)
        text.append(buffer, std::size_t(got));
    ::close(output[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // "<connections> <bytes> [<more bytes>]": curl tells headers and body apart.
    unsigned long long connections = 0;
    unsigned long long bytes = 0;
    unsigned long long more = 0;
    const auto last = text.rfind('\n', text.size() > 1 ? text.size() - 2 : 0);
    std::sscanf(
        text.c_str() + (last == std::string::npos ? 0 : last + 1), "%llu %llu %llu", &connections, &bytes, &more);
    const Client client { pid, connections, bytes + more + connections };
    std::lock_guard lock(mutex);
    clients.push_back(client);
    return client;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fputs("usage: ShortConnectionCredit <pass seconds> <n>x<command>...\n", stderr);
        return 2;
    }
    const auto pass = std::chrono::duration<double>(std::stod(argv[1]));
    SockDiagDestroyListener kernel; // the kernel's own final counters
    auto source = std::make_shared<SocketTrafficSource>();
    ProcessTrafficSampler sampler(source);
    std::map<std::int64_t, std::uint64_t> credited; // pid (0: unattributed) -> bytes received
    std::uint64_t moved = 0;
    const auto sample = [&] {
        for (const auto& socket : kernel.drain().sockets)
            moved += socket.loopback ? 0 : socket.bytesReceived;
        for (const auto& row : sampler.sample())
            credited[row.pid] += row.receivedInInterval;
    };
    sample(); // the baseline

    std::mutex mutex;
    std::vector<Client> clients;
    std::atomic<int> running = 0;
    std::vector<std::thread> plans;
    for (int i = 2; i < argc; ++i) {
        const std::string plan = argv[i];
        const auto x = plan.find('x');
        const int times = std::stoi(plan.substr(0, x));
        const auto command = plan.substr(x + 1);
        ++running;
        plans.emplace_back([&, times, command] {
            for (int n = 0; n < times; ++n)
                runClient(command, mutex, clients);
            --running;
        });
    }
    auto next = std::chrono::steady_clock::now();
    int passes = 0;
    while (running > 0) {
        next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(pass);
        std::this_thread::sleep_until(next);
        sample();
        ++passes;
    }
    for (auto& plan : plans)
        plan.join();
    // Destructions reach the listeners a moment after the sockets close; the exited clients stay
    // in the rows for a few passes.
    for (int n = 0; n < SocketTrafficAccumulator::kPassesToRemember + 1; ++n) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sample();
    }

    std::uint64_t own = 0;
    std::map<pid_t, Client> byPid;
    for (const auto& client : clients) {
        byPid[client.pid] = client;
        own += client.own;
    }
    std::uint64_t right = 0;
    std::uint64_t wrong = 0;
    for (const auto& [pid, bytes] : credited) {
        if (pid == 0)
            continue;
        const auto found = byPid.find(pid_t(pid));
        if (found == byPid.end()) {
            wrong += bytes;
            continue;
        }
        const auto& client = found->second;
        std::uint64_t otherSize = 0;
        for (const auto& other : clients) {
            if (other.connections != 0 && other.own / other.connections != client.own / client.connections)
                otherSize = other.own / other.connections;
        }
        const auto mine = ownPart(bytes, client, otherSize);
        right += mine;
        wrong += bytes - mine;
    }
    if (clients.size() <= 4) {
        for (const auto& client : clients)
            std::fputs(fmt::format("  client {}: received {}, credited {}\n", client.pid, client.own,
                           credited.contains(client.pid) ? credited[client.pid] : 0)
                           .c_str(),
                stdout);
    }
    std::fputs(fmt::format("passes {}, clients {}, kernel {}, clients' own {}, credited right {}, credited wrong {}, "
                           "unattributed {}\n",
                   passes, clients.size(), moved, own, right, wrong, credited[0])
                   .c_str(),
        stdout);
    return 0;
}
