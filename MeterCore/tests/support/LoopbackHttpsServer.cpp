/*
 * Answers HTTPS requests from tests on background threads. The constructor writes the certificate
 * to a file, binds a port and starts the accept loop; requests then go through dispatch(), which
 * logs them, picks the first matching route and runs its handler. Server and test threads share
 * the routes, the log and the release flag under m_mutex, and m_changed signals both new requests
 * and the release. A stalled or trickling body keeps a pool thread inside waitForRelease(), so
 * bodies must be released before the server can be stopped and joined.
 */
#include "MeterCore/tests/support/LoopbackHttpsServer.h"
#include "MeterCore/tests/support/TemporaryFolder.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

#include <fmt/format.h>

namespace tallyvane {

namespace {

// httplib files the connection's addresses among the request headers.
bool isConnectionDetail(std::string_view name)
{
    constexpr std::array<std::string_view, 4> details { "REMOTE_ADDR", "REMOTE_PORT", "LOCAL_ADDR", "LOCAL_PORT" };
    return std::find(details.begin(), details.end(), name) != details.end();
}

// A stalled or trickling body holds one of these threads until it is released, so this bounds how
// many can be open while other requests still get an answer.
constexpr std::size_t handlerThreads = 24;

} // namespace

// The initialisers build on each other (names, certificate, folder, file path) and run in the
// order the members are declared, so that order in the class must stay.
LoopbackHttpsServer::LoopbackHttpsServer(std::vector<std::string> hostNames)
    : m_hostNames(std::move(hostNames))
    , m_certificate(m_hostNames)
    , m_folder(makeTemporaryFolder("tallyvane-tls-"))
    , m_caFile(m_folder / "loopback-ca.pem")
{
    std::ofstream caFile(m_caFile);
    caFile << m_certificate.pem();
    // Flushing here brings a buffered write error to light now; the stream's destructor would
    // swallow it.
    if (!caFile.flush())
        throw std::runtime_error("Loopback server: cannot write the CA file.");
    m_server = std::make_unique<httplib::SSLServer>(m_certificate.certificate(), m_certificate.key());
    if (!m_server->is_valid())
        throw std::runtime_error("Loopback server: TLS set-up failed.");
    // httplib calls this when it starts to listen and owns the pool it gets, hence the plain new.
    m_server->new_task_queue = [] { return new httplib::ThreadPool(handlerThreads); };
    // Headers and body go out in separate writes; without this, Nagle and delayed ACKs add 40 ms.
    m_server->set_tcp_nodelay(true);
    const auto handler
        = [this](const httplib::Request& request, httplib::Response& response) { dispatch(request, response); };
    // httplib only gets catch-all routes, set before its thread starts. The real routes live in
    // m_routes, which can therefore grow while requests are served. HEAD arrives through Get().
    m_server->Get(".*", handler).Post(".*", handler).Put(".*", handler);
    m_server->Patch(".*", handler).Delete(".*", handler).Options(".*", handler);
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        throw std::runtime_error("Loopback server: no free port.");
    // The socket already listens, so clients may connect before the accept loop runs.
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // stop() is a no-op until the accept loop runs: a server destroyed before that would hang in
    // the join. Wait for the loop (it starts at once; the bound only guards a failed start).
    for (int waited = 0; !m_server->is_running() && waited < 5000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackHttpsServer::~LoopbackHttpsServer()
{
    // Must come first: the accept loop's thread returns only after the pool's threads have
    // finished, and a stalled body would keep one waiting forever.
    releaseBodies();
    m_server->stop();
    m_thread.join();
    // With an error_code a failed removal is ignored instead of throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

void LoopbackHttpsServer::get(const std::string& pattern, Handler handler)
{
    route("GET", pattern, std::move(handler));
}

void LoopbackHttpsServer::post(const std::string& pattern, Handler handler)
{
    route("POST", pattern, std::move(handler));
}

void LoopbackHttpsServer::route(const std::string& method, const std::string& pattern, Handler handler)
{
    std::scoped_lock lock(m_mutex);
    // A malformed pattern throws std::regex_error and leaves the routes as they were. Methods are
    // compared exactly, and HEAD is looked up as GET, so a route for HEAD belongs under "GET".
    m_routes.push_back({ method, std::regex(pattern), std::move(handler) });
}

std::string LoopbackHttpsServer::url(std::string_view target) const
{
    return fmt::format("https://127.0.0.1:{}{}", m_port, target);
}

BoundedHTTP::Options LoopbackHttpsServer::clientOptions(const std::vector<std::string>& hostNames) const
{
    BoundedHTTP::Options options;
    options.caFile = m_caFile.string();
    for (const auto& host : hostNames) {
        // "localhost" has its own test because the certificate adds that name itself; it need not
        // be in m_hostNames.
        if (host != "localhost" && std::find(m_hostNames.begin(), m_hostNames.end(), host) == m_hostNames.end())
            throw std::invalid_argument("Loopback server: not a name of its certificate: " + host);
        options.connectTo[host] = fmt::format("127.0.0.1:{}", m_port);
    }
    return options;
}

std::vector<ReceivedRequest> LoopbackHttpsServer::requests() const
{
    std::scoped_lock lock(m_mutex);
    // Returns a copy made under the lock, so the caller can read it while new requests are being
    // logged.
    return m_requests;
}

bool LoopbackHttpsServer::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    // The predicate is tested before any waiting, so requests already logged count. True says they
    // were logged, not that their handlers ran or their responses were sent.
    return m_changed.wait_for(lock, timeout, [&] { return m_requests.size() >= count; });
}

void LoopbackHttpsServer::dispatch(const httplib::Request& request, httplib::Response& response)
{
    ReceivedRequest received { request.method, request.path, request.target, {}, request.body };
    for (const auto& [name, value] : request.headers) {
        if (!isConnectionDetail(name))
            received.headers.emplace_back(name, value);
    }
    // The handler is copied out and called without the lock. Otherwise a handler that calls
    // requests() or get() would deadlock, and one slow handler would block all others; the copy
    // also survives a reallocation of m_routes.
    Handler handler;
    {
        std::scoped_lock lock(m_mutex);
        m_requests.push_back(std::move(received));
        const auto method = request.method == "HEAD" ? std::string("GET") : request.method;
        // The path carries no query and must match as a whole: "/v1/.*" takes
        // "/v1/forecast?day=2", while "/v1" does not.
        const auto found = std::find_if(m_routes.begin(), m_routes.end(), [&](const Route& route) {
            return route.method == method && std::regex_match(request.path, route.pattern);
        });
        if (found != m_routes.end())
            handler = found->handler;
    }
    // Threads waiting for requests and for the release share this condition, so waking just one
    // could pick the wrong one.
    m_changed.notify_all();
    if (handler)
        handler(request, response);
    else
        response.status = 404;
}

void LoopbackHttpsServer::chunked(httplib::Response& response, std::string body, std::size_t chunkSize)
{
    // httplib calls this repeatedly with the number of body bytes written so far. Ten bytes with
    // chunkSize 4 go out as 4, 4 and 2 at offsets 0, 4 and 8; the call at offset 10 ends the body.
    // A chunkSize of 0 becomes 1, since empty writes would never advance.
    response.set_chunked_content_provider("application/octet-stream",
        [body = std::move(body), chunkSize = std::max<std::size_t>(chunkSize, 1)](
            std::size_t offset, httplib::DataSink& sink) {
            if (offset < body.size())
                return sink.write(body.data() + offset, std::min(chunkSize, body.size() - offset));
            sink.done();
            return true;
        });
}

void LoopbackHttpsServer::stall(
    httplib::Response& response, std::string prefix, std::optional<std::size_t> declaredLength)
{
    // The first call sends the prefix and the next one blocks. `sent` lives in the closure, so
    // each response keeps its own state.
    auto send = [this, prefix = std::move(prefix), sent = false](httplib::DataSink& sink) mutable {
        if (!sent) {
            sent = true;
            return prefix.empty() || sink.write(prefix.data(), prefix.size());
        }
        waitForRelease(std::nullopt);
        // Returning false without done() abandons the body, so a chunked one lacks its final chunk
        // and the client sees it cut off, not complete.
        return false;
    };
    if (declaredLength) {
        response.set_content_provider(*declaredLength, "application/octet-stream",
            [send = std::move(send)](std::size_t, std::size_t, httplib::DataSink& sink) mutable { return send(sink); });
    } else {
        response.set_chunked_content_provider("application/octet-stream",
            [send = std::move(send)](std::size_t, httplib::DataSink& sink) mutable { return send(sink); });
    }
}

void LoopbackHttpsServer::trickle(httplib::Response& response, std::chrono::milliseconds interval)
{
    response.set_chunked_content_provider(
        "application/octet-stream", [this, interval](std::size_t, httplib::DataSink& sink) {
            // The wait comes before the write: with an interval of 50 ms the bytes leave at about
            // 50, 100 and 150 ms. A release or a failed write ends the body.
            return !waitForRelease(interval) && sink.write("x", 1);
        });
}

void LoopbackHttpsServer::releaseBodies()
{
    {
        std::scoped_lock lock(m_mutex);
        // Set under the lock, or a thread that has just tested the flag and is about to sleep
        // could miss the wake-up. It is never reset.
        m_released = true;
    }
    m_changed.notify_all();
}

bool LoopbackHttpsServer::waitForRelease(std::optional<std::chrono::milliseconds> interval)
{
    std::unique_lock lock(m_mutex);
    if (!interval) {
        m_changed.wait(lock, [&] { return m_released; });
        return true;
    }
    // Yields the flag's value, so false means the interval passed without a release.
    return m_changed.wait_for(lock, *interval, [&] { return m_released; });
}

} // namespace tallyvane
