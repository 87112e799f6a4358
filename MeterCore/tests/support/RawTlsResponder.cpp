/*
 * Plays one fixed reply over TLS, to one connection at a time. The constructor opens the listening
 * socket and starts a thread in serve(), which hands each accepted connection to answer() and then
 * closes it. The destructor ends that loop and joins the thread before it frees the socket and the
 * context the thread uses.
 */
#include "MeterCore/tests/support/RawTlsResponder.h"

#include <csignal>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tallyvane {

RawTlsResponder::RawTlsResponder(const TestCertificate& certificate, std::string reply)
    : m_reply(std::move(reply))
    , m_context(SSL_CTX_new(TLS_server_method()))
    , m_socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The chain stops at the first failure. The address asks for port 0, so the system picks one,
    // and getsockname() writes the real port back into `address`.
    const bool ready = m_context && m_socket >= 0 && SSL_CTX_use_certificate(m_context, certificate.certificate()) == 1
        && SSL_CTX_use_PrivateKey(m_context, certificate.key()) == 1
        && ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(m_socket, 16) == 0
        && ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    if (!ready) {
        // A constructor that throws gets no destructor call, so both resources are released here;
        // SSL_CTX_free() accepts null.
        SSL_CTX_free(m_context);
        if (m_socket >= 0)
            ::close(m_socket);
        throw std::runtime_error("Raw TLS responder: cannot listen.");
    }
    m_port = ntohs(address.sin_port);
    // A client that hangs up early must not end the test program on the write.
    std::signal(SIGPIPE, SIG_IGN);
    m_thread = std::thread([this] { serve(); });
}

RawTlsResponder::~RawTlsResponder()
{
    // Shutting the listening socket down wakes the blocked accept().
    ::shutdown(m_socket, SHUT_RDWR);
    m_thread.join();
    ::close(m_socket);
    SSL_CTX_free(m_context);
}

void RawTlsResponder::serve()
{
    // Any failed accept ends the loop, including the one the destructor provokes.
    for (int connection; (connection = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
        answer(connection);
        ::close(connection);
    }
}

void RawTlsResponder::answer(int connection)
{
    SSL* ssl = SSL_new(m_context);
    if (ssl && SSL_set_fd(ssl, connection) == 1 && SSL_accept(ssl) == 1) {
        std::string request;
        char buffer[4096];
        // Searches all the text so far, since the blank line may be split between two reads.
        for (int read;
             request.find("\r\n\r\n") == std::string::npos && (read = SSL_read(ssl, buffer, sizeof buffer)) > 0;)
            request.append(buffer, static_cast<std::size_t>(read));
        SSL_write(ssl, m_reply.data(), static_cast<int>(m_reply.size()));
        SSL_shutdown(ssl);
    }
    SSL_free(ssl);
}

} // namespace tallyvane
