#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <httplib.h>

#include "MeterCore/BoundedHTTP.h"
#include "MeterCore/tests/support/TestCertificate.h"

namespace tallyvane {

// One request as the loopback server received it.
struct ReceivedRequest {
    std::string method;
    std::string path; // decoded path without the query
    std::string target; // path and query as sent
    HttpHeaders headers; // as received, in order
    std::string body;

    // The last header of that name (case-insensitive), if any.
    std::optional<std::string> header(std::string_view name) const { return headerValue(headers, name); }
};

// An HTTPS server on 127.0.0.1 (a free port) for tests of real clients. It runs from
// construction to destruction with a certificate made at run time for 127.0.0.1, "localhost" and
// the host names given; clientOptions() makes a BoundedHTTP trust it and reach it under those names:
//
//     LoopbackHttpsServer server({ "api.example.org" });
//     server.get("/v1/forecast", [](const httplib::Request&, httplib::Response& response) {
//         response.set_content("{}", "application/json");
//     });
//     BoundedHTTP http(server.clientOptions({ "api.example.org" }));
//     http.data({ .url = "https://api.example.org/v1/forecast" }, { "api.example.org" }, 4096);
//
// Handlers run on the server's threads (several at once), so what they share with the test needs
// a lock or an atomic. Responses are written with httplib's API: set_content(), `status`,
// set_header(), set_redirect(location, 302) for a redirect; the helpers below add chunked,
// stalled and trickling bodies. The server gzip-compresses "text/..." and JSON bodies when the
// client offers it (BoundedHTTP does and delivers them decoded); octet-stream bodies go as they are.
// Every request is logged before its handler runs, also those no route matched (they get 404).
class LoopbackHttpsServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    // Starts listening. Throws std::invalid_argument for a host name that is not plain
    // letters, digits, "-" and ".", std::runtime_error when the server cannot start.
    explicit LoopbackHttpsServer(std::vector<std::string> hostNames = {});
    // Ends stalled and trickling bodies, stops the server and removes the CA file.
    ~LoopbackHttpsServer();
    LoopbackHttpsServer(const LoopbackHttpsServer&) = delete;
    LoopbackHttpsServer& operator=(const LoopbackHttpsServer&) = delete;

    // Routes, added at any time: `pattern` is a regular expression matched against the whole
    // decoded path; the first route added wins. GET routes also answer HEAD.
    void get(const std::string& pattern, Handler handler);
    void post(const std::string& pattern, Handler handler);
    void route(const std::string& method, const std::string& pattern, Handler handler);

    int port() const { return m_port; }
    const std::filesystem::path& caFile() const { return m_caFile; }
    // "https://127.0.0.1:<port>" followed by `target` ("/path?query").
    std::string url(std::string_view target) const;

    // Options that trust the certificate and connect each given host name (at any port) to this
    // server. Each name must be one the server was made for (or "localhost"); else
    // std::invalid_argument.
    BoundedHTTP::Options clientOptions(const std::vector<std::string>& hostNames = {}) const;

    // The requests received so far, oldest first.
    std::vector<ReceivedRequest> requests() const;
    // Waits until at least `count` requests arrived; false after `timeout`.
    bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;

    // Body helpers for handlers. chunked(): `body` with chunked framing in pieces of `chunkSize`.
    static void chunked(httplib::Response& response, std::string body, std::size_t chunkSize = 16 * 1024);
    // stall(): sends `prefix`, then nothing more until releaseBodies() or the server's end, when
    // the connection is dropped. With `declaredLength` the body goes with that Content-Length
    // (which may differ from what is sent), otherwise chunked.
    void stall(httplib::Response& response, std::string prefix, std::optional<std::size_t> declaredLength = {});
    // trickle(): a chunked body of one byte every `interval`, endless until releaseBodies().
    void trickle(httplib::Response& response, std::chrono::milliseconds interval);
    // Drops the connections of every stalled and trickling body now; later ones end at once.
    void releaseBodies();

private:
    struct Route {
        std::string method;
        std::regex pattern;
        Handler handler;
    };
    void dispatch(const httplib::Request& request, httplib::Response& response);
    // Waits up to `interval` (forever when absent); true once bodies are released.
    bool waitForRelease(std::optional<std::chrono::milliseconds> interval);

    std::vector<std::string> m_hostNames;
    TestCertificate m_certificate;
    std::filesystem::path m_folder;
    std::filesystem::path m_caFile;
    std::unique_ptr<httplib::SSLServer> m_server;
    int m_port = 0;
    std::thread m_thread;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<Route> m_routes;
    std::vector<ReceivedRequest> m_requests;
    bool m_released = false;
};

} // namespace tallyvane
