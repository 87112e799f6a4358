#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tallyvane {

struct HttpRequest {
    std::string url;
    std::string method = "GET";
    std::vector<std::pair<std::string, std::string>> headers; // sent in order
    std::string body;
};

struct HttpResponse {
    long status = 0;
    // Header names as received; look them up with header(), which ignores case.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // The last header of that name (case-insensitive), if any.
    std::optional<std::string> header(std::string_view name) const;
};

// A failure of the transfer itself (no connection, DNS, TLS, time-out), passed on unchanged.
class TransportError : public std::runtime_error {
public:
    enum class Kind { connection, timedOut, tls, other };
    TransportError(Kind kind, const std::string& message) : std::runtime_error(message), m_kind(kind) { }
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// The HTTPS client of the meters: HTTPS only, an exact host allow-list per request, a byte limit
// checked on the declared length and while streaming, no cookies, no cache, no redirects (a 3xx
// comes back as the response). The status code is never judged here.
// Thread-safe: several requests may run at once from different threads.
class BoundedHTTP {
public:
    struct Options {
        std::chrono::milliseconds requestTimeout { 25'000 }; // longest wait for the next data
        std::chrono::milliseconds resourceTimeout { 60'000 }; // longest whole transfer
        // Extra CA bundle to trust (tests use a loopback certificate); empty: the system's.
        std::string extraCaFile;
        // host -> "127.0.0.1:port": connect there instead of resolving the host (tests only).
        std::map<std::string, std::string> connectTo;
    };

    BoundedHTTP();
    explicit BoundedHTTP(Options options);
    virtual ~BoundedHTTP();

    // Throws MeterError::invalid("request origin" | "HTTP" | "response size"), Cancelled when the
    // token is triggered, or TransportError.
    virtual HttpResponse data(const HttpRequest& request, const std::set<std::string>& hosts, std::int64_t limit,
        std::stop_token stop = {});

    const Options& options() const { return m_options; }

private:
    Options m_options;
};

} // namespace tallyvane
