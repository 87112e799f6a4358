#pragma once

#include <string>
#include <thread>

#include <openssl/ssl.h>

#include "MeterCore/tests/support/TestCertificate.h"

namespace tallyvane {

// A TLS listener on 127.0.0.1 (a free port) that answers every connection with the same bytes,
// then closes it: for replies no HTTP server library would send (interim responses with
// headers, folded header lines, trailers, truncated bodies, HTTP/0.9). It reads the request up to
// its blank line and ignores it. Use it with the certificate of a LoopbackHttpsServer, so that
// server's clientOptions() trust it; point connectTo at "127.0.0.1:" + port().
class RawTlsResponder {
public:
    // Throws std::runtime_error when it cannot listen.
    RawTlsResponder(const TestCertificate& certificate, std::string reply);
    ~RawTlsResponder();
    RawTlsResponder(const RawTlsResponder&) = delete;
    RawTlsResponder& operator=(const RawTlsResponder&) = delete;

    int port() const { return m_port; }

private:
    void serve();
    void answer(int connection);

    std::string m_reply;
    SSL_CTX* m_context = nullptr;
    int m_socket = -1;
    int m_port = 0;
    std::thread m_thread;
};

} // namespace tallyvane
