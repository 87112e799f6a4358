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

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// The last header of that name (case-insensitive) in `headers`, if any.
std::optional<std::string> headerValue(const HttpHeaders& headers, std::string_view name);

struct HttpRequest {
    std::string url;
    std::string method = "GET"; // "HEAD" reads no body
    HttpHeaders headers; // sent in order
    std::string body; // sent when not empty, and always with "POST"
    // The longest wait for the next byte of this request, in place of the client's requestTimeout.
    std::optional<std::chrono::milliseconds> timeout = {};
};

struct HttpResponse {
    long status = 0;
    // Header names as received; look them up with header(), which ignores case.
    HttpHeaders headers;
    std::string body;

    // The last header of that name (case-insensitive), if any.
    std::optional<std::string> header(std::string_view name) const { return headerValue(headers, name); }
};

// A failure of the transfer itself (no connection, DNS, TLS, time-out), passed on unchanged.
class TransportError : public std::runtime_error {
public:
    enum class Kind { connection, timedOut, tls, other };
    TransportError(Kind kind, const std::string& message)
        : std::runtime_error(message)
        , m_kind(kind)
    {
    }
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// The HTTPS client of the meters: HTTPS only, an exact host allow-list per request, a byte limit
// checked on the declared length and while streaming, no cookies, no cache, no redirects (a 3xx
// comes back as the response). The status code is never judged here. Bodies arrive decoded
// (gzip, deflate, brotli, zstd are offered); the limit counts decoded bytes.
// Thread-safe: several requests may run at once from different threads, each on its own
// connection; nothing is remembered between requests.
class BoundedHTTP {
public:
    struct Options {
        // Longest time without a byte in either direction, connecting included.
        std::chrono::milliseconds requestTimeout { 25'000 };
        std::chrono::milliseconds resourceTimeout { 60'000 }; // longest whole exchange
        // Longest time to look the name up, connect and finish the TLS handshake. A network that
        // swallows packets fails here, while a server that is reached may still answer slowly.
        std::chrono::milliseconds connectTimeout { 10'000 };
        // CA bundle (PEM file) to trust instead of the system's; empty: the system's. Tests use it
        // for the loopback certificate.
        std::string caFile;
        // host -> "127.0.0.1:port": connect there instead of resolving the host, whatever the
        // URL's port; the certificate is still checked against the host (tests only).
        std::map<std::string, std::string> connectTo;
    };

    BoundedHTTP();
    explicit BoundedHTTP(Options options);
    virtual ~BoundedHTTP();

    // Sets up the transfer library and its TLS, once per program: the first call does the work
    // (milliseconds), later ones wait for it. The constructor calls it; a program may call it
    // earlier on a thread of its own. Throws TransportError when the library cannot start.
    static void initialiseLibrary();

    // Fetches request.url when it is "https" with a host in `hosts` and returns the response with
    // at most `limit` body bytes (a negative limit counts as 0). Throws, before anything is sent,
    // MeterError::invalid("request origin") for any other URL and invalid("request header") for an
    // empty header name, a name with ":", or a line break or NUL in a name or value; then
    // invalid("response size") when the
    // declared or the received body exceeds the limit, invalid("HTTP") for a response that is not
    // well-formed HTTP, Cancelled when `stop` is triggered (promptly, also while the server is
    // silent), or TransportError (Kind::timedOut for any time-out). Messages never contain
    // request headers.
    virtual HttpResponse data(
        const HttpRequest& request, const std::set<std::string>& hosts, std::int64_t limit, std::stop_token stop = {});

    const Options& options() const { return m_options; }

private:
    Options m_options;
};

} // namespace tallyvane
