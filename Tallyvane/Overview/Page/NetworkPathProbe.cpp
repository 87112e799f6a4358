/*
 * Measures how far the network can be reached: the default router, a fixed internet address, and a
 * name lookup. probePath runs the steps in turn on the calling thread, taking the router from the
 * kernel's route table and timing TCP handshakes with connectTime and the lookup with dnsTime. A
 * step that fails or times out leaves its value empty, while a requested stop seen during a wait
 * throws Cancelled and ends the whole probe. Times come from the steady clock, so a change of the
 * wall clock does not distort them.
 */
#include "Tallyvane/Overview/Page/NetworkPathProbe.h"

#include <array>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "MeterCore/AppFiles.h"
#include "MeterCore/FileDescriptor.h"
#include "MeterCore/MeterError.h"
#include "MeterCore/Text.h"
#include "MeterCore/ThreadName.h"
#include "MeterCore/Utf8Text.h"

namespace tallyvane::NetworkPathProbe {

namespace {

// The size limit handed to readBytes for the route table: 1 << 20 is 1,048,576 bytes.
constexpr std::size_t kMaxRouteTableBytes = 1 << 20;
constexpr unsigned kRouteUpGateway = 0x0001 | 0x0002; // RTF_UP | RTF_GATEWAY
// How often a blocked wait looks at the stop.
constexpr std::chrono::milliseconds kStopSlice { 50 };

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Reads bare hexadecimal without a prefix. At most eight digits are accepted, which is what fits
// in 32 bits, so the value cannot overflow. "1A" gives 1, then 1 * 16 + 10 = 26.
std::optional<unsigned> hexField(std::string_view text)
{
    if (text.empty() || text.size() > 8)
        return std::nullopt;
    unsigned value = 0;
    for (const char c : text) {
        const int digit = c >= '0' && c <= '9' ? c - '0'
            : c >= 'A' && c <= 'F'             ? c - 'A' + 10
            : c >= 'a' && c <= 'f'             ? c - 'a' + 10
                                               : -1;
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return value;
}

// Frees the getaddrinfo result on every way out of a function, early returns included. The null
// test covers a lookup that failed and left no list.
struct AddressInfoList {
    addrinfo* list = nullptr;
    ~AddressInfoList()
    {
        if (list)
            ::freeaddrinfo(list);
    }
};

// Blocks until the resolver answers. The addresses are dropped, since the probe needs to know just
// whether the name resolved.
bool systemLookup(const std::string& name)
{
    AddressInfoList result;
    return ::getaddrinfo(name.c_str(), nullptr, nullptr, &result.list) == 0;
}

} // namespace

std::optional<std::string> routerAddress(std::string_view routeTable)
{
    const auto router = defaultRouter(routeTable);
    return router ? std::optional(router->address) : std::nullopt;
}

// Picks the default route with the lowest metric, so 100 beats 600, and the first one listed wins
// a tie. Lines that are too short or do not parse are skipped instead of failing the whole table.
std::optional<Router> defaultRouter(std::string_view routeTable)
{
    std::optional<Router> best;
    long bestMetric = 0;
    bool header = true;
    for (const auto line : Utf8Text::lines(routeTable)) {
        // The first line holds the column titles; exchange returns true once and false from then
        // on.
        if (std::exchange(header, false))
            continue;
        const auto fields = Text::words(line);
        // Fields used are 0 interface, 1 destination, 2 gateway, 3 flags and 6 metric, hence at
        // least seven. An all-zero destination marks a default route.
        if (fields.size() < 7 || fields[1] != "00000000")
            continue;
        const auto gateway = hexField(fields[2]);
        const auto flags = hexField(fields[3]);
        const auto metric = Text::integer<long>(fields[6]);
        // Both flag bits must be set, so the mask is compared with itself and not merely with
        // zero: a route that is up but has no gateway does not count.
        if (!gateway || !flags || !metric || *gateway == 0 || (*flags & kRouteUpGateway) != kRouteUpGateway)
            continue;
        if (best && *metric >= bestMetric)
            continue;
        // The kernel prints the address as the number in memory order, the way in_addr holds it.
        in_addr address {};
        address.s_addr = *gateway;
        std::array<char, INET_ADDRSTRLEN> text {};
        if (!::inet_ntop(AF_INET, &address, text.data(), text.size()))
            continue;
        best = Router { std::string(text.data()), std::string(fields[0]) };
        bestMetric = *metric;
    }
    return best;
}

// Returns the handshake time in milliseconds, or nothing when the address does not parse, the
// connection is refused or the timeout passes. The socket and the address list are released on
// each of these ways out, and when Cancelled is thrown.
std::optional<double> connectTime(
    const std::string& address, std::uint16_t port, std::chrono::milliseconds timeout, std::stop_token stop)
{
    addrinfo hints {};
    // Numeric flags keep getaddrinfo from asking a name server, so a broken resolver cannot delay
    // or fail this measurement.
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    hints.ai_socktype = SOCK_STREAM;
    AddressInfoList resolved;
    const std::string service = std::to_string(port);
    if (::getaddrinfo(address.c_str(), service.c_str(), &hints, &resolved.list) != 0 || !resolved.list)
        return std::nullopt;
    const addrinfo& target = *resolved.list;
    // Non-blocking, so connect returns at once with EINPROGRESS and the wait below can watch both
    // the deadline and the stop.
    const FileDescriptor socket(::socket(target.ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (socket.get() < 0)
        return std::nullopt;

    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + timeout;
    if (::connect(socket.get(), target.ai_addr, target.ai_addrlen) == 0)
        return millisecondsSince(start);
    if (errno != EINPROGRESS)
        return std::nullopt;
    for (;;) {
        if (stop.stop_requested())
            throw Cancelled();
        // The cast drops fractions, so less than one millisecond left counts as expired.
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        pollfd watched { socket.get(), POLLOUT, 0 };
        // Waits in slices of at most 50 ms: a 120 ms timeout is polled as about 50, 50 and 20. An
        // interrupted or empty poll goes round again and checks the stop and the deadline anew.
        const int ready = ::poll(&watched, 1, static_cast<int>(std::min(left, kStopSlice).count()));
        if (ready < 0 && errno != EINTR)
            return std::nullopt;
        if (ready <= 0)
            continue;
        // Taken before anything else, so the figure is the handshake and not our bookkeeping.
        const double elapsed = millisecondsSince(start);
        // A socket also becomes writable when its connection fails, so SO_ERROR is what tells a
        // finished handshake from a refusal.
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
            return std::nullopt;
        return elapsed;
    }
}

std::optional<double> dnsTime(const OverviewProbeTargets& targets, std::stop_token stop)
{
    // Shared between the waiting caller and the lookup thread. The shared pointer keeps it alive
    // for a lookup that finishes after the caller has timed out and left.
    struct Outcome {
        std::mutex mutex;
        std::condition_variable_any changed;
        std::optional<bool> resolved;
        std::optional<double> milliseconds;
    };
    auto outcome = std::make_shared<Outcome>();
    const auto lookup = targets.lookup ? targets.lookup : OverviewProbeTargets::Lookup(systemLookup);
    const auto start = std::chrono::steady_clock::now();
    // Detached: the resolver cannot be interrupted, and the thread owns all it touches.
    std::thread([outcome, lookup, name = targets.lookupName, start] {
        ThreadName::nameThisThread("tv-dns-probe");
        const bool resolved = lookup(name);
        const double elapsed = millisecondsSince(start);
        const std::lock_guard lock(outcome->mutex);
        outcome->resolved = resolved;
        outcome->milliseconds = elapsed;
        outcome->changed.notify_all();
    }).detach();

    std::unique_lock lock(outcome->mutex);
    // Wakes on a result, a stop request or the deadline, which counts from before the thread was
    // started. The predicate guards against spurious wakeups and against a result stored before
    // the wait began.
    outcome->changed.wait_until(
        lock, stop, start + targets.lookupTimeout, [&] { return outcome->resolved.has_value(); });
    if (stop.stop_requested())
        throw Cancelled();
    // A timeout leaves resolved empty and a failed lookup sets it to false; both give no time.
    if (!outcome->resolved || !*outcome->resolved)
        return std::nullopt;
    return outcome->milliseconds;
}

// True when the interface is known to lack either the up or the running flag. If the state cannot
// be read it answers false, so probePath still tries the router.
bool linkDown(const std::string& interface)
{
    ifreq request {};
    // The name must leave room for the terminating zero, which the zeroed request already supplies
    // after the copy.
    if (interface.empty() || interface.size() >= sizeof(request.ifr_name))
        return false;
    interface.copy(request.ifr_name, interface.size());
    // A socket of the calling thread's namespace, where the route table was read.
    const FileDescriptor socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (socket.get() < 0 || ::ioctl(socket.get(), SIOCGIFFLAGS, &request) != 0)
        return false;
    // ifr_flags is a signed short; going through unsigned short avoids spreading its sign bit into
    // the upper bits.
    const unsigned flags = static_cast<unsigned short>(request.ifr_flags);
    return (flags & IFF_UP) == 0 || (flags & IFF_RUNNING) == 0;
}

NetworkPath probePath(const OverviewProbeTargets& targets, const Clock& clock, std::stop_token stop)
{
    NetworkPath path;
    if (const auto table = AppFiles::readBytes(targets.routeTable, kMaxRouteTableBytes)) {
        if (const auto router = defaultRouter(*table)) {
            path.gateway = router->address;
            path.linkDown = linkDown(router->interface);
        }
    }
    // The router is tried when its link is up, on each port in turn until one answers. The
    // internet and lookup steps below run regardless. At worst the waits add up to one connect
    // timeout per port, one more for the internet address, and the lookup timeout.
    if (path.gateway && !path.linkDown) {
        for (const auto port : targets.routerPorts) {
            path.routerMs = connectTime(*path.gateway, port, targets.connectTimeout, stop);
            if (path.routerMs)
                break;
        }
    }
    path.internetMs = connectTime(targets.internetAddress, targets.internetPort, targets.connectTimeout, stop);
    path.dnsMs = dnsTime(targets, stop);
    // Stamped after the measurements, so the time marks the end of the probe.
    path.time = clock.now();
    return path;
}

} // namespace tallyvane::NetworkPathProbe
